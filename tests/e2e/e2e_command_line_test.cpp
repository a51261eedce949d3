// The command line on kestrel-sim, as a Makefile calls it: every memory read, written and
// verified in every format, the options that decide the erase, the verification and whether
// anything changes, the part expected, the check of the whole job before the chip changes, and
// standard input and output as files. The chip is looked at through its board file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "image/image_format.h"
#include "support/faults_harness.h"
#include "support/image_files.h"
#include "support/memops_board.h"
#include "support/run_state.h"
#include "support/sim_runner.h"
#include "support/text.h"

namespace {

namespace fs = std::filesystem;

// The lock, low, high and extended fuse bytes of a board file.
constexpr size_t lock_byte = 0, lfuse_byte = 1, hfuse_byte = 2, efuse_byte = 3;

// A folder of the test's own to run in, holding copies of the avr-gcc fixtures of an
// ATmega328P build under their names (fw.hex, fw.eep, ...).
std::string job_folder(const std::string& name)
{
    const std::string folder = temp_path(name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* ending : {".hex", ".srec", ".elf", ".bin", ".eep", ".eeprom.bin"})
        fs::copy_file(fixture_path(std::string("atmega328p") + ending), folder + "/fw" + ending);
    return folder;
}

// kestrel-sim with these words after its name, on a board file, in a folder.
sim_result cli(const std::vector<std::string>& words, const std::string& board, const std::string& folder,
               const std::string& input = "", bool through_pipe = false)
{
    std::vector<std::string> options = {"--board", board, "-C", shipped_db()};
    options.insert(options.end(), words.begin(), words.end());
    return run_sim({.options = options, .directory = folder, .input = input, .input_through_pipe = through_pipe});
}

// The line of standard error before the simulator's summary: the tool's last line.
std::string last_line_of(const sim_result& r)
{
    const size_t summary = r.err.rfind("\nkestrel-sim: ");
    if (summary == std::string::npos)
        return "?";
    const size_t start = r.err.rfind('\n', summary - 1);
    return r.err.substr(start == std::string::npos ? 0 : start + 1,
                        summary - (start == std::string::npos ? 0 : start + 1));
}

// The last line without its time: "ATmega328P: flash 336 bytes written and verified".
std::string done_of(const sim_result& r)
{
    const std::string line = last_line_of(r);
    return line.substr(0, line.rfind(" ("));
}

// The bytes an image file defines, from address 0 to its end (0xFF in its holes).
std::string bytes_of_image(const std::string& path)
{
    const image_reading reading = read_text_as(path, read_file(path), memory_kind::flash);
    EXPECT_EQ(reading.fault.kind, image_fault_kind::none) << path << ": " << reading.fault.reason;
    return reading.format == image_format::raw ? read_file(path) : image_text(reading.image);
}

std::string erased(size_t size)
{
    return std::string(size, '\xff');
}

// The first bytes of memory are bytes and the rest is erased.
void expect_holds(const std::string& memory, const std::string& bytes, const std::string& what)
{
    ASSERT_GE(memory.size(), bytes.size()) << what;
    EXPECT_EQ(memory.substr(0, bytes.size()), bytes) << what;
    EXPECT_EQ(memory.substr(bytes.size()), erased(memory.size() - bytes.size())) << what;
}

TEST(command_line_run, reads_every_memory_into_every_format)
{
    const std::string folder = job_folder("cli-reads");
    board_image chip;
    const std::string board = filled_board("cli-reads", "ATmega328P", chip);
    // LB1 programmed (lock mode 2: no more programming, reading still allowed).
    chip.lock_fuse = std::string("\xfe\xe2\xd9\xfd", 4);
    write_board(board, chip);

    // The flash by its file's name (raw, Intel HEX, S-record), in a format given for another
    // name, and as a line of values.
    sim_result r = cli({"-U", "flash:r:f.bin", "-U", "flash:r:f.hex", "-U", "flash:r:f.s19", "-U", "flash:r:f.dat:i",
                        "-U", "flash:r:f.hex.bin:r", "-U", "flash:r:f.txt:h"},
                       board, folder);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* file : {"f.bin", "f.hex", "f.s19", "f.dat", "f.hex.bin"})
        EXPECT_EQ(bytes_of_image(folder + "/" + file), chip.flash) << file;
    EXPECT_TRUE(contains(read_file(folder + "/f.hex"), ":100000"));
    EXPECT_EQ(read_file(folder + "/f.dat").substr(0, 1), ":");
    const std::string flash_text = read_file(folder + "/f.txt");
    EXPECT_EQ(flash_text.size(), 5u * chip.flash.size());   // "0x62," each, the last with "\n"
    char first_value[8];
    std::snprintf(first_value, sizeof first_value, "0x%02x,", static_cast<unsigned>(static_cast<uint8_t>(chip.flash[0])));
    EXPECT_EQ(flash_text.substr(0, 5), first_value);

