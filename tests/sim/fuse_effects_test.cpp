// Fuses on the simulated chip: the factory values a new chip reads, and the fuse writes that
// cut it off from serial programming from its next reset until the board supplies what it
// needs, as on real hardware.
#include <gtest/gtest.h>

#include <string>

#include "platform/sim/board.h"
#include "support/board_wire.h"

namespace {

uint8_t answer(uint8_t b1, uint8_t b2 = 0x00)
{
    return wire_instruction(b1, b2, 0x00, 0x00)[3];
}

void write_fuse(uint8_t b2, uint8_t data)
{
    wire_instruction(0xAC, b2, 0x00, data);
    wire_wait_ms(100);
}

// RESET high and low again: the chip leaves serial programming (its new fuses take effect) and
// is asked to enter it again.
bool enable_after_reset()
{
    wire_release();
    return wire_enable();
}

TEST(factory_fuses, a_new_chip_reads_its_datasheets_values)
{
    struct factory {
        const char* part;
        uint8_t low, high, extended, lock;
        bool has_extended;
    };
    const factory parts[] = {
        {"ATmega8", 0xE1, 0xD9, 0, 0xFF, false},     {"ATmega16", 0xE1, 0x99, 0, 0xFF, false},
        {"ATmega32", 0xE1, 0x99, 0, 0xFF, false},    {"ATmega328P", 0x62, 0xD9, 0xFF, 0xFF, true},
        {"ATmega644P", 0x62, 0x99, 0xFF, 0xFF, true}, {"ATmega1284P", 0x62, 0x99, 0xFF, 0xFF, true},
        {"ATmega2560", 0x62, 0x99, 0xFF, 0xFF, true}, {"ATtiny13", 0x6A, 0xFF, 0, 0xFF, false},
        {"ATtiny45", 0x62, 0xDF, 0xFF, 0xFF, true},   {"ATtiny85", 0x62, 0xDF, 0xFF, 0xFF, true},
        {"ATtiny2313", 0x64, 0xDF, 0xFF, 0xFF, true},  {"ATmega128", 0xE1, 0x99, 0xFD, 0xFF, true},
        {"ATmega168", 0x62, 0xDF, 0xF9, 0xFF, true},   {"ATtiny84", 0x62, 0xDF, 0xFF, 0xFF, true},
        {"ATmega162", 0x62, 0x99, 0xFF, 0xFF, true},   {"AT90CAN128", 0x62, 0x99, 0xFF, 0xFF, true},
        {"ATmega328PB", 0x62, 0xD9, 0xF7, 0xFF, true}, {"ATmega88PB", 0x62, 0xDF, 0xF9, 0xFF, true},
        {"ATmega324PB", 0x62, 0x99, 0xF7, 0xFF, true},
        // A part the board does not model starts with every bit unprogrammed.
        {"ATmega64", 0xFF, 0xFF, 0, 0xFF, false},
    };
    for (const factory& f : parts) {
        SCOPED_TRACE(f.part);
        wire_reset(f.part);
        ASSERT_TRUE(wire_enable());
        EXPECT_EQ(answer(0x50), f.low);
        EXPECT_EQ(answer(0x58, 0x08), f.high);
        if (f.has_extended) {
            EXPECT_EQ(answer(0x50, 0x08), f.extended);
        }
        EXPECT_EQ(answer(0x58), f.lock);
        // The chip erase leaves the fuses alone.
        write_fuse(0x80, 0x00);
        EXPECT_EQ(answer(0x50), f.low);
    }
}

TEST(fuse_effects, a_write_that_cuts_the_chip_off_takes_effect_at_its_next_reset)
{
    struct cutoff {
        const char* part;
        uint8_t write_b2, data;   // the fuse write
        const char* reason;       // nullptr: the chip still answers
        bool crystal, external_clock;   // the board options that bring it back (neither: only
                                        // the high-voltage rescue)
    };
    const cutoff cases[] = {
        {"ATmega328P", 0xA0, 0x00, "CKSEL selects an external clock; give --external-clock", false, true},
        {"ATmega328P", 0xA0, 0xFF, "CKSEL selects a crystal; give --crystal or --external-clock", true, true},
        {"ATmega328P", 0xA0, 0xF7, "CKSEL selects a crystal; give --crystal or --external-clock", true, true},
        {"ATmega328P", 0xA0, 0x61, "CKSEL selects a reserved clock source; give --hv-rescue", false, false},
        {"ATmega328P", 0xA8, 0x59, "RSTDISBL is programmed, RESET is an I/O pin; give --hv-rescue", false, false},
        {"ATmega328P", 0xA8, 0x99, "DWEN is programmed, RESET is the debugWIRE line; give --hv-rescue", false, false},
        {"ATmega8", 0xA0, 0xE5, "CKSEL selects an external RC oscillator; give --external-clock", false, true},
        {"ATmega16", 0xA0, 0xE0, "CKSEL selects an external clock; give --external-clock", false, true},
        {"ATtiny13", 0xA0, 0x68, "CKSEL selects an external clock; give --external-clock", false, true},
        {"ATtiny13", 0xA8, 0xFE, "RSTDISBL is programmed, RESET is an I/O pin; give --hv-rescue", false, false},
        {"ATtiny85", 0xA8, 0x9F, "DWEN is programmed, RESET is the debugWIRE line; give --hv-rescue", false, false},
        {"ATtiny2313", 0xA8, 0x5F, "DWEN is programmed, RESET is the debugWIRE line; give --hv-rescue", false, false},
        {"ATtiny2313", 0xA0, 0x6E, "CKSEL selects a crystal; give --crystal or --external-clock", true, true},
        // Parts the board models from the same fuse table as the tool's decoder.
        {"ATmega168", 0xA8, 0x5F, "RSTDISBL is programmed, RESET is an I/O pin; give --hv-rescue", false, false},
        {"ATtiny861", 0xA0, 0x64, "CKSEL selects a crystal; give --crystal or --external-clock", true, true},
        {"ATmega128", 0xA0, 0xE5, "CKSEL selects an external RC oscillator; give --external-clock", false, true},
        // Settings that keep an internal oscillator, or fuses without such a meaning.
        {"ATmega328P", 0xA0, 0xE2, nullptr, false, false},
        {"ATtiny85", 0xA0, 0xE1, nullptr, false, false},    // the PLL
        {"ATmega16", 0xA8, 0x19, nullptr, false, false},    // OCDEN
        {"ATmega64", 0xA0, 0x00, nullptr, false, false},    // not modelled
    };
    for (const cutoff& c : cases) {
        SCOPED_TRACE(testing::Message() << c.part << " ac " << std::hex << int(c.write_b2) << " "
                                        << int(c.data));
        wire_reset(c.part);
        ASSERT_TRUE(wire_enable());
        write_fuse(c.write_b2, c.data);
        // In the same session the write reads back, and the chip warns of what is coming.
        const uint8_t read_b2 = c.write_b2 == 0xA8 ? 0x08 : 0x00;
        const uint8_t read_b1 = c.write_b2 == 0xA8 ? 0x58 : 0x50;
        EXPECT_EQ(answer(read_b1, read_b2), c.data);
        EXPECT_EQ(board_chip_cutoff() ? std::string(board_chip_cutoff()) : "", c.reason ? c.reason : "");
        EXPECT_EQ(board_chip_refusal(), nullptr);

        if (c.reason == nullptr) {
            EXPECT_TRUE(enable_after_reset());
            continue;
        }
        EXPECT_FALSE(enable_after_reset()) << "no answer from the next reset on";
        ASSERT_NE(board_chip_refusal(), nullptr);
        EXPECT_EQ(std::string(board_chip_refusal()), c.reason);
        EXPECT_EQ(board_statistics().instructions[instr_enable], 1u) << "the silent chip took nothing";

        // Each clock source of the board brings the chip back when its fuses can run on it.
        for (const bool crystal : {true, false}) {
            board_set_clock_sources(crystal, !crystal);
            const bool revives = crystal ? c.crystal : c.external_clock;
            EXPECT_EQ(enable_after_reset(), revives) << (crystal ? "--crystal" : "--external-clock");
            if (revives) {
                EXPECT_EQ(answer(read_b1, read_b2), c.data);
            }
        }
        board_set_clock_sources(false, false);
        // A high-voltage programmer writes the factory fuses back; the memories stay.
        board_flash()[7] = 0x12;
        board_restore_factory_fuses();
        EXPECT_TRUE(enable_after_reset());
        EXPECT_EQ(wire_read_flash(7), 0x12);
        EXPECT_EQ(board_chip_cutoff(), nullptr);
    }
}

TEST(fuse_effects, spien_cannot_be_changed_over_the_serial_interface)
{
    wire_reset("ATmega328P");
    ASSERT_TRUE(wire_enable());
    write_fuse(0xA8, 0xFF);
    EXPECT_EQ(answer(0x58, 0x08), 0xDF) << "SPIEN (bit 5) stays programmed";
    EXPECT_TRUE(enable_after_reset());

    wire_reset("ATtiny13");   // SPIEN is bit 7 of its low fuse
    ASSERT_TRUE(wire_enable());
    write_fuse(0xA0, 0xFF);
    EXPECT_EQ(answer(0x50), 0x7F);
    // One unprogrammed by other means (a board file edited by hand) shuts serial programming.
    board_lock_fuse()[reg_fuse] = 0xFF;
    EXPECT_FALSE(enable_after_reset());
    EXPECT_EQ(std::string(board_chip_refusal()), "SPIEN is unprogrammed, serial programming is disabled; give --hv-rescue");
}

TEST(extended_address, a_reset_clears_it)
{
    wire_reset("ATmega2560");
    board_flash()[0x20003] = 0x77;
    ASSERT_TRUE(wire_enable());
    wire_instruction(0x4D, 0x00, 0x01, 0x00);
    EXPECT_EQ(wire_read_flash(0x0003), 0x77);
    ASSERT_TRUE(enable_after_reset());
    EXPECT_EQ(wire_read_flash(0x0003), 0xFF) << "the lower half again";
}

}  // namespace
