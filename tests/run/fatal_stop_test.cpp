// The fatal stop, watched from outside: port writes, waits, tones, console, keys, status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/command_file.h"
#include "isp/port.h"
#include "platform/recorder/recorder.h"
#include "run/fatal_stop.h"
#include "run/open_files.h"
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
                      select_port();
                      read_timing_keys();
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
    [](const auto& info) { return std::string(info.param.name); });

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

}  // namespace