    // The EEPROM to standard output as raw bytes, and into files in the three other value texts.
    r = cli({"-U", "eeprom:r:-:r", "-U", "eeprom:r:e.eep", "-U", "eeprom:r:e.dec:d", "-U", "eeprom:r:e.oct:o",
             "-U", "eeprom:r:e.bin:b"},
            board, folder);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, chip.eeprom);
    EXPECT_EQ(bytes_of_image(folder + "/e.eep"), chip.eeprom);
    const auto first = static_cast<uint8_t>(chip.eeprom[0]);
    EXPECT_EQ(read_file(folder + "/e.dec").substr(0, read_file(folder + "/e.dec").find(',')), std::to_string(first));
    EXPECT_EQ(read_file(folder + "/e.oct").rfind("0", 0), 0u);
    EXPECT_EQ(read_file(folder + "/e.bin").rfind("0b", 0), 0u);

    // The small memories, one after another on standard output in the order given, and two into
    // image files.
    r = cli({"-U", "lfuse:r:-:h", "-U", "hfuse:r:-:d", "-U", "efuse:r:-:o", "-U", "lock:r:-:b", "-U",
             "signature:r:-:h", "-U", "calibration:r:-:h", "-U", "lfuse:r:-:r", "-U", "hfuse:r:h.hex", "-U",
             "signature:r:s.srec"},
            board, folder);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0xe2\n217\n0375\n0b11111110\n0x1e,0x95,0x0f\n0xa6\n\xe2");
    EXPECT_EQ(bytes_of_image(folder + "/h.hex"), "\xd9");
    EXPECT_EQ(bytes_of_image(folder + "/s.srec"), "\x1e\x95\x0f");
    EXPECT_EQ(done_of(r), "ATmega328P: lfuse 0xe2 read to standard output, hfuse 0xd9 read to standard output, "
                          "efuse 0xfd read to standard output, lock 0xfe read to standard output, signature 0x1e "
                          "0x95 0x0f read to standard output, calibration 0xa6 read to standard output, lfuse 0xe2 "
                          "read to standard output, hfuse 0xd9 read into h.hex, signature 0x1e 0x95 0x0f read into "
                          "s.srec");
}

// One write of the table: the words after the board and database, and what the chip holds
// afterwards.
struct write_case {
    const char* name;
    std::vector<std::string> words;
    std::function<void(const board_image&)> check;
    std::string done;   // the last line without its time
};

