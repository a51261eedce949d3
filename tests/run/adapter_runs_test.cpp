// Whole runs on the simulated board wired as each built-in cable: the job done through every
// adapter with both wires, the wrong adapter that finds no chip and leaves it alone, the
// definition files that stop before the port is touched, and the search for the cable.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "adapter/adapter_file.h"
#include "adapter/builtin_adapters.h"
#include "adapter/lookup.h"
#include "adapter/search.h"
#include "platform/recorder/recorder.h"
#include "platform/sim/board.h"
#include "support/run_state.h"
#include "support/text.h"
#include "support/whole_run.h"

namespace {

struct board_run {
    int status = -1;
    std::string console;
    board_stats stats{};
    std::string flash, eeprom, lock_fuse;
};

std::string memory(const uint8_t* bytes, size_t size)
{
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

// The chip as it is on the board now.
std::string chip_contents()
{
    return memory(board_flash(), board_part().flash_bytes) + memory(board_eeprom(), board_part().eeprom_bytes) +
           memory(board_lock_fuse(), 4);
}

// A run of these keys (after "-CFG" of the shipped database) with the board wired as wiring and
// carrying an ATmega16 that holds what the seed makes.
board_run run_on(const adapter_definition& wiring, const std::vector<std::string>& keys, unsigned seed = 0)
{
    reset_run_state();
    board_reset();
    EXPECT_TRUE(board_select_part("ATmega16"));
    board_wire_as(wiring);
    if (seed != 0) {
        const std::string flash = random_bytes(board_part().flash_bytes, seed);
        std::copy(flash.begin(), flash.end(), board_flash());
    }
    recorder_attach_board(true);
    recorder_set_recording(false);
    board_run r;
    r.status = run_whole(keys);
    r.console = recorder_console();
    r.stats = board_statistics();
    r.flash = memory(board_flash(), board_part().flash_bytes);
    r.eeprom = memory(board_eeprom(), board_part().eeprom_bytes);
    r.lock_fuse = memory(board_lock_fuse(), 4);
    return r;
}

uint64_t all_violations(const board_stats& stats)
{
    uint64_t total = 0;
    for (uint64_t count : stats.violations)
        total += count;
    return total;
}

// The instructions that change what the chip holds.
uint64_t chip_changes(const board_stats& stats)
{
    return stats.instructions[instr_erase] + stats.instructions[instr_load_flash] +
           stats.instructions[instr_write_page] + stats.instructions[instr_write_eeprom] +
           stats.instructions[instr_write_lock_fuse] + stats.instructions[instr_unknown];
}

class every_adapter : public ::testing::TestWithParam<adapter_definition> {};

// Erase, program, verify and dump through the adapter the board is wired as, with each wire;
// "-Fast" at the board's clock of 1000 kHz.
TEST_P(every_adapter, does_the_whole_job_with_both_wires_without_a_violation)
{
    const adapter_definition& adapter = GetParam();
    const std::string flash = random_bytes(3000, 31), eeprom = random_bytes(200, 32);
    write_file(temp_path("adapter-flash.bin"), flash);
    write_file(temp_path("adapter-eeprom.bin"), eeprom);
    for (const char* wire : {"", "-Fast 1000"}) {
        SCOPED_TRACE(std::string(adapter.name) + " " + wire);
        std::remove(temp_path("adapter-dump.bin").c_str());
        std::remove(temp_path("adapter-dump-e.bin").c_str());
        const board_run r = run_on(adapter, {"-Adapter " + adapter.name, wire, "-Erase",
                                             "-Ff " + temp_path("adapter-flash.bin"),
                                             "-Fe " + temp_path("adapter-eeprom.bin"), "-Vf", "-Ve",
                                             "-Saf " + temp_path("adapter-dump.bin"),
                                             "-Sae " + temp_path("adapter-dump-e.bin")},
                                   41);
        ASSERT_EQ(r.status, 0) << r.console;
        EXPECT_TRUE(contains(r.console, "\nAdapter: " + adapter.name + "\n")) << r.console;
        EXPECT_EQ(r.flash.substr(0, flash.size()), flash);
        EXPECT_EQ(r.flash.find_first_not_of('\xff', flash.size()), std::string::npos) << "erased beyond";
        EXPECT_EQ(r.eeprom.substr(0, eeprom.size()), eeprom);
        EXPECT_EQ(read_file(temp_path("adapter-dump.bin")), r.flash);
        EXPECT_EQ(read_file(temp_path("adapter-dump-e.bin")), r.eeprom);
        EXPECT_EQ(all_violations(r.stats), 0u) << r.console;
    }
}

INSTANTIATE_TEST_SUITE_P(built_in, every_adapter, ::testing::ValuesIn(builtin_adapters()),
                         [](const auto& case_info) {
                             std::string name = case_info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

bool same_signals(const adapter_definition& a, const adapter_definition& b)
{
    return a.reset == b.reset && a.sck == b.sck && a.mosi == b.mosi && a.miso == b.miso;
}

// Every adapter whose signals are on other pins than the board's: no echo, "Chip not found!"
// after the attempts, and the chip as it was, though the job would erase and program it. Of the
// cables with the same signals, the one whose buffer enable is the other's supply pin.
TEST(wrong_adapter, finds_no_chip_and_leaves_it_as_it_was)
{
    write_file(temp_path("wrong-flash.bin"), random_bytes(500, 33));
    struct pairing {
        const adapter_definition* tool;
        const adapter_definition* board;
    };
    std::vector<pairing> pairings;
    for (const adapter_definition& board : builtin_adapters())
        for (const adapter_definition& tool : builtin_adapters())
            if (!same_signals(tool, board))
                pairings.push_back({&tool, &board});
    pairings.push_back({builtin_adapter("stk200"), builtin_adapter("frank-stk200")});
    pairings.push_back({builtin_adapter("frank-stk200"), builtin_adapter("stk200")});
    run_on(*builtin_adapter("kestrel"), {}, 42);
    const std::string before = chip_contents();
    for (const pairing& p : pairings) {
        SCOPED_TRACE("-Adapter " + p.tool->name + " on a board wired as " + p.board->name);
        const board_run r = run_on(*p.board, {"-Adapter " + p.tool->name, "-Erase", "-Ff " + temp_path("wrong-flash.bin")},
                                   42);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(contains(r.console, "\nError: Chip not found!\n")) << r.console;
        EXPECT_EQ(r.flash + r.eeprom + r.lock_fuse, before);
        EXPECT_EQ(chip_changes(r.stats), 0u);
    }
}

struct bad_definition {
    const char* name;
    std::string text;
    std::string fault;   // after "FILE, "
};

void PrintTo(const bad_definition& c, std::ostream* out)
{
    *out << c.name;
}

class definition_fault : public ::testing::TestWithParam<bad_definition> {};

// A definition that does not read, or breaks a rule, stops the run before the port is selected:
// the file, its line and the reason, and not one access.
TEST_P(definition_fault, stops_before_the_port_naming_the_file_and_the_line)
{
    const bad_definition& c = GetParam();
    const std::string file = temp_path(std::string(c.name) + ".adapter");
    write_file(file, c.text);
    reset_run_state();
    EXPECT_EQ(run_whole({"-Adapter " + file, "-Erase"}), 1);
    const std::string console = recorder_console();
    EXPECT_TRUE(contains(console, "\nError: Key -Adapter: " + file + ", " + c.fault + "\n")) << console;
    EXPECT_FALSE(contains(console, "LPT1")) << console;
    EXPECT_EQ(recorder_port_accesses(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    files, definition_fault,
    ::testing::Values(
        bad_definition{"unknown_item", "reset 9\nsck 6\nmosi 7\nmiso 10\nbufer 4 5\n",
                       "line 5: unknown item 'bufer': the items are name, gpio, reset, sck, mosi, miso, "
                       "buffer, supply, led-error, led-ready, led-programming, led-verifying and at-end"},
        bad_definition{"not_a_pin", "# a cable\nreset nine\n",
                       "line 2: 'nine' of reset is not a pin: a pin is its DB-25 number, with a '~' before "
                       "it where the cable inverts the signal"},
        bad_definition{"beyond_the_connector", "reset 9\nsck 26\nmosi 7\nmiso 10\n",
                       "line 2: sck on pin 26: a DB-25 connector has pins 1 to 25"},
        bad_definition{"ground", "reset 9\nsck 6\nmosi 20\nmiso 10\n", "line 3: mosi on pin 20: pins 18 to 25 are ground"},
        bad_definition{"miso_on_an_output", "reset 9\nsck 6\nmosi 7\nmiso 8\n",
                       "line 4: miso on pin 8: pin 8 is an output of the port (data bit 6); miso needs an "
                       "input, a status pin (10, 11, 12, 13 or 15)"},
        bad_definition{"output_on_an_input", "reset 9\nsck 6\nmosi 7\nmiso 10\nled-ready 12\n",
                       "line 5: led-ready on pin 12: pin 12 is an input of the port (status bit 5); "
                       "led-ready needs an output, a data pin (2 to 9) or a control pin (1, 14, 16 or 17)"},
        bad_definition{"pin_twice", "reset 9\nsck 6\nmosi 7\nmiso 10\nsupply 3, 9\n",
                       "line 5: pin 9 is given to both reset and supply"},
        bad_definition{"item_twice", "reset 9\nsck 6\nreset 4\n", "line 3: reset is given twice (first on line 1)"}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// The whole file's fault has no line; one that does not read and a word that names nothing are
// said as well, each before the port.
TEST(definition_fault, a_missing_item_an_unreadable_file_and_an_unknown_name_stop_before_the_port)
{
    const std::string folder = temp_path("");
    struct word_case {
        std::string word;
        std::string error;
    };
    write_file(temp_path("no-miso.adapter"), "reset 9\nsck 6\nmosi 7\n");
    for (const word_case& c :
         {word_case{temp_path("no-miso.adapter"),
                    temp_path("no-miso.adapter") + ": no miso pin is given: an adapter needs reset, sck, mosi and miso"},
          word_case{folder, folder + ": cannot be read: Is a directory"},
          word_case{"stk300", "\"stk300\" is neither a built-in adapter nor a file; the built-in adapters are kestrel, bsd, "
                              "stk200, pony-stk200, dt006, bascom, alf, sp12, picoweb, abcmini, futurlec, xil, dapa, "
                              "atisp, ere-isp-avr, blaster, frank-stk200, 89isp"}}) {
        reset_run_state();
        EXPECT_EQ(run_whole({"-Adapter " + c.word}), 1) << c.word;
        EXPECT_TRUE(contains(recorder_console(), "\nError: Key -Adapter: " + c.error + "\n")) << recorder_console();
        EXPECT_EQ(recorder_port_accesses(), 0u) << c.word;
    }
}

class search_on : public ::testing::TestWithParam<adapter_definition> {};

// On a board wired as each built-in cable, "-Adapter auto" takes that cable or one it cannot
// be told from (and names the others), and sends nothing that changes the chip: the run's job
// is the identification alone, and the chip takes the Programming Enables (the search's, of
// pin-outs that reach the chip but not its MISO, and the run's) and the three signature reads.
TEST_P(search_on, finds_the_cable_and_changes_nothing_on_the_chip)
{
    const adapter_definition& board = GetParam();
    for (const char* wire : {"", "-Fast"}) {
        SCOPED_TRACE(board.name + " " + wire);
        reset_run_state();
        board_reset();
        board_select_part("ATmega16");
        const board_run r = run_on(board, {"-Adapter auto", wire}, 43);
        ASSERT_EQ(r.status, 0) << r.console;
        const std::string head = "\nAdapter: ";
        const size_t at = r.console.find(head);
        ASSERT_NE(at, std::string::npos) << r.console;
        const std::string found = r.console.substr(at + head.size(), r.console.find(' ', at + head.size()) - at - head.size());
        const adapter_definition* taken = builtin_adapter(found);
        ASSERT_NE(taken, nullptr) << r.console;
        EXPECT_TRUE(taken->name == board.name || answer_alike(*taken, board)) << r.console;
        EXPECT_TRUE(contains(r.console, head + found + " (the chip answered)\n")) << r.console;
        if (taken->name != board.name) {
            EXPECT_TRUE(contains(r.console, board.name)) << "the cable is named among the alike: " << r.console;
        }
        EXPECT_GE(r.stats.instructions[instr_enable], 2u);
        EXPECT_EQ(r.stats.instructions[instr_read_signature], 3u);
        EXPECT_EQ(chip_changes(r.stats), 0u);
        EXPECT_EQ(r.stats.instructions[instr_read_flash] + r.stats.instructions[instr_read_eeprom] +
                      r.stats.instructions[instr_read_lock_fuse],
                  0u);
    }
}

INSTANTIATE_TEST_SUITE_P(built_in, search_on, ::testing::ValuesIn(builtin_adapters()),
                         [](const auto& case_info) {
                             std::string name = case_info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(search, says_what_it_does_and_that_no_built_in_adapter_got_an_answer)
{
    reset_run_state();
    board_reset();
    board_fault_no_chip(true);
    recorder_attach_board(true);
    EXPECT_EQ(run_whole({"-Adapter auto", "-Erase"}), 1);
    const std::string console = recorder_console();
    EXPECT_TRUE(contains(console, "\nAdapter auto: every data and control pin of the port is driven in turn, with each "
                                  "of the 18 built-in pin-outs, until the chip answers Programming Enable\n"))
        << console;
    for (const adapter_definition* adapter : adapter_search_order())
        EXPECT_TRUE(contains(console, "\n" + adapter->name + ": no answer\n")) << adapter->name;
    EXPECT_TRUE(contains(console, "\nError: Chip not found! None of the 18 built-in adapters got an answer\n")) << console;
    EXPECT_FALSE(contains(console, "Programming enable:")) << "no run's enable after the search";
}

TEST(search, names_the_pin_outs_wired_alike)
{
    reset_run_state();
    const board_run stk = run_on(*builtin_adapter("pony-stk200"), {"-Adapter auto"});
    EXPECT_TRUE(contains(stk.console, "\nAdapter: stk200 (the chip answered)\npony-stk200 is wired alike and answers "
                                      "the same: if that is the cable, name it with -Adapter pony-stk200\n"))
        << stk.console;
    const board_run bascom = run_on(*builtin_adapter("bascom"), {"-Adapter auto"});
    EXPECT_TRUE(contains(bascom.console, "\nAdapter: dt006 (the chip answered)\nbascom is wired alike"))
        << bascom.console;
    // A cable of no twin says the line alone.
    const board_run dapa = run_on(*builtin_adapter("dapa"), {"-Adapter auto"});
    EXPECT_TRUE(contains(dapa.console, "\nAdapter: dapa (the chip answered)\n\rProgramming enable:")) << dapa.console;
}

// The alf cable's LEDs are its four control pins (1 error, 14 ready, 16 programming, 17
// verifying; the port inverts 1, 14 and 17): ready lit from the first set-up, programming
// during the erase and the programming, verifying during the verification with a file, all
// but error dark at the end; a stop lights error.
TEST(adapter_leds, show_what_the_run_does)
{
    write_file(temp_path("led-flash.bin"), random_bytes(300, 34));
    auto control_values = [] {
        std::vector<std::string> values;
        for (const std::string& line : recorder_trace_of("W"))
            if (line[1] == 'c' && (values.empty() || values.back() != line.substr(3)))
                values.push_back(line.substr(3));
        return values;
    };
    reset_run_state();
    board_reset();
    board_select_part("ATmega16");
    board_wire_as(*builtin_adapter("alf"));
    recorder_attach_board(true);
    ASSERT_EQ(run_whole({"-Adapter alf", "-Erase", "-Ff " + temp_path("led-flash.bin"), "-Vf"}), 0) << recorder_console();
    //                                      ready  programming  ready  programming  ready  verifying  ready  dark
    EXPECT_EQ(control_values(), (std::vector<std::string>{"09", "0d", "09", "0d", "09", "01", "09", "0b"}));

    reset_run_state();
    board_reset();
    board_select_part("ATmega16");
    board_wire_as(*builtin_adapter("alf"));
    recorder_attach_board(true);
    ASSERT_EQ(run_whole({"-Adapter alf", "-Ff " + temp_path("no-such-file.bin")}), 1);
    //                                      ready  dark   error
    EXPECT_EQ(control_values(), (std::vector<std::string>{"09", "0b", "0a"}));
}

}  // namespace
