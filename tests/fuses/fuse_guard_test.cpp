// The guard of a fuse write: which byte a command file's write reaches on each part, what the
// chip then holds, and when the write stops, goes through with its warnings, or is forced.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fuses/fuse_decode.h"
#include "fuses/fuse_guard.h"
#include "fuses/fuse_writes.h"

namespace {

const fuse_part& part(const char* name) { return *find_fuse_part(name); }

TEST(fuse_writes, a_write_reaches_the_byte_whose_instruction_its_command_matches)
{
    struct write_case {
        const char* part;
        uint8_t command, data;
        std::optional<fuse_kind> kind;   // nothing: no write instruction of the part takes it
        uint8_t value;
    };
    const write_case cases[] = {
        {"ATmega328P", 0xA0, 0xE2, fuse_kind::lfuse, 0xE2},
        {"ATmega328P", 0xA8, 0x00, fuse_kind::hfuse, 0x00},
        // The bits a write does not reach read 1: three bits of the extended fuse, the lock
        // byte's top two, which its instruction fixes at 1.
        {"ATmega328P", 0xA4, 0x05, fuse_kind::efuse, 0xFD},
        {"ATmega328P", 0xE0, 0x00, fuse_kind::lock, 0xC0},
        {"ATmega328P", 0xF9, 0xFC, fuse_kind::lock, 0xFC},   // 111xxxxx: any of e0 to ff
        {"ATmega8", 0xA4, 0x00, std::nullopt, 0},            // no extended fuse
        {"ATmega328P", 0x58, 0x00, std::nullopt, 0},
        // The ATtiny26 carries its lock bits in the command byte: the data byte changes
        // nothing there.
        {"ATtiny26", 0xFD, 0x00, fuse_kind::lock, 0xFD},
        {"ATtiny26", 0xE0, 0x00, std::nullopt, 0},           // 111111ii: fc to ff only
        // Its successors, the ATtiny261/461/861, carry them in the data byte as the megas do
        // (ac e0 00 data); their six unused bits read 1.
        {"ATtiny261", 0xE0, 0xFE, fuse_kind::lock, 0xFE},
        {"ATtiny861", 0xE0, 0x00, fuse_kind::lock, 0xFC},
        {"ATtiny461", 0xFD, 0xFF, fuse_kind::lock, 0xFF},    // 111xxxxx: any of e0 to ff
        {"ATmega103", 0xB4, 0xFF, fuse_kind::fuse, 0xF4},   // 1011i1ii
        {"AT90S8515", 0xF9, 0xFF, fuse_kind::lock, 0xF9},
    };
    for (const write_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.part << " ac " << std::hex << int(c.command) << " 00 " << int(c.data));
        const std::optional<fuse_write> write = fuse_write_of(part(c.part), c.command, c.data);
        ASSERT_EQ(write.has_value(), c.kind.has_value());
        if (!write)
            continue;
        EXPECT_EQ(fuse_kind_name(write->kind), std::string(fuse_kind_name(*c.kind)));
        EXPECT_EQ(write->value, c.value);
    }
}

// The instruction the command line sends for a value: the datasheet's fixed bits, the value
// in the data bits, and in the data byte's unused bits the value's own (1 in a value read
// from the chip), never the 0 that programs an unused bit.
TEST(fuse_writes, the_instruction_of_a_value_carries_it_where_the_datasheet_puts_it)
{
    struct instruction_case {
        const char* part;
        fuse_kind kind;
        uint8_t value;
        uint8_t bytes[4];
    };
    const instruction_case cases[] = {
        {"ATmega328P", fuse_kind::lfuse, 0x62, {0xAC, 0xA0, 0x00, 0x62}},
        {"ATmega328P", fuse_kind::efuse, 0xFD, {0xAC, 0xA4, 0x00, 0xFD}},   // xxxxxiii
        {"ATmega328P", fuse_kind::lock, 0x3C, {0xAC, 0xE0, 0x00, 0xFC}},    // 11iiiiii
        {"ATtiny84", fuse_kind::lock, 0xFE, {0xAC, 0xE0, 0x00, 0xFE}},      // xxxxxxii
        {"ATtiny861", fuse_kind::lock, 0xFE, {0xAC, 0xE0, 0x00, 0xFE}},     // ac e0 00 data
        {"ATtiny261", fuse_kind::lock, 0x00, {0xAC, 0xE0, 0x00, 0xFC}},     // 111111ii
        {"ATtiny26", fuse_kind::lock, 0xFE, {0xAC, 0xFE, 0x00, 0x00}},      // in the command byte
    };
    for (const instruction_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.part << " " << fuse_kind_name(c.kind));
        const fuse_part& p = part(c.part);
        const fuse_access* access = nullptr;
        for (unsigned i = 0; i < p.access_count; ++i)
            if (p.access[i].kind == c.kind)
                access = &p.access[i];
        ASSERT_NE(access, nullptr);
        uint8_t bytes[4];
        fuse_write_instruction(*access, c.value, bytes);
        for (unsigned i = 0; i < 4; ++i)
            EXPECT_EQ(int(bytes[i]), int(c.bytes[i])) << "byte " << i + 1;
    }
}