TEST(command_line_run, writes_every_memory_from_every_format_and_verifies_it)
{
    const std::string folder = job_folder("cli-writes");
    const std::string program = fixture("atmega328p.bin");
    const std::string data = fixture("atmega328p.eeprom.bin");
    write_file(folder + "/h.bin", "\xd9");
    write_file(folder + "/e.hex", ":01000000FD02\n:00000001FF\n");
    write_file(folder + "/l.srec", "S1040000E219\nS9030000FC\n");

    const auto flash_is_program = [&](const board_image& c) { expect_holds(c.flash, program, "flash"); };
    const auto eeprom_is_data = [&](const board_image& c) { expect_holds(c.eeprom, data, "eeprom"); };
    const auto fuse_is = [](size_t byte, char value) {
        return [=](const board_image& c) { EXPECT_EQ(c.lock_fuse[byte], value); };
    };
    const std::string flash_written = "ATmega328P: flash 336 bytes written and verified";
    const std::string eeprom_written = "ATmega328P: eeprom 19 bytes written and verified";
    const std::vector<write_case> cases = {
        {"hex by content", {"-U", "flash:w:fw.hex"}, flash_is_program, flash_written},
        {"s-records given", {"-U", "flash:w:fw.srec:s"}, flash_is_program, flash_written},
        {"elf given", {"-U", "flash:w:fw.elf:e"}, flash_is_program, flash_written},
        {"raw given", {"-U", "flash:w:fw.bin:r"}, flash_is_program, flash_written},
        {"a word alone", {"-U", "fw.hex"}, flash_is_program, flash_written},
        {"values", {"-U", "flash:w:0x0c,0x94:m"},
         [](const board_image& c) { expect_holds(c.flash, "\x0c\x94", "flash"); },
         "ATmega328P: flash 2 bytes written and verified"},
        {"eep by content", {"-U", "eeprom:w:fw.eep"}, eeprom_is_data, eeprom_written},
        {"eeprom raw", {"-U", "eeprom:w:fw.eeprom.bin:r"}, eeprom_is_data, eeprom_written},
        {"eeprom of the elf", {"-U", "eeprom:w:fw.elf"}, eeprom_is_data, eeprom_written},
        {"eeprom values", {"-U", "eeprom:w:0x12,0x34:m"},
         [](const board_image& c) { expect_holds(c.eeprom, "\x12\x34", "eeprom"); },
         "ATmega328P: eeprom 2 bytes written and verified"},
        {"lfuse in hex", {"-U", "lfuse:w:0xe2:m"}, fuse_is(lfuse_byte, '\xe2'),
         "ATmega328P: lfuse 0xe2 written and verified"},
        {"hfuse in binary", {"-U", "hfuse:w:0b11011001:m"}, fuse_is(hfuse_byte, '\xd9'),
         "ATmega328P: hfuse 0xd9 written and verified"},
        {"efuse in octal", {"-U", "efuse:w:0375:m"}, fuse_is(efuse_byte, '\xfd'),
         "ATmega328P: efuse 0xfd written and verified"},
        {"lock in decimal", {"-U", "lock:w:252:m"}, fuse_is(lock_byte, '\xfc'),
         "ATmega328P: lock 0xfc written and verified"},
        {"hfuse from a raw file", {"-U", "hfuse:w:h.bin:r"}, fuse_is(hfuse_byte, '\xd9'),
         "ATmega328P: hfuse 0xd9 written and verified"},
        {"efuse from an intel hex file", {"-U", "efuse:w:e.hex"}, fuse_is(efuse_byte, '\xfd'),
         "ATmega328P: efuse 0xfd written and verified"},
        {"lfuse from s-records", {"-U", "lfuse:w:l.srec:s"}, fuse_is(lfuse_byte, '\xe2'),
         "ATmega328P: lfuse 0xe2 written and verified"},
    };
    for (const write_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string board = new_board("cli-writes", "ATmega328P");
        const sim_result r = cli(c.words, board, folder);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(done_of(r), c.done) << r.err;
        c.check(read_board(board));
    }
}

