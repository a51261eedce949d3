// The fuse calculator: the decoding it prints for a part's factory bytes and for given values,
// what writing a value would do, and the one-line faults of words it cannot take.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "fuses/fuse_calculator.h"

namespace {

fuse_calculation calculate(const std::vector<std::string_view>& words) { return calculate_fuses("kestrel", words); }

TEST(fuse_calculator, decodes_the_factory_bytes_when_no_value_is_given)
{
    const fuse_calculation r = calculate({"m328p"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.out,
              "ATmega328P (factory values)\n"
              "lfuse 0x62: CKDIV8 programmed (clock divided by 8), CKOUT unprogrammed, SUT 10, CKSEL 0010: calibrated "
              "internal RC oscillator, 8 MHz\n"
              "  start-up: 6 CK from power-down, a further 14 CK + 65 ms from reset\n"
              "hfuse 0xD9: RSTDISBL unprogrammed, DWEN unprogrammed, SPIEN programmed (serial programming enabled), "
              "WDTON unprogrammed, EESAVE unprogrammed, BOOTSZ 00: 2048-word boot section from 0x3800 (byte 0x7000), "
              "BOOTRST unprogrammed\n"
              "efuse 0xFF: BODLEVEL 111: brown-out detection off\n"
              "lock 0xFF: BLB1 11: no lock on SPM and LPM in the boot section (mode 1), BLB0 11: no lock on SPM and "
              "LPM in the application section (mode 1), LB 11: no memory lock (mode 1)\n");
}

TEST(fuse_calculator, decodes_given_values_in_byte_order_with_what_writing_them_does)
{
    // Names and values in any case, with or without 0x; the bytes come in the part's order.
    fuse_calculation r = calculate({"ATTINY13A", "HFUSE=fe", "lfuse=0x6A"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "ATtiny13A\n"
              "lfuse 0x6A: SPIEN programmed (serial programming enabled), EESAVE unprogrammed, WDTON unprogrammed, "
              "CKDIV8 programmed (clock divided by 8), SUT 10, CKSEL 10: calibrated internal RC oscillator, 9.6 MHz\n"
              "  start-up: 6 CK from power-down, a further 14 CK + 64 ms from reset\n"
              "  Warning: CKDIV8 programmed (clock divided by 8): from its next reset the chip runs at an eighth of "
              "its clock, and serial programming needs SCK below a quarter of that\n"
              "hfuse 0xFE: SELFPRGEN unprogrammed, DWEN unprogrammed, BODLEVEL 11: brown-out detection off, RSTDISBL "
              "programmed (RESET is an I/O pin)\n"
              "  Lock-out: RSTDISBL programmed (RESET is an I/O pin): from its next reset no serial programmer reaches "
              "the chip; only a high-voltage programmer brings it back\n");

    r = calculate({"m8", "lfuse=EF"});
    EXPECT_EQ(r.out,
              "ATmega8\n"
              "lfuse 0xEF: BODLEVEL 1: brown-out level 2.7 V, BODEN unprogrammed, SUT 10, CKSEL 1111: crystal or "
              "ceramic resonator, 3.0-8.0 MHz (up to 16 MHz with CKOPT programmed)\n"
              "  start-up: 16K CK from power-down, a further 4.1 ms from reset\n"
              "  Warning: CKSEL 1111 (crystal or ceramic resonator, 3.0-8.0 MHz (up to 16 MHz with CKOPT "
              "programmed)): from its next reset the chip runs only with a crystal or resonator across XTAL1 and "
              "XTAL2\n");
}

TEST(fuse_calculator, the_start_up_time_stands_under_the_byte_that_selects_it)
{
    struct startup_case {
        std::vector<std::string_view> words;
        const char* line;   // the line under the low fuse
    };
    const startup_case cases[] = {
        // The reset's delay of 0 ms goes unsaid; where the datasheet counts only milliseconds
        // after reset, so does the line; a reserved pair says so.
        {{"m328p", "lfuse=c2"}, "  start-up: 6 CK from power-down, a further 14 CK from reset\n"},
        {{"m8", "lfuse=c1"}, "  start-up: 6 CK from power-down, nothing further from reset\n"},
        {{"t85", "lfuse=c6"}, "  start-up: 1K CK from power-down, a further 4 ms from reset\n"},
        {{"m328p", "lfuse=f2"}, "  start-up: reserved by the datasheet\n"},
        {{"m328pb", "lfuse=ff"}, "  start-up: 16K CK from power-down, a further 19 CK + 65 ms from reset\n"},
    };
    for (const startup_case& c : cases) {
        SCOPED_TRACE(std::string(c.words[0]) + " " + std::string(c.words[1]));
        const std::string out = calculate(c.words).out;
        const size_t line = out.find('\n', out.find("lfuse 0x")) + 1;
        EXPECT_EQ(out.substr(line, out.find('\n', line) + 1 - line), c.line) << out;
    }
    // A byte without CKSEL has none; nor has a part with one fuse byte whose facts are unknown.
    EXPECT_EQ(calculate({"m328p", "hfuse=d9"}).out.find("start-up"), std::string::npos);
}

TEST(fuse_calculator, a_part_without_facts_gets_its_bytes_in_hex)
{
    EXPECT_EQ(calculate({"m103", "fuse=df"}).out,
              "ATmega103\nfuse 0xDF\nThe meaning of the fuse and lock bits is not known for the ATmega103.\n");
    const fuse_calculation r = calculate({"m103"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "ATmega103\nThe meaning of the fuse and lock bits is not known for the ATmega103.\n");
}

TEST(fuse_calculator, words_it_cannot_take_are_one_line_and_status_1)
{
    struct fault_case {
        std::vector<std::string_view> words;
        const char* error;
    };
    const fault_case cases[] = {
        {{}, "kestrel: --fuses needs a part, as in --fuses m328p lfuse=e2\n"},
        {{"m329q"}, "kestrel: no AVR part is called \"m329q\"; give its name (ATmega328P) or its short id (m328p)\n"},
        {{"m328p", "lfuse"}, "kestrel: \"lfuse\" is no NAME=VALUE (NAME one of lfuse, hfuse, efuse, fuse, lock)\n"},
        {{"m328p", "xfuse=1"},
         "kestrel: \"xfuse=1\": xfuse is no fuse or lock byte (lfuse, hfuse, efuse, fuse, lock)\n"},
        {{"m8", "efuse=ff"}, "kestrel: the ATmega8 has no efuse (its bytes: lfuse, hfuse, lock)\n"},
        {{"m328p", "fuse=ff"}, "kestrel: the ATmega328P has no fuse (its bytes: lfuse, hfuse, efuse, lock)\n"},
        {{"m328p", "lfuse=100"}, "kestrel: \"lfuse=100\": \"100\" is no byte (one or two hex digits, as e2 or 0xE2)\n"},
        {{"m328p", "lfuse="}, "kestrel: \"lfuse=\": \"\" is no byte (one or two hex digits, as e2 or 0xE2)\n"},
        {{"m328p", "lfuse=e2h"}, "kestrel: \"lfuse=e2h\": \"e2h\" is no byte (one or two hex digits, as e2 or 0xE2)\n"},
        {{"m328p", "lfuse=e2", "LFUSE=62"}, "kestrel: lfuse is given twice\n"},
    };
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.error);
        const fuse_calculation r = calculate(c.words);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.error, c.error);
    }
}

}  // namespace