TEST(fuse_guard, a_lock_out_stops_unless_forced_and_is_named_with_its_way_back)
{
    const fuse_guard stop = guard_fuse_write(part("ATmega328P"), fuse_kind::hfuse, 0x19, false);
    EXPECT_TRUE(stop.stop);
    EXPECT_EQ(stop.reason, "hfuse 0x19 would take the ATmega328P out of reach of this programmer: RSTDISBL "
                           "programmed (RESET is an I/O pin): from its next reset no serial programmer reaches "
                           "the chip; only a high-voltage programmer brings it back. DWEN programmed (RESET is "
                           "the debugWIRE line): from its next reset no serial programmer reaches the chip; "
                           "debugWIRE brings it back (a debugger turns DWEN off again), as does a high-voltage "
                           "programmer");
    EXPECT_TRUE(stop.lines.empty()) << "a stop prints only its message";

    const fuse_guard forced = guard_fuse_write(part("ATmega328P"), fuse_kind::hfuse, 0x19, true);
    EXPECT_FALSE(forced.stop);
    EXPECT_TRUE(forced.reason.empty());
    ASSERT_EQ(forced.lines.size(), 2u);
    EXPECT_STREQ(forced.lines[0].label, "Warning");
    EXPECT_EQ(forced.lines[0].text.rfind("hfuse 0x19: RSTDISBL programmed (RESET is an I/O pin): ", 0), 0u);
    EXPECT_EQ(forced.lines[1].text.rfind("hfuse 0x19: DWEN programmed", 0), 0u);

    const fuse_guard reserved = guard_fuse_write(part("ATtiny2313"), fuse_kind::lfuse, 0x61, false);
    EXPECT_TRUE(reserved.stop);
    EXPECT_EQ(reserved.reason, "lfuse 0x61 would take the ATtiny2313 out of reach of this programmer: CKSEL "
                               "0001 selects a clock source the datasheet reserves: from its next reset the "
                               "chip's clock is undefined; a high-voltage programmer brings it back");
}