TEST(command_line_run, verifies_and_names_the_first_differing_addresses)
{
    const std::string folder = job_folder("cli-verify");
    board_image chip;
    const std::string board = filled_board("cli-verify", "ATmega328P", chip);
    write_file(folder + "/chip.bin", chip.flash);
    std::string changed = chip.flash;
    for (size_t at : {0x10u, 0x11u, 0x200u, 0x7fffu})
        changed[at] = static_cast<char>(~changed[at]);
    write_file(folder + "/changed.bin", changed);

    sim_result r = cli({"-U", "flash:v:chip.bin", "-U", "signature:v:0x1e,0x95,0x0f:m", "-U", "lfuse:v:0x62:m"},
                       board, folder);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(done_of(r), "ATmega328P: flash 32768 bytes verified, signature 0x1e 0x95 0x0f verified, lfuse 0x62 "
                          "verified");

    r = cli({"-U", "flash:v:changed.bin", "-U", "lfuse:v:0xe2:m"}, board, folder);
    EXPECT_EQ(r.status, 2) << r.err;
    const auto differs = [&](size_t at) {
        char line[80];
        std::snprintf(line, sizeof line, "flash differs at 0x%04zx: chip 0x%02x, file 0x%02x\n", at,
                      static_cast<unsigned>(static_cast<uint8_t>(chip.flash[at])),
                      static_cast<unsigned>(static_cast<uint8_t>(changed[at])));
        return std::string(line);
    };
    EXPECT_TRUE(contains(r.err, differs(0x10) + differs(0x11) + differs(0x200) + differs(0x7fff))) << r.err;
    EXPECT_TRUE(contains(r.err, "lfuse differs at 0x0000: chip 0x62, file 0xe2\n")) << r.err;
    EXPECT_EQ(done_of(r), "ATmega328P: flash verification failed: 4 of 32768 bytes differ, lfuse verification "
                          "failed: 1 of 1 byte differs");

    // More than ten: the first ten, then the count of the rest.
    for (size_t at = 0x100; at < 0x110; ++at)
        changed[at] = static_cast<char>(~changed[at]);
    write_file(folder + "/changed.bin", changed);
    r = cli({"-U", "flash:v:changed.bin"}, board, folder);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, differs(0x107) + "and 10 more differing bytes\n")) << r.err;
}

TEST(command_line_run, erases_before_the_first_write_unless_told_otherwise)
{
    const std::string folder = job_folder("cli-erase");
    board_image chip;
    std::string board = filled_board("cli-erase", "ATmega328P", chip);
    const std::string program = fixture("atmega328p.bin");

    // A read before the first write sees the chip as it was; the write's erase clears the rest
    // of the flash and the EEPROM, and goes without saying on the last line.
    sim_result r = cli({"-U", "eeprom:r:before.bin", "-U", "flash:w:fw.hex"}, board, folder);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(folder + "/before.bin"), chip.eeprom);
    board_image after = read_board(board);
    expect_holds(after.flash, program, "flash");
    EXPECT_EQ(after.eeprom, erased(after.eeprom.size()));
    EXPECT_EQ(done_of(r), "ATmega328P: eeprom 1024 bytes read into before.bin, flash 336 bytes written and verified");

    // -D: no erase, so an EEPROM kept over a new program stays as it was.
    board = filled_board("cli-erase", "ATmega328P", chip);
    chip.flash = erased(chip.flash.size());
    write_board(board, chip);
    r = cli({"-D", "-U", "flash:w:fw.hex"}, board, folder);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_board(board).eeprom, chip.eeprom);
    expect_holds(read_board(board).flash, program, "flash");
    EXPECT_FALSE(contains(r.summary, "erase")) << r.summary;

    // -e: the erase first, for a job without a write too.
    r = cli({"-e", "-U", "lfuse:r:-:h"}, board, folder);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_board(board).flash, erased(chip.flash.size()));
    EXPECT_EQ(done_of(r), "ATmega328P: chip erased, lfuse 0x62 read to standard output");
}

