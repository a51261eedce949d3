// Whole runs of the tool through a GPIO adapter, on the stand-in's Raspberry Pi 4 wired to the
// simulated board: the job with both wires, the rules of each set of the lines, every fault of
// the chip and its lines with its message and no access after it, and the lines given back at
// the end, at a stop and at Ctrl-C.
#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "gpio_fixture.h"
#include "platform/recorder/recorder.h"
#include "support/run_state.h"
#include "support/text.h"
#include "support/whole_run.h"

namespace {

const std::string shipped_pi = KESTREL_SOURCE_DIR "/examples/raspberry-pi.adapter";
constexpr unsigned pi_buffer = 24;

class gpio_runs : public gpio_transport {
protected:
    void SetUp() override
    {
        reset_run_state();
        gpio_transport::SetUp();
        board_select_part("ATmega16");
        fake_gpio_wire_board(chip0, pi_reset, pi_sck, pi_mosi, pi_miso);
        // The board's clock is the tool's: the fast wire times its line changes on it.
        recorder_attach_board(true);
    }

    // A fresh start within a test: the transport, the stand-in, the board and the tool anew.
    void start_again()
    {
        gpio_release();
        SetUp();
    }

    // The shipped definition with more lines after it, as a file of the test.
    std::string pi_adapter_with(const std::string& more)
    {
        const std::string path = temp_path("pi-" + std::to_string(more.size()) + ".adapter");
        write_file(path, read_file(shipped_pi) + more);
        return path;
    }

    int run(const std::string& adapter, std::vector<std::string> keys)
    {
        keys.insert(keys.begin(), "-Adapter " + adapter);
        return run_whole(keys);
    }

    // Every line the tool had is free again, and an input: RESET is the target's pull-up's.
    void expect_lines_given_back(std::vector<unsigned> lines = {pi_reset, pi_sck, pi_mosi, pi_miso})
    {
        for (unsigned offset : lines) {
            const fake_line line = fake_gpio_line(chip0, offset);
            EXPECT_FALSE(line.requested) << "line " << offset;
            EXPECT_FALSE(line.output) << "line " << offset;
        }
        const std::vector<fake_call> calls = fake_gpio_calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().kind, fake_call_kind::close);
    }

    // The requests, sets and reads made on the chip: every access of its lines.
    static size_t line_accesses()
    {
        return fake_gpio_calls_of(fake_call_kind::request).size() + fake_gpio_calls_of(fake_call_kind::set).size() +
               fake_gpio_calls_of(fake_call_kind::get).size();
    }
};

uint64_t violations(const board_stats& stats)
{
    uint64_t total = 0;
    for (uint64_t count : stats.violations)
        total += count;
    return total;
}

