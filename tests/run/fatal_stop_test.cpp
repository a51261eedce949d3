// The fatal stop, watched from outside: port writes, waits, tones, console, keys, status.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/fatal_stop.h"
#include "base/open_files.h"
#include "command/command_file.h"
#include "isp/faithful_wire.h"
#include "isp/wire.h"
#include "lines/lines.h"
#include "lines/port.h"
#include "platform/recorder/recorder.h"
#include "run/key_stages.h"
#include "support/run_state.h"

namespace {

using trace = std::vector<std::string>;

const trace two_beeps = {"S 500", "T 500", "S 500", "T 0", "S 500", "T 500", "S 500", "T 0"};

TEST(fatal_stop, before_a_port_is_chosen_writes_nothing_to_any_port)
{
    reset_run_state();
    set_tokens({"-CFG", "avr.cfg"});
    EXPECT_EQ(exit_status_of([] { fatal_stop("Opening command file"); }), 1);
    trace expected = two_beeps;
    expected.push_back("X 1");
    EXPECT_EQ(recorder_trace(), expected);
    EXPECT_EQ(recorder_console(),
              "\nError: Opening command file\nPress Enter for HELP or any key for exit...");
    // The token buffers are given back.
    EXPECT_EQ(token_count, 0u);
}

TEST(fatal_stop, after_port_selection_releases_d3_then_reset_then_d7)
{
    reset_run_state();
    port_selected = true;
    lines_prepared = true;
    // MOSI high, RESET low, transceiver enabled: the state in the middle of an instruction.
    line_image = 0x01;
    EXPECT_EQ(exit_status_of([] { fatal_stop("Chip not found!"); }), 1);
    trace expected = {"Wd 09", "Wd 0d", "Wd 8d"};
    expected.insert(expected.end(), two_beeps.begin(), two_beeps.end());
    expected.push_back("X 1");
    EXPECT_EQ(recorder_trace(), expected);
}

// A timing key without its number stops the run after the port line but before the lines
// were ever set up: the port stays untouched.
TEST(fatal_stop, between_port_selection_and_line_set_up_touches_no_port)
{
    for (const char* key : {"-CLK", "-WR"}) {
        reset_run_state();
        set_tokens({"-CFG", "avr.cfg", key});
        EXPECT_EQ(exit_status_of([] {
                      select_port_of_keys();
                      choose_wire_of_keys();
                  }),
                  1);
        EXPECT_NE(recorder_console().find(std::string("\nError: Key ") + key + " needs 1 argument token"),
                  std::string::npos);
        EXPECT_TRUE(recorder_trace_of("WR").empty()) << key;
    }
}

TEST(fatal_stop, beeps_are_not_scaled_by_the_delay_factor)
{
    reset_run_state();
    wr_num = 10;
    EXPECT_EQ(exit_status_of([] { fatal_stop("Chip not found!"); }), 1);
    EXPECT_EQ(recorder_now_ms(), 2000u);
}

TEST(fatal_stop, closes_every_open_file_before_the_report)
{
    reset_run_state();
    std::string path = temp_path("held-open.bin");
    FILE* file = open_file(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("buffered", file);
    EXPECT_EQ(exit_status_of([] { fatal_stop("Flash not erase"); }), 1);
    EXPECT_EQ(read_file(path), "buffered");
    EXPECT_EQ(close_all_files(), 0);
}

struct key_case {
    const char* name;
    std::vector<int> keys;
    bool help_shown;
};

class fatal_stop_offer : public ::testing::TestWithParam<key_case> {};

// Enter opens the help; any other key, or the end of input, ends the run at once. Status 1
// on every path.
TEST_P(fatal_stop_offer, ends_with_status_1_whatever_the_key)
{
    reset_run_state();
    recorder_push_keys(GetParam().keys);
    EXPECT_EQ(exit_status_of([] { fatal_stop("Type chip is not data base!"); }), 1);
    const std::string offer = "\nPress Enter for HELP or any key for exit...";
    std::string console = recorder_console();
    ASSERT_NE(console.find(offer), std::string::npos);
    std::string after = console.substr(console.find(offer) + offer.size());
    EXPECT_EQ(!after.empty(), GetParam().help_shown) << after;
}

INSTANTIATE_TEST_SUITE_P(
    keys, fatal_stop_offer,
    ::testing::Values(key_case{"enter_then_esc", {13, 27}, true},
                      key_case{"esc", {27}, false},
                      key_case{"letter", {'q'}, false},
                      key_case{"line_feed_is_not_enter", {10}, false},
                      key_case{"cursor_key", {256}, false},
                      key_case{"end_of_input", {}, false}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(interrupted_stop, releases_closes_and_reports_without_beeps_or_offer)
{
    reset_run_state();
    port_selected = true;
    lines_prepared = true;
    line_image = 0x00;
    EXPECT_EQ(exit_status_of([] { interrupted_stop(); }), 1);
    EXPECT_EQ(recorder_trace(), (trace{"Wd 08", "Wd 0c", "Wd 8c", "X 1"}));
    EXPECT_EQ(recorder_console(), "\nError: Interrupted");
}

// Ctrl-C that cut a system call short (the open of a FIFO nobody writes) makes the stage
// stop on EINTR: the run ends as the interrupt, not with the stage's message, beeps and offer.
TEST(interrupted_stop, takes_the_place_of_a_stop_that_follows_the_interrupt)
{
    reset_run_state();
    port_selected = true;
    lines_prepared = true;
    recorder_interrupt_after(1);
    write_line_image();
    EXPECT_EQ(exit_status_of([] { fatal_stop("Cannot open file! %s: Interrupted system call", "dump.bin"); }), 1);
    EXPECT_EQ(recorder_trace(), (trace{"Wd 00", "Wd 08", "Wd 0c", "Wd 8c", "X 1"}));
    EXPECT_EQ(recorder_console(), "\nError: Interrupted");
}

// A run on LPT1 with its lines set up (accesses 1 to 5) and a file held open.
std::string start_with_lines_prepared()
{
    reset_run_state();
    set_tokens({"-CFG", "avr.cfg"});
    select_port_of_keys();
    choose_wire_of_keys();
    prepare_lines();
    const std::string path = temp_path("held-open-at-stop.bin");
    FILE* file = open_file(path.c_str(), "wb");
    std::fputs("buffered", file);
    return path;
}

// The port lines of the trace after the line set-up.
trace port_lines_after_set_up()
{
    const trace lines = recorder_trace_of("WR");
    return trace(lines.begin() + 5, lines.end());
}

const std::string unplugged = "Cannot write the data register of /dev/parport0: No such device";

struct release_failure {
    const char* name;
    uint64_t failing_access;
    trace release;   // the release as the port saw it
};

class failing_release : public ::testing::TestWithParam<release_failure> {};

// The stop's own release fails: it ends at the failed write (the device is given back and
// nothing more is tried), the stop reports its own message and then that the lines are not
// released, and ends as every stop does.
TEST_P(failing_release, ends_at_the_failed_write_and_says_so_after_the_message)
{
    const release_failure& c = GetParam();
    const std::string held_open = start_with_lines_prepared();
    recorder_fail_accesses_from(c.failing_access, unplugged);
    EXPECT_EQ(exit_status_of([] { fatal_stop("Chip not found!"); }), 1);
    EXPECT_EQ(port_lines_after_set_up(), c.release);
    EXPECT_EQ(recorder_trace_of("STX"), [] {
        trace expected = two_beeps;
        expected.push_back("X 1");
        return expected;
    }());
    const std::string console = recorder_console();
    EXPECT_NE(console.find("\nError: Chip not found!\nThe lines could not be released: " +
                           unplugged + "\nPress Enter for HELP or any key for exit..."),
              std::string::npos)
        << console;
    EXPECT_FALSE(recorder_port_open());
    EXPECT_EQ(read_file(held_open), "buffered");
    EXPECT_EQ(close_all_files(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    writes, failing_release,
    ::testing::Values(release_failure{"d3", 6, {"Wd 0c failed"}},
                      release_failure{"reset", 7, {"Wd 0c", "Wd 0c failed"}},
                      release_failure{"d7", 8, {"Wd 0c", "Wd 0c", "Wd 8c failed"}}),
    [](const auto& entry) { return std::string(entry.param.name); });

TEST(interrupted_stop, whose_release_fails_says_so_and_tries_no_further)
{
    const std::string held_open = start_with_lines_prepared();
    recorder_interrupt_after(5);
    recorder_fail_accesses_from(6, unplugged);
    EXPECT_EQ(exit_status_of([] { faithful_exchange(0xAC); }), 1);
    EXPECT_EQ(port_lines_after_set_up(), (trace{"Wd 0c failed"}));
    EXPECT_EQ(recorder_console().substr(recorder_console().find("\nError:")),
              "\nError: Interrupted\nThe lines could not be released: " + unplugged);
    EXPECT_FALSE(recorder_port_open());
    EXPECT_EQ(read_file(held_open), "buffered");
}

// A stop entered while another is under way (nothing in the tool should do this) neither
// releases nor reports again, but still leaves no file open.
TEST(fatal_stop, entered_again_during_a_stop_only_closes_the_files_and_ends)
{
    const std::string held_open = start_with_lines_prepared();
    stop_in_progress = true;
    const size_t console = recorder_console().size();
    EXPECT_EQ(exit_status_of([] { fatal_stop("Cannot close file!"); }), 1);
    EXPECT_TRUE(port_lines_after_set_up().empty());
    EXPECT_EQ(recorder_console().size(), console);
    EXPECT_EQ(read_file(held_open), "buffered");
    EXPECT_EQ(close_all_files(), 0);
}

}  // namespace