TEST(command_line_run, v_off_n_and_f_do_what_they_say)
{
    const std::string folder = job_folder("cli-options");
    std::string board = new_board("cli-options", "ATmega328P");

    // -V: written, not read back.
    sim_result r = cli({"-V", "-U", "flash:w:fw.hex", "-U", "lfuse:w:0xe2:m"}, board, folder);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(done_of(r), "ATmega328P: flash 336 bytes written, lfuse 0xe2 written");
    EXPECT_FALSE(contains(r.err, "Verifying")) << r.err;
    // The fast wire reads one byte of a page back to see its write done, no more.
    EXPECT_FALSE(contains(r.summary, "336 flash read")) << r.summary;
    EXPECT_FALSE(contains(r.summary, "lock/fuse read")) << r.summary;

    // -n: every read and check, nothing written, and what would have been.
    board = new_board("cli-options", "ATmega328P");
    const board_image before = read_board(board);
    r = cli({"-n", "-e", "-U", "flash:w:fw.hex", "-U", "eeprom:w:fw.eep", "-U", "lfuse:w:0xe2:m", "-U",
             "flash:r:dry.bin", "-U", "flash:v:fw.hex"},
            board, folder);
    EXPECT_EQ(r.status, 2) << r.err;
    const board_image after = read_board(board);
    EXPECT_EQ(after.flash, before.flash);
    EXPECT_EQ(after.eeprom, before.eeprom);
    EXPECT_EQ(after.lock_fuse, before.lock_fuse);
    EXPECT_EQ(read_file(folder + "/dry.bin"), before.flash);
    // The verification finds the chip as it was: erased, where the program is not.
    const std::string program = fixture("atmega328p.bin");
    const auto unerased = std::count_if(program.begin(), program.end(), [](char c) { return c != '\xff'; });
    EXPECT_EQ(done_of(r), "ATmega328P: chip would be erased (and its eeprom), flash 336 bytes would be written, eeprom 19 bytes "
                          "would be written, lfuse 0xe2 would be written, flash 32768 bytes read into dry.bin, flash "
                          "verification failed: " + std::to_string(unerased) + " of 336 bytes differ; nothing "
                          "written: -n");
    EXPECT_FALSE(contains(r.summary, "erase")) << r.summary;
    EXPECT_FALSE(contains(r.summary, "write")) << r.summary;

    // -F: another part than -p, and the run goes on as -p's part.
    board = new_board("cli-options-m168", "ATmega168");
    r = cli({"-p", "m328p", "-U", "lfuse:r:-:h"}, board, folder);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "kestrel-sim: error: the chip is an ATmega168 (signature 1e 94 06), not the "
                                "ATmega328P of -p; nothing was changed (-F goes on all the same)\n"))
        << r.err;
    r = cli({"-p", "m328p", "-F", "-U", "lfuse:r:-:h"}, board, folder);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "kestrel-sim: warning: the chip's signature 1e 94 06 is not the ATmega328P's "
                                "(1e 95 0f); -F goes on as the ATmega328P\n"))
        << r.err;
    EXPECT_EQ(done_of(r), "ATmega328P: lfuse 0x62 read to standard output");
    // -p by its name, in any case, and by a short id.
    for (const char* part : {"ATmega168", "atmega168", "m168"}) {
        r = cli({"-p", part, "-U", "signature:r:-:h"}, board, folder);
        EXPECT_EQ(r.status, 0) << part << r.err;
        EXPECT_EQ(r.out, "0x1e,0x94,0x06\n") << part;
    }
}

TEST(command_line_run, a_dry_run_says_the_erase_a_flash_write_brings_and_what_it_takes)
{
    const std::string folder = job_folder("cli-dry-erase");
    struct dry_case {
        const char* name;
        std::vector<std::string> words;
        char hfuse;
        std::string done;
    };
    const std::vector<dry_case> cases = {
        {"the erase of a flash write", {"-n", "-U", "flash:w:fw.hex"}, '\xd9',
         "ATmega328P: chip would be erased (and its eeprom), flash 336 bytes would be written; nothing written: -n"},
        {"eesave programmed", {"-n", "-U", "eeprom:r:-:h", "-U", "flash:w:fw.hex"}, '\xd1',
         "ATmega328P: eeprom 1024 bytes read to standard output, chip would be erased (its eeprom kept: EESAVE "
         "programmed), flash 336 bytes would be written; nothing written: -n"},
        {"no erase with -D", {"-n", "-D", "-U", "flash:w:fw.hex"}, '\xd9',
         "ATmega328P: flash 336 bytes would be written; nothing written: -n"},
        {"no erase without a flash write", {"-n", "-U", "eeprom:w:fw.eep"}, '\xd9',
         "ATmega328P: eeprom 19 bytes would be written; nothing written: -n"},
    };
    for (const dry_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string board = new_board("cli-dry-erase", "ATmega328P");
        board_image chip = read_board(board);
        chip.lock_fuse[hfuse_byte] = c.hfuse;
        write_board(board, chip);
        const sim_result r = cli(c.words, board, folder);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(done_of(r), c.done);
        EXPECT_FALSE(contains(r.summary, "erase")) << r.summary;
        EXPECT_EQ(read_board(board).lock_fuse, chip.lock_fuse);
    }
}

