// "-Probe" on the recording backend: a whole run of the wiring test with the pony-stk200
// pin-out (two buffer enables and a programming LED, all on the data register), to the
// access and the console line; and Ctrl-C in the middle of it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/recorder/recorder.h"
#include "support/recorded_wire.h"
#include "support/run_state.h"
#include "support/whole_run.h"

namespace {

// The status the probe reads: MISO (pin 10, status bit 6) high for the first reads, then low.
void miso_high_for(unsigned reads)
{
    auto count = std::make_shared<unsigned>(0);
    recorder_set_status_source([count, reads] { return static_cast<uint8_t>(++*count <= reads ? 0x40 : 0x00); });
}

// One level of an output held for half a second: the write, then MISO read every 100 ms.
void add_half_period(trace* t, const char* write, uint8_t status_of_each_read[5])
{
    t->push_back(write);
    for (int i = 0; i < 5; ++i) {
        t->push_back("S 100");
        t->push_back(status_of_each_read[i] ? "Rs 40" : "Rs 00");
    }
}

TEST(probe, moves_each_output_in_turn_and_reports_miso_when_it_changes)
{
    reset_run_state();
    miso_high_for(13);
    EXPECT_EQ(run_whole({"-Adapter pony-stk200", "-Probe"}), 0);

    // The set-up: pin 5 (D3) high, SCK and RESET, then both enables low.
    trace expected = {"Wd 08", "Wd 08", "Wd 88", "Wd 88", "Wd 80", "Rs 40"};
    // Each output high and low three times: RESET (D7), left low, SCK (D4), MOSI (D5) and the
    // programming LED (D6). MISO reads high 13 times: the first, and 12 in the half periods.
    struct half_period {
        const char* write;
        const char* console;
    };
    const std::vector<half_period> halves = {
        {"Wd 80", "RESET, pin 9: high"}, {"Wd 00", "RESET, pin 9: low"},
        {"Wd 10", "SCK, pin 6: high"},   {"Wd 00", "SCK, pin 6: low"},
        {"Wd 20", "MOSI, pin 7: high"},  {"Wd 00", "MOSI, pin 7: low"},
        {"Wd 40", "programming LED, pin 8: lit"}, {"Wd 00", "programming LED, pin 8: dark"},
    };
    std::string console_expected =
        "\nProbe of adapter pony-stk200: each output goes high and low 3 times at 1 Hz; MISO is shown "
        "whenever it changes. The chip is not programmed. Ctrl-C ends the probe."
        "\n  RESET            pin 9, data bit 7"
        "\n  SCK              pin 6, data bit 4"
        "\n  MOSI             pin 7, data bit 5"
        "\n  MISO             pin 10, status bit 6"
        "\n  buffer enable    pin 4, data bit 2, held low"
        "\n  buffer enable    pin 5, data bit 3, held low"
        "\n  programming LED  pin 8, data bit 6"
        "\nMISO, pin 10: high";
    unsigned reads = 1;
    for (size_t line = 0; line < halves.size(); line += 2)
        for (unsigned cycle = 0; cycle < 3; ++cycle)
            for (size_t level = 0; level < 2; ++level) {
                const half_period& half = halves[line + level];
                console_expected += std::string("\n") + half.console;
                uint8_t high[5];
                for (uint8_t& read : high) {
                    read = ++reads <= 13;
                    if (reads == 14)
                        console_expected += "\nMISO, pin 10: low";
                }
                add_half_period(&expected, half.write, high);
            }
    console_expected += "\nProbe done";
    // The run's release: enable D2 high, RESET high, the settling wait, the LED dark (written
    // though it is dark already), enable D3 high.
    expected.insert(expected.end(), {"Wd 04", "Wd 84", "S 50", "Wd 84", "Wd 8c"});

    trace port;
    for (const std::string& line : recorder_trace())
        if (line[0] == 'W' || line[0] == 'R' || line[0] == 'S')
            port.push_back(line);
    EXPECT_EQ(port, expected);
    const std::string console = recorder_console();
    const size_t probe = console.find("\nProbe of adapter");
    ASSERT_NE(probe, std::string::npos) << console;
    EXPECT_EQ(console.substr(probe), console_expected);
    // No chip database is read, no chip identified: the keys of the job do not run.
    EXPECT_EQ(console.find("Config"), std::string::npos) << console;
}

// A cable that inverts an enable holds that pin high, and one that inverts MISO shows the
// pin's own level beside the signal's, as it does for the outputs: the table and the lines
// say what a meter at the connector reads.
TEST(probe, names_the_pin_levels_of_lines_the_cable_inverts)
{
    reset_run_state();
    recorder_set_status(0x40);   // pin 10 high: MISO low at the target, through the inverter
    const std::string definition = temp_path("inverted.adapter");
    write_file(definition, "reset 9\nsck 6\nmosi 7\nmiso ~10\nbuffer ~4 5\n");
    EXPECT_EQ(run_whole({"-Adapter " + definition, "-Probe"}), 0);
    const std::string console = recorder_console();
    for (const char* line : {"\n  MISO             pin 10, status bit 6, inverted by the cable\n",
                             "\n  buffer enable    pin 4, data bit 2, inverted by the cable, held high\n",
                             "\n  buffer enable    pin 5, data bit 3, held low\n",
                             "\nMISO, pin 10: low (the pin high: the cable inverts)\n"})
        EXPECT_NE(console.find(line), std::string::npos) << line << console;
}

TEST(probe, ctrl_c_ends_it_as_any_run_with_the_lines_released)
{
    reset_run_state();
    recorder_set_status(0x40);
    recorder_interrupt_after(20);
    EXPECT_EQ(run_whole({"-Adapter pony-stk200", "-Probe", "-Erase"}), 1);
    const trace t = recorder_trace_of("WX");
    ASSERT_GE(t.size(), 4u);
    EXPECT_EQ(trace(t.end() - 4, t.end()), (trace{"Wd 84", "Wd 84", "Wd 8c", "X 1"}));
    const std::string console = recorder_console();
    EXPECT_EQ(console.substr(console.size() - std::string("\nError: Interrupted").size()), "\nError: Interrupted");
}

}  // namespace