std::string memory(const uint8_t* bytes, size_t size)
{
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

// Erase, program, verify and dump through the header, with and without a buffer between it
// and the target, with either wire, on a small chip (the stand-in keeps every call). "-P"
// names a parallel port, which a GPIO adapter has none of: a number no computer has changes
// nothing.
TEST_F(gpio_runs, do_the_whole_job_with_both_wires)
{
    const std::string flash = random_bytes(1000, 61), eeprom = random_bytes(60, 62);
    write_file(temp_path("gpio-flash.bin"), flash);
    write_file(temp_path("gpio-eeprom.bin"), eeprom);
    const std::string buffered = pi_adapter_with("buffer 24\n");
    for (const std::string& adapter : {shipped_pi, buffered})
        for (const char* wire : {"", "-Fast 1000"}) {
            SCOPED_TRACE(adapter + " " + wire);
            start_again();
            board_select_part("ATtiny13");
            if (adapter == buffered)
                fake_gpio_wire_buffer(chip0, pi_buffer);
            const int status = run(adapter, {"-P 7", wire, "-Erase", "-Ff " + temp_path("gpio-flash.bin"),
                                             "-Fe " + temp_path("gpio-eeprom.bin"), "-Vf", "-Ve",
                                             "-Saf " + temp_path("gpio-dump.bin"),
                                             "-Sae " + temp_path("gpio-dump-e.bin")});
            const std::string console = recorder_console();
            ASSERT_EQ(status, 0) << console;
            const std::string lines = adapter == buffered ? "RESET 25, SCK 11, MOSI 10, MISO 9, buffer 24"
                                                          : "RESET 25, SCK 11, MOSI 10, MISO 9";
            EXPECT_TRUE(contains(console, "\n\nGPIO: gpiochip0 [pinctrl-bcm2711], lines " + lines + "\n")) << console;
            EXPECT_FALSE(contains(console, "LPT")) << console;
            if (*wire != '\0') {
                EXPECT_TRUE(contains(console, "\nFast wire: target clock 1000 kHz, line change 1000 ns, 2 line "
                                              "changes per SCK level\n"))
                    << console;
            }
            const std::string on_chip = memory(board_flash(), board_part().flash_bytes);
            EXPECT_EQ(on_chip.substr(0, flash.size()), flash);
            EXPECT_EQ(memory(board_eeprom(), eeprom.size()), eeprom);
            EXPECT_EQ(read_file(temp_path("gpio-dump.bin")), on_chip);
            EXPECT_EQ(read_file(temp_path("gpio-dump-e.bin")), memory(board_eeprom(), board_part().eeprom_bytes));
            EXPECT_EQ(violations(board_statistics()), 0u);
            EXPECT_EQ(recorder_port_accesses(), 0u);
            expect_lines_given_back();
            if (adapter == buffered)
                expect_lines_given_back({pi_buffer});
        }
}

// Each set of the lines is one request that sends every output, and changes the level of one
// output at most: MOSI only while SCK is low, before the rising edge. The default wire holds
// each SCK level for -CLK sets.
TEST_F(gpio_runs, every_set_sends_every_output_and_changes_one_with_mosi_while_sck_is_low)
{
    for (const char* wire : {"-CLK 3", "-Fast 1000"}) {
        SCOPED_TRACE(wire);
        start_again();
        ASSERT_EQ(run(shipped_pi, {wire}), 0) << recorder_console();
        const std::vector<fake_call> sets = fake_gpio_calls_of(fake_call_kind::set);
        const std::vector<fake_call> requests = fake_gpio_calls_of(fake_call_kind::request);
        ASSERT_GE(requests.size(), 2u);
        // The inputs first, then the outputs at RESET high, SCK and MOSI low.
        EXPECT_FALSE(requests[0].output);
        EXPECT_EQ(requests[1].offsets, (std::vector<unsigned>{pi_reset, pi_sck, pi_mosi}));
        EXPECT_EQ(requests[1].levels, (std::vector<int>{1, 0, 0}));
        ASSERT_GT(sets.size(), 100u);
        std::vector<int> before = requests[1].levels;
        unsigned high_run = 0;
        std::vector<unsigned> high_runs;
        for (const fake_call& set : sets) {
            ASSERT_EQ(set.offsets, (std::vector<unsigned>{pi_reset, pi_sck, pi_mosi}));
            unsigned changed = 0;
            for (size_t i = 0; i < 3; ++i)
                changed += set.levels[i] != before[i] ? 1u : 0u;
            EXPECT_LE(changed, 1u);
            if (set.levels[2] != before[2]) {
                EXPECT_EQ(before[1], 0) << "MOSI changed while SCK was high";
                EXPECT_EQ(set.levels[1], 0) << "MOSI changed with SCK";
            }
            if (set.levels[1] == 1) {
                ++high_run;
            } else if (high_run != 0) {
                high_runs.push_back(high_run);
                high_run = 0;
            }
            before = set.levels;
        }
        ASSERT_FALSE(high_runs.empty());
        if (std::string(wire) == "-CLK 3") {
            EXPECT_TRUE(std::all_of(high_runs.begin(), high_runs.end(), [](unsigned n) { return n == 3; }));
        }
    }
}

struct fault_case {
    const char* what;
    std::string definition;               // after the signals of the shipped definition's lines
    std::function<void(const std::string& chip)> set_up;   // on the header's chip
    std::string message;                  // the stop's message, or a part of it
    bool whole_message;
    size_t accesses;                      // requests, sets and reads: the failing one included
};

std::string chip_named(const std::string& chip)
{
    return "gpio " + chip + "\nreset 25\nsck 11\nmosi 10\nmiso 9\n";
}

// A chip or line the run cannot have stops it where that is known: when the chip is opened and
// its lines checked, before any line is requested; a line taken after the check, at the
// request; a chip that goes away, at the first access it fails. The message names the chip,
// the line and why, and nothing more reaches the chip.
TEST_F(gpio_runs, a_chip_or_line_that_cannot_be_had_stops_the_run_with_no_access_after)
{
    const std::string here = "the GPIO chips here: gpiochip0 [pinctrl-bcm2711] (58 lines), "
                             "gpiochip1 [raspberrypi-exp-gpio] (8 lines)";
    const fault_case cases[] = {
        {"no chip of that name", chip_named("gpiochip7"), [](const std::string&) {},
         "no GPIO chip gpiochip7: there is no {root}/gpiochip7; " + here, true, 0},
        {"no chip of that label", chip_named("pinctrl-rp1"), [](const std::string&) {},
         "no GPIO chip pinctrl-rp1: no chip has this label; " + here, true, 0},
        {"a line the chip lacks", "gpio pinctrl-bcm2711\nreset 25\nsck 11\nmosi 10\nmiso 60\n", [](const std::string&) {},
         "line 60 of gpiochip0 does not exist: gpiochip0 has 58 lines, 0 to 57", true, 0},
        {"a line another consumer holds", chip_named("gpiochip0"),
         [](const std::string& chip) { fake_gpio_use_line(chip, pi_sck, "spi0"); }, "line 11 of gpiochip0 is used by spi0",
         true, 0},
        {"no permission", chip_named("gpiochip0"), [](const std::string& chip) { fake_gpio_deny(chip, EACCES); },
         "no permission to open {root}/gpiochip0 (", false, 0},
        {"a line taken between the check and the request", chip_named("gpiochip0"),
         [](const std::string& chip) { fake_gpio_take_at_next_request(chip, pi_mosi, "spidev0.0"); },
         "line 10 of gpiochip0 is used by spidev0.0", true, 2},
        {"a chip that goes away during the run", chip_named("gpiochip0"),
         [](const std::string& chip) { fake_gpio_vanish_after(chip, 300); }, "gpiochip0 has gone away: cannot ", false,
         301},
    };
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.what);
        start_again();
        c.set_up(chip0);
        const std::string adapter = temp_path("fault.adapter");
        write_file(adapter, c.definition);
        EXPECT_EQ(run(adapter, {"-Erase"}), 1);
        std::string message = c.message;
        const size_t root_at = message.find("{root}");
        if (root_at != std::string::npos)
            message.replace(root_at, 6, root.string());
        const std::string console = recorder_console();
        EXPECT_TRUE(contains(console, "\nError: " + message + (c.whole_message ? "\n" : ""))) << console;
        EXPECT_EQ(line_accesses(), c.accesses) << console;
        if (c.accesses < 300) {
            // Found before the lines are driven: the chip never saw the host.
            EXPECT_FALSE(contains(console, "Programming enable")) << console;
            EXPECT_EQ(board_statistics().instructions[instr_enable], 0u);
        } else {
            EXPECT_EQ(board_statistics().instructions[instr_erase], 0u) << "the erase after a failed access";
        }
        for (unsigned offset : {pi_reset, pi_sck, pi_mosi, pi_miso})
            EXPECT_FALSE(fake_gpio_line(chip0, offset).requested) << offset;
        if (c.accesses < 300) {
            EXPECT_TRUE(fake_gpio_calls_of(fake_call_kind::set).empty());
        }
    }
}