TEST(command_line_run, a_write_of_a_bit_the_chip_keeps_is_noted_and_left_out_of_its_verification)
{
    // SPIEN unprogrammed in the written byte: the serial interface leaves it programmed, says
    // so, and compares the bits it can change: the run ends well.
    const std::string folder = job_folder("cli-spien");
    const std::string board = new_board("cli-spien", "ATmega328P");
    sim_result r = cli({"-U", "hfuse:w:0xf9:m"}, board, folder);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "kestrel-sim: note: hfuse 0xF9: SPIEN unprogrammed: a serial programming write "
                                "cannot change SPIEN on the ATmega328P; the chip keeps it programmed, and the "
                                "verification of the write leaves it out\n"))
        << r.err;
    EXPECT_EQ(done_of(r), "ATmega328P: hfuse 0xf9 written and verified");
    EXPECT_EQ(read_board(board).lock_fuse[hfuse_byte], '\xd9');
    // A verification of its own compares every bit the chip reads: SPIEN differs there.
    r = cli({"-U", "hfuse:v:0xf9:m"}, board, folder);
    EXPECT_EQ(r.status, 2) << r.err;
    // Without the verification the note says nothing of it.
    r = cli({"-V", "-U", "hfuse:w:0xf9:m"}, board, folder);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "the chip keeps it programmed\n")) << r.err;
}

// A stop before the chip changes: its message, status 1, and the chip as it was.
struct refused_case {
    const char* name;
    std::vector<std::string> words;
    std::string error;   // the error line, after "kestrel-sim: "
};

