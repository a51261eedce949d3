// kestrel-sim with its board wired to a GPIO adapter's lines, seen from outside: the same chip
// as on the parallel-port board for the same job, the trace named by lines, the board file that
// keeps the adapter, a host without the chip a command file names, and wiring that inverts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_state.h"
#include "support/sim_runner.h"
#include "support/text.h"

namespace {

const std::string pi = KESTREL_SOURCE_DIR "/examples/raspberry-pi.adapter";

// The summary's instructions and violations: what the chip was sent, and how.
std::string instructions_of(const std::string& summary)
{
    const size_t at = summary.find("; instructions: ");
    return at == std::string::npos ? "" : summary.substr(at);
}

struct part_case {
    const char* part;
    size_t flash_bytes;    // programmed
    size_t eeprom_bytes;
};

// The job of erase, program, verify and the dumps of both memories, on a board wired as the
// tool's own and on one behind a Raspberry Pi's header: the chip ends the same, it was sent
// the same instructions, and neither run breaks a rule of the protocol.
TEST(sim_gpio, the_header_gives_the_same_chip_as_the_parallel_port_board)
{
    const part_case parts[] = {
        {"ATmega16", 3000, 200}, {"ATmega328P", 5000, 300}, {"ATtiny85", 2000, 100}, {"AT90S8515", 600, 100}};
    for (const part_case& p : parts) {
        SCOPED_TRACE(p.part);
        const std::string flash = temp_path("gpio-sim-flash.bin"), eeprom = temp_path("gpio-sim-eeprom.bin");
        write_file(flash, random_bytes(p.flash_bytes, 71));
        write_file(eeprom, random_bytes(p.eeprom_bytes, 72));
        std::string dumps[2][2];
        sim_result runs[2];
        for (int on_gpio = 0; on_gpio < 2; ++on_gpio) {
            const std::string tag = on_gpio ? "-gpio" : "-port";
            dumps[on_gpio][0] = temp_path("flash" + tag + ".bin");
            dumps[on_gpio][1] = temp_path("eeprom" + tag + ".bin");
            std::vector<std::string> keys = {"-CFG " + shipped_db(), "-Erase", "-Ff " + flash, "-Fe " + eeprom,
                                             "-Vf", "-Ve", "-Saf " + dumps[on_gpio][0], "-Sae " + dumps[on_gpio][1]};
            std::vector<std::string> options = {"--part", p.part};
            if (on_gpio) {
                keys.insert(keys.begin() + 1, "-Adapter " + pi);
                options.insert(options.end(), {"--adapter", pi});
            }
            runs[on_gpio] = run_sim({.keys = keys, .options = options});
            EXPECT_EQ(runs[on_gpio].status, 0) << runs[on_gpio].out << runs[on_gpio].err;
            EXPECT_TRUE(contains(runs[on_gpio].summary, "; protocol violations: none")) << runs[on_gpio].summary;
        }
        EXPECT_TRUE(contains(runs[1].out, "\nGPIO: gpiochip0 [pinctrl-bcm2711], lines RESET 25, SCK 11, MOSI 10, "
                                          "MISO 9\n"))
            << runs[1].out;
        EXPECT_TRUE(contains(runs[1].summary, std::string("kestrel-sim: ") + p.part + " on raspberry-pi, "))
            << runs[1].summary;
        EXPECT_TRUE(contains(runs[1].summary, " line accesses; ")) << runs[1].summary;
        EXPECT_EQ(instructions_of(runs[1].summary), instructions_of(runs[0].summary));
        for (int memory = 0; memory < 2; ++memory)
            EXPECT_EQ(read_file(dumps[1][memory]), read_file(dumps[0][memory])) << memory;
    }
}

// The board file keeps the chip behind the header: a later run finds it there without
// --adapter, and the trace names the header's lines.
TEST(sim_gpio, the_board_file_keeps_the_header_and_the_trace_names_its_lines)
{
    const std::string board = temp_path("pi.board"), flash = temp_path("pi-flash.bin"), trace = temp_path("pi.vcd");
    write_file(flash, random_bytes(1500, 73));
    sim_result programmed = run_sim({.keys = {"-CFG " + shipped_db(), "-Adapter " + pi, "-Fast", "-Erase", "-Ff " + flash},
                                     .options = {"--part", "ATmega16", "--adapter", pi, "--board", board,
                                                 "--trace", trace}});
    ASSERT_EQ(programmed.status, 0) << programmed.out << programmed.err;
    EXPECT_TRUE(contains(programmed.out, "\nFast wire: target clock 1000 kHz, line change 1000 ns, 2 line changes per "
                                         "SCK level\n"))
        << programmed.out;
    EXPECT_TRUE(contains(read_file(board), "\nname raspberry-pi\ngpio pinctrl-bcm2711\nreset 25\nsck 11\nmosi 10\n"
                                           "miso 9\n"));
    const std::string vcd = read_file(trace);
    for (const char* var : {"$var wire 1 r RESET_line25 $end", "$var wire 1 c SCK_line11 $end",
                            "$var wire 1 o MOSI_line10 $end", "$var wire 1 i MISO_line9 $end"})
        EXPECT_TRUE(contains(vcd, var)) << var << "\n" << vcd.substr(0, 400);
    // RESET low for programming, high again at the end.
    EXPECT_TRUE(contains(vcd, "\n0r\n"));
    const size_t last_reset = vcd.rfind("r\n");
    ASSERT_NE(last_reset, std::string::npos);
    EXPECT_EQ(vcd.substr(last_reset - 2, 4), "\n1r\n");

    sim_result verified = run_sim({.keys = {"-CFG " + shipped_db(), "-Adapter " + pi, "-Vfo " + flash},
                                   .options = {"--board", board}});
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
    EXPECT_TRUE(contains(verified.out, "   1500 bytes OK!")) << verified.out;
}

// The host has the chip the board's adapter names, and no other: a command file for a Pi 5's
// header, or for the parallel port, finds nothing to program, and the chip stays as it was.
TEST(sim_gpio, a_command_file_for_other_lines_finds_no_chip_and_changes_nothing)
{
    const std::string pi5 = temp_path("pi5.adapter");
    write_file(pi5, "gpio pinctrl-rp1\nreset 25\nsck 11\nmosi 10\nmiso 9\n");
    sim_result other_chip = run_sim({.keys = {"-CFG " + shipped_db(), "-Adapter " + pi5, "-Erase"},
                                     .options = {"--adapter", pi}});
    EXPECT_EQ(other_chip.status, 1);
    EXPECT_TRUE(contains(other_chip.out, "\nError: no GPIO chip pinctrl-rp1: no chip has this label; the GPIO chips "
                                         "here: gpiochip0 [pinctrl-bcm2711] (58 lines)\n"))
        << other_chip.out;
    EXPECT_TRUE(contains(other_chip.summary, " 0 line accesses; instructions: none;")) << other_chip.summary;

    sim_result port = run_sim({.keys = {"-CFG " + shipped_db(), "-Erase"}, .options = {"--adapter", pi}});
    EXPECT_EQ(port.status, 1);
    EXPECT_TRUE(contains(port.out, "\nError: Chip not found!\n")) << port.out;
    EXPECT_TRUE(contains(port.summary, "; instructions: none;")) << port.summary;

    // And a board on the parallel port gives the host no GPIO chip at all.
    sim_result no_gpio = run_sim({.keys = {"-CFG " + shipped_db(), "-Adapter " + pi}});
    EXPECT_EQ(no_gpio.status, 1);
    EXPECT_TRUE(contains(no_gpio.out, "\nError: no GPIO chip pinctrl-bcm2711: no chip has this label; there is no GPIO "
                                      "chip in /dev\n"))
        << no_gpio.out;
}

// An inverting level shifter on RESET and MISO: the definition's '~' makes the tool drive and
// read through it, and one without it does not reach the chip.
TEST(sim_gpio, lines_the_wiring_inverts_are_driven_through_the_inversion)
{
    const std::string inverting = temp_path("inverting.adapter");
    write_file(inverting, "gpio gpiochip0\nreset ~25\nsck 11\nmosi 10\nmiso ~9\nbuffer ~24\n");
    sim_result through = run_sim({.keys = {"-CFG " + shipped_db(), "-Adapter " + inverting},
                                  .options = {"--part", "ATtiny85", "--adapter", inverting}});
    EXPECT_EQ(through.status, 0) << through.out << through.err;
    EXPECT_TRUE(contains(through.out, "lines RESET ~25, SCK 11, MOSI 10, MISO ~9, buffer ~24\n")) << through.out;
    EXPECT_TRUE(contains(through.out, " 1e 93 0b ATtiny85 ")) << through.out;
    EXPECT_TRUE(contains(through.summary, "; protocol violations: none")) << through.summary;

    const std::string straight = temp_path("straight.adapter");
    write_file(straight, "gpio gpiochip0\nreset 25\nsck 11\nmosi 10\nmiso 9\nbuffer ~24\n");
    sim_result missed = run_sim({.keys = {"-CFG " + shipped_db(), "-Adapter " + straight},
                                 .options = {"--part", "ATtiny85", "--adapter", inverting}});
    EXPECT_EQ(missed.status, 1);
    EXPECT_TRUE(contains(missed.out, "\nError: Chip not found!\n")) << missed.out;
}

// The command line's -c takes a GPIO adapter as the command file's -Adapter does; -P, which
// names a parallel port, has nothing to choose for it and is refused before anything is touched.
TEST(sim_gpio, the_command_line_takes_a_gpio_adapter_with_c)
{
    const std::string hex = KESTREL_SOURCE_DIR "/examples/firmware.hex";
    sim_result written = run_sim({.options = {"--part", "ATmega328P", "--adapter", pi, "-c", pi, "-v", "-p", "m328p",
                                              "-U", "flash:w:" + hex, "-U", "lfuse:r:-:h"}});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, "0x62\n");
    EXPECT_TRUE(contains(written.err, "kestrel-sim: GPIO chip gpiochip0 [pinctrl-bcm2711], lines RESET 25, SCK 11, "
                                      "MOSI 10, MISO 9\n"))
        << written.err;
    EXPECT_TRUE(contains(written.err, "kestrel-sim: fast wire: target clock 1000 kHz, line change 1000 ns, 2 line "
                                      "changes per SCK level\n"))
        << written.err;
    EXPECT_TRUE(contains(written.err, "ATmega328P: flash 336 bytes written and verified, lfuse 0x62 read")) << written.err;

    sim_result port = run_sim({.options = {"--adapter", pi, "-c", pi, "-P", "/dev/parport0", "-U", "lfuse:r:-:h"}});
    EXPECT_EQ(port.status, 1);
    EXPECT_TRUE(contains(port.err, "kestrel-sim: error: -P /dev/parport0: the adapter raspberry-pi is on the GPIO chip "
                                   "pinctrl-bcm2711, not on a parallel port: leave -P out\n"))
        << port.err;
    EXPECT_TRUE(contains(port.summary, " 0 line accesses;")) << port.summary;
}

}  // namespace
