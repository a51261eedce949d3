// Complete, correct command files on the simulated board, whole runs in this process on the
// recording backend: every port access and wait of the run, its console text, its exit status
// and the files it writes are compared with the ones recorded for the same job before the run
// learned to check its job first and to read image formats. What a command file of raw images
// has always done must not move by one port access.
//
// The recordings live in tests/fixtures/complete_runs: for each case the console text as it
// was written (<case>.console) and one line of the manifest with the status, the length and a
// digest of the trace, and the digest of every file the run left in its folder. Setting
// KESTREL_RECORD_RUNS to a folder writes the recordings there instead of comparing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/recorder/recorder.h"
#include "platform/sim/board.h"
#include "run/run_sequence.h"
#include "support/run_state.h"

namespace {

namespace fs = std::filesystem;

struct run_case {
    const char* name;
    const char* part;
    std::vector<std::string> keys;                  // the lines between Begin and End
    std::vector<std::pair<std::string, std::string>> files = {};   // made before the run
    bool programmed_chip = false;   // the chip starts with a pattern in both memories
};

// FNV-1a, 64 bits: a digest that needs no library and is the same on every machine.
uint64_t digest(const std::string& bytes, uint64_t hash = 0xcbf29ce484222325ull)
{
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::string hex_of(uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

struct run_record {
    std::string console;
    std::string manifest_line;   // "<case> status <s> trace <lines> <digest> <file>=<digest>..."
};

std::vector<run_case> cases()
{
    const std::string flash_2k = random_bytes(2048, 11), eeprom_128 = random_bytes(128, 12);
    const std::string flash_4k = random_bytes(4096, 13), eeprom_256 = random_bytes(256, 14);
    std::string with_ff = random_bytes(700, 15);
    for (size_t i = 100; i < 400; ++i)
        with_ff[i] = '\xff';
    return {
        {"identify_only", "AT90S2313", {"-CFG avr.cfg"}},
        {"identify_with_type_port_and_timing", "ATmega48",
         {"-CFG avr.cfg -T ATmega48 -P 1 -CLK 2 -WR 3"}},
        {"dumps_before_of_a_programmed_chip", "ATmega48",
         {"-CFG avr.cfg -Sbf before.bin -Sbe before-e.bin"}, {}, true},
        {"erase_and_both_checks", "ATtiny2313", {"-CFG avr.cfg -Erase -Cf -Ce"}, {}, true},
        {"whole_job_byte_writes", "AT90S2313",
         {"-CFG avr.cfg -Sbf b.bin -Sbe be.bin -Erase -Cf -Ce",
          "-Ff flash.bin -Fe eeprom.bin -Vf -Ve -Saf a.bin -Sae ae.bin"},
         {{"flash.bin", flash_2k}, {"eeprom.bin", eeprom_128}}, true},
        {"whole_job_pages_keys_in_another_order", "ATmega48",
         {"-Sae ae.bin -Ve -Vf -Fe eeprom.bin -Ff flash.bin -Erase -CFG avr.cfg -Saf a.bin"},
         {{"flash.bin", flash_4k}, {"eeprom.bin", eeprom_256}}},
        {"short_files_with_ff_bytes_in_pages", "ATtiny2313",
         {"-CFG avr.cfg -Erase -Ff short.bin -Fe short-e.bin -Vf -Ve"},
         {{"short.bin", with_ff}, {"short-e.bin", with_ff.substr(90, 40)}}},
        {"eeprom_alone", "ATmega48", {"-CFG avr.cfg -Fe e.bin -Ve"}, {{"e.bin", eeprom_256}}},
        {"verify_other_files_with_differences", "ATmega48",
         {"-CFG avr.cfg -Vfo other.bin -Veo other-e.bin"},
         {{"other.bin", random_bytes(1500, 16)}, {"other-e.bin", random_bytes(200, 17)}}, true},
        {"verify_a_dump_of_the_same_run", "AT90S2313",
         {"-CFG avr.cfg -Sbf same.bin -Sbe same-e.bin -Vfo same.bin -Veo same-e.bin"}, {}, true},
        {"lock_fuse_read_write_read", "AT90S2313",
         {"-CFG avr.cfg -BF0 58 a b c d e f g h -WF0 f9 -AF0 58 a b c d e f g h -AF1 50"}},
        {"programming_without_erase_over_a_programmed_chip", "ATtiny2313",
         {"-CFG avr.cfg -Ff flash.bin -Vf"}, {{"flash.bin", flash_2k}}, true},
    };
}

// Runs the case in a fresh folder and records what it did.
run_record run_once(const run_case& c)
{
    const fs::path folder = temp_path(std::string("complete-") + c.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(fs::path(KESTREL_SOURCE_DIR) / "db" / "avr.cfg", folder / "avr.cfg");
    for (const auto& [name, contents] : c.files)
        write_file((folder / name).string(), contents);
    std::string block = "A job of the complete-run table.\nBegin\n";
    for (const std::string& line : c.keys)
        block += "  " + line + "\n";
    write_file((folder / "job.cmd").string(), block + "End\n");

    reset_run_state();
    board_reset();
    EXPECT_TRUE(board_select_part(c.part));
    if (c.programmed_chip) {
        const std::string flash = random_bytes(board_part().flash_bytes, 21);
        const std::string eeprom = random_bytes(board_part().eeprom_bytes, 22);
        std::copy(flash.begin(), flash.end(), board_flash());
        std::copy(eeprom.begin(), eeprom.end(), board_eeprom());
    }
    recorder_attach_board(true);

    const fs::path back = fs::current_path();
    fs::current_path(folder);
    char tool[] = "kestrel";
    char job[] = "job.cmd";
    char* argv[] = {tool, job, nullptr};
    int status = -1;
    try {
        status = run_sequence(2, argv);
    } catch (const recorded_exit& e) {
        status = e.status;
    }
    fs::current_path(back);

    std::ostringstream line;
    uint64_t trace_digest = digest("");
    const std::vector<std::string> trace = recorder_trace();
    for (const std::string& event : trace)
        trace_digest = digest(event + "\n", trace_digest);
    line << c.name << " status " << status << " trace " << trace.size() << " " << hex_of(trace_digest);
    std::map<std::string, std::string> files;
    // Every file the run leaves, but the copy of the shipped database: it is the run's input,
    // and the database grows with the parts the tool knows.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != "avr.cfg")
            files[entry.path().filename().string()] = read_file(entry.path().string());
    for (const auto& [name, contents] : files)
        line << " " << name << "=" << hex_of(digest(contents));
    run_record record{recorder_console(), line.str()};
    reset_run_state();
    fs::remove_all(folder);
    return record;
}

const fs::path recordings = fs::path(KESTREL_SOURCE_DIR) / "tests" / "fixtures" / "complete_runs";

std::map<std::string, std::string> recorded_manifest()
{
    std::map<std::string, std::string> lines;
    std::istringstream manifest(read_file((recordings / "manifest.txt").string()));
    for (std::string line; std::getline(manifest, line);)
        if (!line.empty())
            lines[line.substr(0, line.find(' '))] = line;
    return lines;
}

TEST(complete_runs, give_the_console_text_port_accesses_and_files_recorded_before)
{
    const char* record_to = std::getenv("KESTREL_RECORD_RUNS");
    if (record_to != nullptr) {
        fs::create_directories(record_to);
        std::string manifest;
        for (const run_case& c : cases()) {
            const run_record record = run_once(c);
            write_file((fs::path(record_to) / (std::string(c.name) + ".console")).string(), record.console);
            manifest += record.manifest_line + "\n";
        }
        write_file((fs::path(record_to) / "manifest.txt").string(), manifest);
        GTEST_SKIP() << "recorded into " << record_to;
    }
    const std::map<std::string, std::string> manifest = recorded_manifest();
    for (const run_case& c : cases()) {
        SCOPED_TRACE(c.name);
        const run_record record = run_once(c);
        const auto recorded = manifest.find(c.name);
        ASSERT_NE(recorded, manifest.end()) << "no recording of this case";
        EXPECT_EQ(record.manifest_line, recorded->second);
        EXPECT_EQ(record.console, read_file((recordings / (std::string(c.name) + ".console")).string()));
    }
}

}  // namespace