TEST(command_line_run, checks_every_operation_before_the_chip_changes)
{
    const std::string folder = job_folder("cli-refused");
    fs::create_directories(folder + "/folder.hex");
    write_file(folder + "/empty.hex", "");
    write_file(folder + "/empty.bin", "");
    write_file(folder + "/two.bin", "\x01\x02");
    const std::string board = new_board("cli-refused", "ATmega328P");
    const board_image before = read_board(board);
    std::string many_values = "1";
    for (int i = 0; i < 1024; ++i)
        many_values += ",1";
    const std::vector<refused_case> cases = {
        {"a value that is no byte", {"-U", "lfuse:w:0x100:m"},
         "-U lfuse:w:0x100:m: \"0x100\" is no byte (0 to 255, as 255, 0xff, 0377 or 0b11111111)"},
        {"a missing file after a write", {"-U", "lfuse:w:0xe2:m", "-U", "flash:w:missing.hex"},
         "error: cannot open missing.hex: No such file or directory"},
        {"a folder", {"-U", "eeprom:w:folder.hex"}, "error: cannot open folder.hex: Is a directory"},
        {"an image beyond the flash", {"-U", "flash:w:" + fixture_path("atmega1284p.hex")},
         "error: " + fixture_path("atmega1284p.hex") + ", line 26: address 0x1F000 is beyond the 32768 bytes of "
                                                       "flash (the image reaches 0x1F027)"},
        {"an empty intel hex file", {"-U", "flash:w:empty.hex"},
         "error: empty.hex: the file is empty, where an Intel HEX file holds at least its end record (type 01)"},
        // The erase a flash write brings would leave the chip without its program, and the
        // verification of nothing would end it as a success.
        {"an empty raw file for the flash", {"-U", "flash:w:empty.bin"},
         "error: -U flash:w:empty.bin: empty.bin is empty: it is no program"},
        {"an empty raw file to verify the flash", {"-U", "flash:v:empty.bin"},
         "error: -U flash:v:empty.bin: empty.bin is empty: it is no program"},
        {"more values than the eeprom", {"-U", "lfuse:w:0xe2:m", "-U", "eeprom:w:" + many_values + ":m"},
         "error: -U eeprom:w:" + many_values + ":m: 1025 values, more than the 1024 bytes of eeprom"},
        {"a byte too many for a fuse", {"-U", "hfuse:w:two.bin:r"},
         "error: -U hfuse:w:two.bin:r: two.bin holds more than the 1 byte of hfuse"},
        {"a memory the part lacks", {"-U", "lfuse:w:0xe2:m", "-U", "fuse:r:-:h"},
         "error: -U fuse:r:-:h: the ATmega328P has no single fuse byte: lfuse, hfuse and efuse"},
        {"a target that cannot be made", {"-U", "lfuse:w:0xe2:m", "-U", "flash:r:no/such/folder.bin"},
         "error: cannot create no/such/folder.bin: No such file or directory"},
        {"a read into an elf file", {"-U", "flash:r:dump.elf"},
         "-U flash:r:dump.elf: a read writes no ELF file: name it .hex, .srec or .bin, or give its format "
         "(:i, :s or :r)"},
        {"a write that locks the programmer out", {"-U", "hfuse:w:0x59:m"},
         "error: -U hfuse:w:0x59:m: hfuse 0x59 would take the ATmega328P out of reach of this programmer: RSTDISBL "
         "programmed (RESET is an I/O pin): from its next reset no serial programmer reaches the chip; only a "
         "high-voltage programmer brings it back. Add --force-fuses to write it all the same"},
        {"a file that is no chip database", {"-C", "fw.hex", "-p", "m328p", "-U", "lfuse:w:0xe2:m"},
         "error: fw.hex holds no chip records: a chip database has a line for each part, as \"1e 95 0f ATmega328P "
         "32768 1024 128\""},
        {"a file that is no chip database, and no -p", {"-C", "fw.hex", "-U", "lfuse:w:0xe2:m"},
         "error: fw.hex holds no chip records"},
        {"a part the database lacks", {"-p", "m999", "-U", "lfuse:w:0xe2:m"},
         "error: -p m999: " + shipped_db() + " holds no part of that name (a name such as ATmega328P, or a short id "
                                             "such as m328p)"},
        {"an adapter that is neither built in nor a file", {"-c", "nosuch", "-U", "lfuse:w:0xe2:m"},
         "error: -c nosuch: \"nosuch\" is neither a built-in adapter nor a file; the built-in adapters are kestrel, "},
    };
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.name);
        const sim_result r = cli(c.words, board, folder);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(contains(r.err, "kestrel-sim: " + c.error)) << r.err;
        EXPECT_FALSE(contains(r.summary, "write")) << r.summary;
        EXPECT_EQ(read_board(board).lock_fuse, before.lock_fuse);
        EXPECT_EQ(read_board(board).flash, before.flash);
    }
}

TEST(command_line_run, the_pb_parts_are_guarded_as_their_kin)
{
    const std::string folder = job_folder("cli-pb");
    const std::string board = new_board("cli-pb", "ATmega328PB");
    const board_image before = read_board(board);
    sim_result r = cli({"-U", "hfuse:w:0x59:m"}, board, folder);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, "kestrel-sim: error: -U hfuse:w:0x59:m: hfuse 0x59 would take the ATmega328PB out of "
                                "reach of this programmer: RSTDISBL programmed (RESET is an I/O pin)"))
        << r.err;
    EXPECT_EQ(read_board(board).lock_fuse, before.lock_fuse);
    // The clock failure detector's bit is written and read back with the brown-out level.
    r = cli({"-U", "efuse:w:0xfd:m", "-U", "efuse:r:-:h"}, board, folder);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0xfd\n");
}

