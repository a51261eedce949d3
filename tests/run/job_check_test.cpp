// The check of the job on the recording backend: a job with good files passes it without a
// port access or a console character, and the images it read are the ones the passes use,
// not read again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "chipdb/identify.h"
#include "isp/wire.h"
#include "lines/lines.h"
#include "lines/port.h"
#include "memops/passes.h"
#include "platform/recorder/recorder.h"
#include "run/input_files.h"
#include "run/job_check.h"
#include "support/image_text.h"
#include "support/pass_fixture.h"
#include "support/run_state.h"
#include "target/target.h"

namespace {

void identified_chip()
{
    start_pass(8192, 512, 64);
}

TEST(job_check, a_good_job_passes_without_a_port_access_or_a_word)
{
    const std::string flash = temp_path("check-flash.bin"), eeprom = temp_path("check-eeprom.hex");
    write_file(flash, random_bytes(8192, 51));
    write_file(eeprom, intel_hex_file({{0, "settings"}}));
    identified_chip();
    set_tokens({"-Sbf", temp_path("check-before.bin"), "-Erase", "-Cf", "-Ff", flash, "-Fe", eeprom, "-Vf",
                "-Ve", "-Saf", temp_path("check-after.hex"), "-WF0", "f9", "-AF0", "58", "a", "b"});
    EXPECT_EQ(exit_status_of(check_job), -1) << recorder_console();
    EXPECT_TRUE(recorder_trace().empty());
    EXPECT_EQ(recorder_console(), "");
    // The dump targets were tried and nothing was left of them.
    for (const std::string& name : names_in(temp_path("")))
        EXPECT_EQ(name.find("check-before"), std::string::npos) << name;
}

TEST(job_check, an_image_read_by_the_check_is_the_one_its_passes_program_and_verify)
{
    const std::string image = temp_path("read-once.hex");
    write_file(image, intel_hex_file({{0, "ab"}}));
    identified_chip();
    set_tokens({"-Ff", image, "-Vf"});
    ASSERT_EQ(exit_status_of(check_job), -1) << recorder_console();
    // Gone before its passes: they work from what the check read.
    std::remove(image.c_str());
    EXPECT_EQ(exit_status_of(program_flash), -1) << recorder_console();
    recorder_push_miso_bytes({0x00, 0x00, 0x53, 0x00, 0, 0, 0, 'a', 0, 0, 0, 'b'});
    EXPECT_EQ(exit_status_of(verify_flash), -1) << recorder_console();
    EXPECT_NE(recorder_console().find("\rVerify flash from " + image + "       2 bytes OK!"), std::string::npos)
        << recorder_console();
}

TEST(job_check, a_damaged_text_image_under_a_raw_name_stops_the_run_before_it_is_taken_as_bytes)
{
    const std::string image = temp_path("damaged.bin");
    // A good first record, then one with no hex digits where its data should be.
    const std::string good = intel_hex_file({{0, "abcd"}});
    write_file(image, good.substr(0, good.find('\n') + 1) + ":04001000ZZ\n:00000001FF\n");
    identified_chip();
    set_tokens({"-Ff", image});
    EXPECT_EQ(exit_status_of(check_job), 1);
    EXPECT_NE(recorder_console().find("Error: " + image +
                                      " begins as Intel HEX, but line 2 is no record: character 10 "
                                      "('Z') is not a hexadecimal digit\n"),
              std::string::npos)
        << recorder_console();
}

// A pipe under a name, holding contents: a symbolic link to the read end, which every open of
// the name reaches.
std::string pipe_named(const std::string& name, const std::string& contents, int* read_end)
{
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    EXPECT_EQ(write(ends[1], contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
    close(ends[1]);
    *read_end = ends[0];
    const std::string path = temp_path(name);
    std::remove(path.c_str());
    EXPECT_EQ(symlink(("/dev/fd/" + std::to_string(ends[0])).c_str(), path.c_str()), 0);
    return path;
}

TEST(job_check, a_pipe_named_as_a_text_image_is_read_and_checked_before_the_chip_changes)
{
    // Read whole like a file of that name, a text image in a pipe can be checked at once and
    // kept for its passes: a bad record stops the job before the erase.
    int read_end;
    std::string bad = intel_hex_file({{0, "ab"}});
    bad.replace(bad.find(":02"), 3, ":03");
    const std::string bad_pipe = pipe_named("bad-pipe.hex", bad, &read_end);
    identified_chip();
    set_tokens({"-Erase", "-Ff", bad_pipe, "-Vf"});
    EXPECT_EQ(exit_status_of(check_job), 1);
    EXPECT_NE(recorder_console().find("Error: " + bad_pipe + ", line 1: "), std::string::npos)
        << recorder_console();
    close(read_end);

    const std::string good_pipe = pipe_named("good-pipe.hex", intel_hex_file({{0, "ab"}}), &read_end);
    identified_chip();
    set_tokens({"-Erase", "-Ff", good_pipe, "-Vf"});
    ASSERT_EQ(exit_status_of(check_job), -1) << recorder_console();
    close(read_end);
    // The passes program and verify what the check read: the pipe has nothing left.
    EXPECT_EQ(exit_status_of(program_flash), -1) << recorder_console();
    recorder_push_miso_bytes({0x00, 0x00, 0x53, 0x00, 0, 0, 0, 'a', 0, 0, 0, 'b'});
    EXPECT_EQ(exit_status_of(verify_flash), -1) << recorder_console();
    EXPECT_NE(recorder_console().find("\rVerify flash from " + good_pipe + "       2 bytes OK!"), std::string::npos)
        << recorder_console();
}

TEST(job_check, a_raw_pipe_is_read_once_and_held_to_its_memory_like_a_file)
{
    // Its length is checked as a file's: 0xFF padding past the memory's end gets the note,
    // anything else stops the job before the erase.
    const std::string program = random_bytes(8192, 52);
    struct long_case {
        const char* name;
        std::string contents;
        int status;
        std::string line;
    };
    const long_case cases[] = {
        {"long-pipe.bin", program + std::string(7, '\xff') + "\x01", 1,
         " holds 8200 bytes, more than the 8192 bytes of flash"},
        {"padded-pipe.bin", program + std::string(100, '\xff'), -1,
         " holds 8292 bytes; the 100 past the 8192 bytes of flash are all 0xFF and are left out"},
    };
    for (const long_case& c : cases) {
        SCOPED_TRACE(c.name);
        int read_end;
        const std::string pipe = pipe_named(c.name, c.contents, &read_end);
        identified_chip();
        set_tokens({"-Erase", "-Ff", pipe, "-Vf"});
        EXPECT_EQ(exit_status_of(check_job), c.status);
        EXPECT_NE(recorder_console().find(pipe + c.line), std::string::npos) << recorder_console();
        EXPECT_TRUE(sent_instructions().empty());
        close(read_end);
    }

    // Programmed and verified from what was read: the verification does not find the pipe
    // drained by the programming.
    int read_end;
    const std::string pipe = pipe_named("short-pipe.bin", "ab", &read_end);
    identified_chip();
    set_tokens({"-Erase", "-Ff", pipe, "-Vf"});
    ASSERT_EQ(exit_status_of(check_job), -1) << recorder_console();
    close(read_end);
    EXPECT_EQ(exit_status_of(program_flash), -1) << recorder_console();
    recorder_push_miso_bytes({0x00, 0x00, 0x53, 0x00, 0, 0, 0, 'a', 0, 0, 0, 'b', 0, 0, 0, 0xFF});
    EXPECT_EQ(exit_status_of(verify_flash), -1) << recorder_console();
    EXPECT_NE(recorder_console().find("\rVerify flash from " + pipe + "       2 bytes OK!"), std::string::npos)
        << recorder_console();
}

TEST(job_check, a_stream_that_goes_on_past_every_memory_stops_the_job_read_no_further)
{
    // Read as far as the largest memory of its kind and one byte on, which is no padding.
    struct stream_case {
        const char* key;
        const char* line;
    };
    const stream_case cases[] = {
        {"-Ff", "Error: /dev/zero holds at least 262145 bytes, more than the 8192 bytes of flash\n"},
        {"-Fe", "Error: /dev/zero holds at least 65537 bytes, more than the 512 bytes of EEPROM\n"},
    };
    for (const stream_case& c : cases) {
        SCOPED_TRACE(c.key);
        identified_chip();
        set_tokens({"-Erase", c.key, "/dev/zero"});
        EXPECT_EQ(exit_status_of(check_job), 1);
        EXPECT_EQ(recorder_console().rfind(std::string("\n") + c.line, 0), 0u) << recorder_console();
    }
}

// The read at the start of the run stops on nothing: what it finds wrong is reported by the
// check, right after the identification line, as the file's pass would report it.
TEST(job_check, the_read_before_the_port_holds_its_faults_for_the_check)
{
    const std::string missing = temp_path("not-there.bin");
    identified_chip();
    set_tokens({"-Erase", "-Ff", missing, "-Vf"});
    EXPECT_EQ(exit_status_of(read_input_files), -1);
    EXPECT_EQ(recorder_console(), "");
    EXPECT_EQ(exit_status_of(check_job), 1);
    EXPECT_EQ(recorder_console().rfind("\nError: Opening code file " + missing + ": No such file or directory\n", 0),
              0u)
        << recorder_console();

    // A key without its file is left to the stage that stops on it.
    identified_chip();
    set_tokens({"-Erase", "-Vf", "-Ff"});
    EXPECT_EQ(exit_status_of(read_input_files), -1);
    EXPECT_EQ(recorder_console(), "");
    EXPECT_TRUE(recorder_trace().empty());
}

TEST(job_check, a_file_that_a_dump_writes_first_is_read_when_its_pass_comes)
{
    // What the file holds before the run would stop the job as too long; the dump replaces it
    // before the verification reads it.
    const std::string dump = temp_path("dumped-first.bin");
    write_file(dump, random_bytes(9000, 53));
    identified_chip();
    set_tokens({"-Sbf", dump, "-Vfo", dump});
    EXPECT_EQ(exit_status_of(read_input_files), -1);
    ASSERT_EQ(exit_status_of(check_job), -1) << recorder_console();
    write_file(dump, "ab");   // as the dump leaves it
    recorder_push_miso_bytes({0x00, 0x00, 0x53, 0x00, 0, 0, 0, 'a', 0, 0, 0, 'b', 0, 0, 0, 0xFF});
    EXPECT_EQ(exit_status_of(verify_flash), -1) << recorder_console();
    EXPECT_NE(recorder_console().find("\rVerify flash from " + dump + "       2 bytes OK!"), std::string::npos)
        << recorder_console();
}

// A dump through a symbolic link to a file that does not exist yet creates that file: the file
// verified is the dump, named either way, and is not looked for before it is made.
TEST(job_check, a_dump_through_a_dangling_link_is_the_file_it_creates)
{
    const std::string target = temp_path("made-by-the-dump.bin");
    const std::string link = temp_path("steers-the-dump.bin");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    for (const auto& [dumped, verified] : {std::pair{link, target}, std::pair{target, link}}) {
        SCOPED_TRACE(dumped);
        identified_chip();
        set_tokens({"-Sbf", dumped, "-Vfo", verified});
        EXPECT_EQ(exit_status_of(read_input_files), -1) << recorder_console();
        EXPECT_EQ(exit_status_of(check_job), -1) << recorder_console();
        EXPECT_EQ(recorder_console(), "");
    }
}

}  // namespace

namespace {

// "ffh" is no data byte: the write would send 0x00, which on a newer part selects an external
// clock. The check says so while the chip is as it was, and the job goes on as written.
TEST(job_check, a_mistyped_fuse_data_byte_is_named_before_the_chip_changes)
{
    identified_chip();
    set_tokens({"-Erase", "-WF0", "a0", "0xffh"});
    EXPECT_EQ(exit_status_of(check_job), -1) << recorder_console();
    EXPECT_EQ(recorder_console(), "\nWarning: \"0xffh\" after -WF0 a0 is no data byte (one or two hex digits): "
                                  "the write sends 00");
    EXPECT_TRUE(recorder_trace().empty());
}

}  // namespace