// The release sets RESET high, then turns the outputs into inputs and gives every line back,
// at the end of a run, at a stop and at Ctrl-C alike.
TEST_F(gpio_runs, the_lines_are_given_back_at_the_end_at_a_stop_and_at_ctrl_c)
{
    const std::string small = temp_path("gpio-small.bin"), large = temp_path("gpio-large.bin");
    write_file(small, random_bytes(200, 63));
    write_file(large, random_bytes(20000, 64));
    struct ending {
        const char* what;
        std::function<void()> set_up;
        std::vector<std::string> keys;
        int status;
        std::string last_line;
    };
    const ending endings[] = {
        {"the end of the run", [] {}, {}, 0, "Not EEPROM verify"},
        {"a stop", [] { board_fault_no_chip(true); }, {}, 1, "\nError: Chip not found!"},
        {"Ctrl-C", [] { fake_gpio_interrupt_after(500); }, {}, 1, "\nError: Interrupted"},
        {"a verification that fails", [] { board_fault_stuck(memory_flash, 10, 0xff); },
         {"-Erase", "-Ff " + small, "-Vf"}, 2, " Count error: 1"},
        {"an image too large for the chip, found once it is known", [] {}, {"-Ff " + large}, 1,
         "\nError: " + large + " holds 20000 bytes, more than the 16384 bytes of flash"},
        {"a dump that cannot be created", [] {}, {"-Saf " + temp_path("no-such-folder/dump.bin")}, 1,
         "\nError: Cannot open file! " + temp_path("no-such-folder/dump.bin")},
    };
    for (const ending& e : endings) {
        SCOPED_TRACE(e.what);
        start_again();
        e.set_up();
        EXPECT_EQ(run(shipped_pi, e.keys), e.status);
        EXPECT_TRUE(contains(recorder_console(), e.last_line)) << recorder_console();
        expect_lines_given_back();
        const std::vector<fake_call> sets = fake_gpio_calls_of(fake_call_kind::set);
        ASSERT_FALSE(sets.empty());
        EXPECT_EQ(sets.back().levels[0], 1) << "RESET not high when the lines were given back";
        // The outputs asked back as inputs after the last set, and freed.
        const std::vector<fake_call> requests = fake_gpio_calls_of(fake_call_kind::request);
        EXPECT_FALSE(requests.back().output);
        EXPECT_EQ(requests.back().offsets, (std::vector<unsigned>{pi_reset, pi_sck, pi_mosi}));
        EXPECT_GT(requests.back().time_ns, sets.back().time_ns);
    }
}