// A file the user may not read: the run without root's rights stops with the system's reason.
TEST(command_line_run, an_unreadable_file_stops_the_run_with_its_reason)
{
    const std::string folder = faults::open_directory("cli-unreadable");
    ASSERT_FALSE(folder.empty());
    write_file_mode(folder + "/closed.hex", fixture("atmega328p.hex"), 0000);
    const sim_job job = {.options = {"--part", "ATmega328P", "-C", shipped_db(), "-U", "lfuse:w:0xe2:m", "-U",
                                     "flash:w:closed.hex"},
                         .directory = folder,
                         .unprivileged = true};
    if (const std::string blocked = unprivileged_run_blocked(job); !blocked.empty()) {
        faults::remove_tree(folder);
        GTEST_SKIP() << blocked;
    }
    const sim_result r = run_sim(job);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "kestrel-sim: error: cannot open closed.hex: Permission denied\n")) << r.err;
    EXPECT_FALSE(contains(r.summary, "write")) << r.summary;
    faults::remove_tree(folder);
}

TEST(command_line_run, a_file_that_an_earlier_read_writes_is_read_when_its_operation_comes)
{
    const std::string folder = job_folder("cli-order");
    board_image chip;
    const std::string board = filled_board("cli-order", "ATmega328P", chip);
    write_file(folder + "/saved.hex", ":00000001FF\n");   // a program of nothing, refused if read now
    const sim_result r =
        cli({"-U", "flash:r:saved.hex", "-U", "flash:v:saved.hex", "-U", "eeprom:r:e.bin", "-U", "eeprom:v:e.bin:r"},
            board, folder);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(done_of(r), "ATmega328P: flash 32768 bytes read into saved.hex, flash 32768 bytes verified, eeprom "
                          "1024 bytes read into e.bin, eeprom 1024 bytes verified");

    // A fuse byte read so is guarded when its write comes: the low fuse's 0x62 as the high
    // fuse programs RSTDISBL. The stop names the write that did not happen.
    const sim_result guarded = cli({"-U", "lfuse:r:low.bin:r", "-U", "hfuse:w:low.bin:r"}, board, folder);
    EXPECT_EQ(guarded.status, 1);
    EXPECT_TRUE(contains(guarded.err, "kestrel-sim: error: -U hfuse:w:low.bin:r: hfuse 0x62 would take the "
                                      "ATmega328P out of reach of this programmer: RSTDISBL programmed"))
        << guarded.err;
    EXPECT_EQ(done_of(guarded), "ATmega328P: lfuse 0x62 read into low.bin, hfuse write stopped after 0 of 1 byte");
    EXPECT_EQ(read_board(board).lock_fuse, chip.lock_fuse);
}

TEST(command_line_run, takes_standard_input_and_gives_standard_output_as_files)
{
    const std::string folder = job_folder("cli-streams");
    const std::string program = fixture("atmega328p.bin");
    // A file on standard input, and a pipe, which a write and its verification read once.
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "pipe" : "file");
        std::string board = new_board("cli-streams", "ATmega328P");
        sim_result r = cli({"-U", "flash:w:-:i"}, board, folder, fixture("atmega328p.hex"), pipe);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(done_of(r), "ATmega328P: flash 336 bytes written and verified");
        expect_holds(read_board(board).flash, program, "flash");

        board = new_board("cli-streams", "ATmega328P");
        r = cli({"-U", "eeprom:w:-:r", "-U", "eeprom:r:-:r"}, board, folder, "\x01\x02\x03", pipe);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.substr(0, 4), "\x01\x02\x03\xff");
        EXPECT_EQ(r.out.size(), 1024u);
        EXPECT_EQ(done_of(r), "ATmega328P: eeprom 3 bytes written and verified, eeprom 1024 bytes read to standard "
                              "output");
    }
    const sim_result r = cli({"-U", "flash:w:-"}, new_board("cli-streams", "ATmega328P"), folder);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("kestrel-sim: -U flash:w:-: standard input needs its format, as flash:w:-:i\n", 0), 0u)
        << r.err;
}

}  // namespace