TEST(fuse_guard, clocks_the_board_may_lack_warn_and_a_kept_bit_is_a_note)
{
    struct line_case {
        const char* part;
        fuse_kind kind;
        uint8_t value;
        const char* label;   // of the one line; nullptr: no line
        const char* text;
    };
    const line_case cases[] = {
        {"ATmega64", fuse_kind::lfuse, 0x00, "Warning",
         "lfuse 0x00: CKSEL 0000 (external clock): from its next reset the chip runs only with a clock on XTAL1"},
        {"ATmega16", fuse_kind::lfuse, 0xEF, "Warning",
         "lfuse 0xEF: CKSEL 1111 (crystal or ceramic resonator, 3.0-8.0 MHz (up to 16 MHz with CKOPT "
         "programmed)): from its next reset the chip runs only with a crystal or resonator across XTAL1 and XTAL2"},
        {"ATtiny85", fuse_kind::lfuse, 0x62, "Warning",
         "lfuse 0x62: CKDIV8 programmed (clock divided by 8): from its next reset the chip runs at an eighth of "
         "its clock, and serial programming needs SCK below a quarter of that"},
        {"ATmega328P", fuse_kind::hfuse, 0xF9, "Note",
         "hfuse 0xF9: SPIEN unprogrammed: a serial programming write cannot change SPIEN on the ATmega328P; the "
         "chip keeps it programmed"},
        // What harms nothing says nothing: the chip's own oscillator, the high fuse 0x00 of a
        // part without RSTDISBL and DWEN, a lock byte, a part the table does not describe.
        {"ATmega328P", fuse_kind::lfuse, 0xE2, nullptr, nullptr},
        {"ATmega64", fuse_kind::hfuse, 0x00, nullptr, nullptr},
        {"ATmega328P", fuse_kind::lock, 0xC0, nullptr, nullptr},
        {"ATmega16U4", fuse_kind::hfuse, 0x00, nullptr, nullptr},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.part << " " << fuse_kind_name(c.kind) << " " << std::hex << int(c.value));
        for (bool forced : {false, true}) {
            const fuse_guard guard = guard_fuse_write(part(c.part), c.kind, c.value, forced);
            EXPECT_FALSE(guard.stop);
            if (!c.label) {
                EXPECT_TRUE(guard.lines.empty()) << guard.lines[0].text;
                continue;
            }
            ASSERT_EQ(guard.lines.size(), 1u);
            EXPECT_STREQ(guard.lines[0].label, c.label);
            EXPECT_EQ(guard.lines[0].text, c.text);
        }
    }
}

TEST(fuse_guard, the_chip_of_another_part_is_judged_too_and_says_each_line_once)
{
    const uint8_t atmega328p[3] = {0x1E, 0x95, 0x0F};
    const uint8_t atmega48[3] = {0x1E, 0x92, 0x05};
    const uint8_t unknown[3] = {0x1E, 0x99, 0x99};
    const uint8_t atmega103[3] = {0x1E, 0x97, 0x01};
    // A run that goes on as another part, or as a record of no part, judges the chip's part too;
    // a part of the chip's own facts (its A and P kin share them), or a chip of none, adds nothing.
    EXPECT_EQ(other_judged_part(&part("ATmega16"), atmega328p), &part("ATmega328P"));
    EXPECT_EQ(other_judged_part(nullptr, atmega328p), &part("ATmega328P"));
    EXPECT_EQ(other_judged_part(&part("ATmega328P"), atmega328p), nullptr);
    EXPECT_EQ(other_judged_part(&part("ATmega48A"), atmega48), nullptr);
    EXPECT_EQ(other_judged_part(&part("ATmega16"), unknown), nullptr);
    EXPECT_EQ(other_judged_part(&part("ATmega16"), atmega103), nullptr)
        << "the ATmega103's fuses are not described";

    // The ATmega16's JTAGEN is the ATmega328P's DWEN: the second judgement stops.
    const fuse_guard as_taken = guard_fuse_write(part("ATmega16"), fuse_kind::hfuse, 0x99, false);
    const fuse_guard as_chip = guard_fuse_write(part("ATmega328P"), fuse_kind::hfuse, 0x99, false);
    ASSERT_FALSE(as_taken.stop);
    const fuse_guard joined = joined_guard(as_taken, as_chip);
    EXPECT_TRUE(joined.stop);
    EXPECT_EQ(joined.reason, as_chip.reason);
    EXPECT_TRUE(joined.lines.empty());

    // Going on, a warning both judgements give is said once, one of either alone is kept.
    const fuse_guard clock16 = guard_fuse_write(part("ATmega16"), fuse_kind::lfuse, 0x60, false);
    const fuse_guard clock328 = guard_fuse_write(part("ATmega328P"), fuse_kind::lfuse, 0x60, false);
    const fuse_guard both = joined_guard(clock16, clock328);
    EXPECT_FALSE(both.stop);
    std::vector<std::string> texts;
    for (const fuse_guard_line& line : both.lines)
        texts.push_back(line.text);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "lfuse 0x60: CKSEL 0000 (external clock): from its next reset the chip runs only with a "
                         "clock on XTAL1",
                         "lfuse 0x60: CKDIV8 programmed (clock divided by 8): from its next reset the chip runs at "
                         "an eighth of its clock, and serial programming needs SCK below a quarter of that"}));
}

}  // namespace