// Ctrl-C at any moment of a run: before the lines are requested, during their set-up, during
// the reset pulse, while the fast wire times its line changes, and in the passes. Wherever it
// comes, the run ends as interrupted with RESET set high last and every line an input again.
TEST_F(gpio_runs, ctrl_c_at_any_moment_gives_every_line_back)
{
    std::vector<unsigned> moments;
    for (unsigned n = 1; n <= 120; ++n)
        moments.push_back(n);
    for (unsigned n = 150; n < 3000; n += 211)
        moments.push_back(n);
    for (const char* wire : {"", "-Fast 1000"})
        for (unsigned n : moments) {
            SCOPED_TRACE(std::string(wire) + " Ctrl-C after " + std::to_string(n) + " sets and reads");
            start_again();
            fake_gpio_interrupt_after(n);
            EXPECT_EQ(run(shipped_pi, {wire, "-Erase", "-Cf"}), 1);
            EXPECT_TRUE(contains(recorder_console(), "\nError: Interrupted")) << recorder_console();
            expect_lines_given_back();
            const std::vector<fake_call> sets = fake_gpio_calls_of(fake_call_kind::set);
            ASSERT_FALSE(sets.empty());
            EXPECT_EQ(sets.back().levels[0], 1) << "RESET not high when the lines were given back";
        }
    // Before the chip is even opened: the run stops at its first wait, the chip unchanged.
    start_again();
    recorder_interrupt_now();
    EXPECT_EQ(run(shipped_pi, {"-Erase"}), 1);
    EXPECT_TRUE(contains(recorder_console(), "\nError: Interrupted")) << recorder_console();
    EXPECT_EQ(board_statistics().instructions[instr_enable], 0u);
    expect_lines_given_back();
}

// Outputs that cannot be turned back into inputs at the end (the chip gone just then) keep
// driving the target as they last did: the run says so, and its status is a stop's.
TEST_F(gpio_runs, lines_that_cannot_be_given_back_at_the_end_stop_the_run)
{
    ASSERT_EQ(run(shipped_pi, {}), 0);
    const size_t accesses = line_accesses();
    start_again();
    // Every access of the same run but the last: the outputs' request as inputs.
    fake_gpio_vanish_after(chip0, static_cast<unsigned>(accesses - 1));
    EXPECT_EQ(run(shipped_pi, {}), 1);
    EXPECT_TRUE(contains(recorder_console(),
                         "\nError: The lines could not be released: gpiochip0 has gone away: cannot turn lines "
                         "25, 11 and 10 of gpiochip0 back into inputs (No such device)\n"))
        << recorder_console();
    EXPECT_EQ(line_accesses(), accesses);
}

// "-Probe" on the header: the lines by their offsets on the chip, each output moved in turn.
TEST_F(gpio_runs, the_probe_names_each_signals_line_on_the_chip)
{
    const std::string inverted = temp_path("inverted.adapter");
    write_file(inverted, "gpio pinctrl-bcm2711\nreset ~25\nsck 11\nmosi 10\nmiso 9\n");
    EXPECT_EQ(run(inverted, {"-Probe"}), 0);
    const std::string console = recorder_console();
    for (const char* shown : {"\n  RESET            line 25 of gpiochip0, inverted by the wiring",
                              "\n  SCK              line 11 of gpiochip0", "\n  MISO             line 9 of gpiochip0",
                              "\nRESET, line 25: high (the line low: the wiring inverts)",
                              "\nSCK, line 11: low", "\nMOSI, line 10: high", "\nMISO, line 9: high", "\nProbe done"})
        EXPECT_TRUE(contains(console, shown)) << shown << "\n" << console;
    EXPECT_EQ(board_statistics().instructions[instr_enable], 0u);
    expect_lines_given_back();
}

}  // namespace
