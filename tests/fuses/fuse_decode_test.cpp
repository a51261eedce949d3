// The fuse decoder against the datasheets: the factory bytes of each family, worked examples of
// each field kind, start-up times, the boot section on each flash size, and the parts and bytes
// the table does not describe.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "fuses/fuse_decode.h"

namespace {

const fuse_part& part(const char* name)
{
    const fuse_part* found = find_fuse_part(name);
    if (!found)
        throw std::runtime_error(std::string("no part ") + name);
    return *found;
}

std::string line(const char* name, fuse_kind kind, uint8_t value) { return fuse_byte_line(part(name), kind, value); }

// The meaning of one field of a decoded byte, "?" when the byte has no such field.
std::string meaning(const char* name, fuse_kind kind, uint8_t value, const char* field)
{
    for (const decoded_field& d : decode_fuse_byte(part(name), kind, value))
        if (std::strcmp(d.field->name, field) == 0)
            return d.meaning;
    return "?";
}

constexpr int none = -1;

TEST(fuse_facts, new_chips_leave_the_factory_with_their_datasheets_bytes)
{
    struct factory {
        const char* part;
        int lfuse, hfuse, efuse;
    };
    const factory parts[] = {
        {"ATmega8", 0xE1, 0xD9, none},      {"ATmega8A", 0xE1, 0xD9, none},
        {"ATmega16", 0xE1, 0x99, none},     {"ATmega32A", 0xE1, 0x99, none},
        {"ATmega64", 0xE1, 0x99, 0xFD},     {"ATmega128A", 0xE1, 0x99, 0xFD},
        {"ATmega8515", 0xE1, 0xD9, none},   {"ATmega8535", 0xE1, 0xD9, none},
        {"ATmega48PA", 0x62, 0xDF, 0xFF},   {"ATmega88", 0x62, 0xDF, 0xF9},
        {"ATmega168P", 0x62, 0xDF, 0xF9},   {"ATmega328P", 0x62, 0xD9, 0xFF},
        {"ATmega164PA", 0x62, 0x99, 0xFF},  {"ATmega324A", 0x62, 0x99, 0xFF},
        {"ATmega644", 0x62, 0x99, 0xFF},    {"ATmega1284P", 0x62, 0x99, 0xFF},
        {"ATmega640", 0x62, 0x99, 0xFF},    {"ATmega2561", 0x62, 0x99, 0xFF},
        {"ATmega162", 0x62, 0x99, 0xFF},    {"AT90CAN128", 0x62, 0x99, 0xFF},
        {"AT90USB1286", 0x5E, 0x99, 0xF7},  {"AT90USB1287", 0x5E, 0x99, 0xF7},
        {"ATtiny13A", 0x6A, 0xFF, none},    {"ATtiny44A", 0x62, 0xDF, 0xFF},
        {"ATtiny85", 0x62, 0xDF, 0xFF},     {"ATtiny461", 0x62, 0xDF, 0xFF},
        {"ATtiny2313A", 0x64, 0xDF, 0xFF},  {"ATtiny4313", 0x64, 0xDF, 0xFF},
        {"ATmega48PB", 0x62, 0xDF, 0xFF},   {"ATmega88PB", 0x62, 0xDF, 0xF9},
        {"ATmega168PB", 0x62, 0xDF, 0xF9},  {"ATmega328PB", 0x62, 0xD9, 0xF7},
        {"ATmega324PB", 0x62, 0x99, 0xF7},
    };
    for (const factory& f : parts) {
        SCOPED_TRACE(f.part);
        const fuse_part& p = part(f.part);
        ASSERT_NE(p.layout, nullptr);
        EXPECT_EQ(p.factory[unsigned(fuse_kind::lfuse)], f.lfuse);
        EXPECT_EQ(p.factory[unsigned(fuse_kind::hfuse)], f.hfuse);
        EXPECT_EQ(fuse_byte_layout(p, fuse_kind::efuse) != nullptr, f.efuse != none);
        if (f.efuse != none) {
            EXPECT_EQ(p.factory[unsigned(fuse_kind::efuse)], f.efuse);
        }
        EXPECT_EQ(p.factory[unsigned(fuse_kind::lock)], 0xFF);
    }
}

TEST(fuse_facts, each_family_decodes_its_factory_bytes_and_worked_examples)
{
    struct example {
        const char* part;
        fuse_kind kind;
        uint8_t value;
        const char* line;
    };
    const example examples[] = {
        // The factory low fuse of the ATmega48/88/168/328 and its kin.
        {"ATmega328P", fuse_kind::lfuse, 0x62,
         "lfuse 0x62: CKDIV8 programmed (clock divided by 8), CKOUT unprogrammed, SUT 10, CKSEL 0010: "
         "calibrated internal RC oscillator, 8 MHz"},
        {"ATmega328P", fuse_kind::lfuse, 0xFF,
         "lfuse 0xFF: CKDIV8 unprogrammed, CKOUT unprogrammed, SUT 11, CKSEL 1111: low-power crystal "
         "oscillator, 8.0-16 MHz"},
        {"ATmega328P", fuse_kind::hfuse, 0xDA,
         "hfuse 0xDA: RSTDISBL unprogrammed, DWEN unprogrammed, SPIEN programmed (serial programming "
         "enabled), WDTON unprogrammed, EESAVE unprogrammed, BOOTSZ 01: 1024-word boot section from 0x3C00 "
         "(byte 0x7800), BOOTRST programmed (reset starts the boot loader)"},
        {"ATmega328P", fuse_kind::efuse, 0xFD, "efuse 0xFD: BODLEVEL 101: brown-out reset at 2.7 V"},
        {"ATmega168", fuse_kind::efuse, 0xF9,
         "efuse 0xF9: BOOTSZ 00: 1024-word boot section from 0x1C00 (byte 0x3800), BOOTRST unprogrammed"},
        {"ATmega48", fuse_kind::hfuse, 0xDD,
         "hfuse 0xDD: RSTDISBL unprogrammed, DWEN unprogrammed, SPIEN programmed (serial programming enabled), "
         "WDTON unprogrammed, EESAVE unprogrammed, BODLEVEL 101: brown-out reset at 2.7 V"},
        // The ATmega8 generation: BODEN and a one-bit BODLEVEL, CKOPT.
        {"ATmega8", fuse_kind::lfuse, 0xE1,
         "lfuse 0xE1: BODLEVEL 1: brown-out level 2.7 V, BODEN unprogrammed, SUT 10, CKSEL 0001: "
         "calibrated internal RC oscillator, 1 MHz"},
        {"ATmega8", fuse_kind::lfuse, 0x3F,
         "lfuse 0x3F: BODLEVEL 0: brown-out level 4.0 V, BODEN programmed (brown-out detection on), SUT 11, "
         "CKSEL 1111: crystal or ceramic resonator, 3.0-8.0 MHz (up to 16 MHz with CKOPT programmed)"},
        {"ATmega8", fuse_kind::hfuse, 0xC9,
         "hfuse 0xC9: RSTDISBL unprogrammed, WDTON unprogrammed, SPIEN programmed (serial programming enabled), "
         "CKOPT programmed (oscillator at full amplitude), EESAVE unprogrammed, BOOTSZ 00: 1024-word boot "
         "section from 0x0C00 (byte 0x1800), BOOTRST unprogrammed"},
        {"ATmega16", fuse_kind::hfuse, 0x99,
         "hfuse 0x99: OCDEN unprogrammed, JTAGEN programmed (JTAG interface on), SPIEN programmed (serial "
         "programming enabled), CKOPT unprogrammed, EESAVE unprogrammed, BOOTSZ 00: 1024-word boot section "
         "from 0x1C00 (byte 0x3800), BOOTRST unprogrammed"},
        {"ATmega128", fuse_kind::efuse, 0xFD,
         "efuse 0xFD: M103C programmed (ATmega103 compatibility mode), WDTON unprogrammed"},
        {"ATmega8515", fuse_kind::hfuse, 0x59,
         "hfuse 0x59: S8515C programmed (AT90S8515 compatibility mode), WDTON unprogrammed, SPIEN programmed "
         "(serial programming enabled), CKOPT unprogrammed, EESAVE unprogrammed, BOOTSZ 00: 1024-word boot "
         "section from 0x0C00 (byte 0x1800), BOOTRST unprogrammed"},
        // JTAG parts of the newer generation, the ATmega162, the AT90CAN and AT90USB.
        {"ATmega2560", fuse_kind::hfuse, 0xD8,
         "hfuse 0xD8: OCDEN unprogrammed, JTAGEN unprogrammed, SPIEN programmed (serial programming enabled), "
         "WDTON unprogrammed, EESAVE unprogrammed, BOOTSZ 00: 4096-word boot section from 0x1F000 (byte "
         "0x3E000), BOOTRST programmed (reset starts the boot loader)"},
        {"ATmega162", fuse_kind::efuse, 0xE7, "efuse 0xE7: M161C programmed (ATmega161 compatibility mode), "
                                              "BODLEVEL 011: brown-out reset at 2.3 V"},
        {"AT90CAN128", fuse_kind::efuse, 0xF5, "efuse 0xF5: BODLEVEL 010: brown-out reset at 2.7 V, TA0SEL unprogrammed"},
        {"AT90USB1287", fuse_kind::lfuse, 0x5E,
         "lfuse 0x5E: CKDIV8 programmed (clock divided by 8), CKOUT unprogrammed, SUT 01, CKSEL 1110: crystal "
         "oscillator, 8.0 MHz and up"},
        {"AT90USB1287", fuse_kind::efuse, 0xF3,
         "efuse 0xF3: HWBE programmed (PE2 low at reset starts the boot loader), BODLEVEL 011: brown-out reset at 2.6 V"},
        // The ATtiny families.
        {"ATtiny13", fuse_kind::lfuse, 0x6A,
         "lfuse 0x6A: SPIEN programmed (serial programming enabled), EESAVE unprogrammed, WDTON unprogrammed, "
         "CKDIV8 programmed (clock divided by 8), SUT 10, CKSEL 10: calibrated internal RC oscillator, 9.6 MHz"},
        {"ATtiny13", fuse_kind::hfuse, 0xFB,
         "hfuse 0xFB: SELFPRGEN unprogrammed, DWEN unprogrammed, BODLEVEL 01: brown-out reset at 2.7 V, "
         "RSTDISBL unprogrammed"},
        {"ATtiny85", fuse_kind::lfuse, 0xF1,
         "lfuse 0xF1: CKDIV8 unprogrammed, CKOUT unprogrammed, SUT 11, CKSEL 0001: PLL clock, 16 MHz"},
        {"ATtiny84", fuse_kind::lfuse, 0xE4,
         "lfuse 0xE4: CKDIV8 unprogrammed, CKOUT unprogrammed, SUT 10, CKSEL 0100: internal 128 kHz oscillator"},
        {"ATtiny861", fuse_kind::hfuse, 0xD8,
         "hfuse 0xD8: RSTDISBL unprogrammed, DWEN unprogrammed, SPIEN programmed (serial programming enabled), "
         "WDTON unprogrammed, EESAVE unprogrammed, BODLEVEL 000: brown-out reset at 2.0 V"},
        {"ATtiny2313", fuse_kind::hfuse, 0xDB,
         "hfuse 0xDB: DWEN unprogrammed, EESAVE unprogrammed, SPIEN programmed (serial programming enabled), "
         "WDTON unprogrammed, BODLEVEL 101: brown-out reset at 2.7 V, RSTDISBL unprogrammed"},
        {"ATtiny2313", fuse_kind::efuse, 0xFE, "efuse 0xFE: SELFPRGEN programmed (self-programming enabled)"},
        // The PB parts: the clock failure detector of the 328PB and 324PB, off on a new chip.
        {"ATmega328PB", fuse_kind::efuse, 0xF7,
         "efuse 0xF7: CFD programmed (clock failure detection off), BODLEVEL 111: brown-out detection off"},
        {"ATmega328PB", fuse_kind::efuse, 0xFD, "efuse 0xFD: CFD unprogrammed, BODLEVEL 101: brown-out reset at 2.7 V"},
        {"ATmega324PB", fuse_kind::efuse, 0xF7,
         "efuse 0xF7: CFD programmed (clock failure detection off), BODLEVEL 111: brown-out detection off"},
        {"ATmega328PB", fuse_kind::lfuse, 0xF6,
         "lfuse 0xF6: CKDIV8 unprogrammed, CKOUT unprogrammed, SUT 11, CKSEL 0110: reserved"},
        {"ATmega168PB", fuse_kind::efuse, 0xF9,
         "efuse 0xF9: BOOTSZ 00: 1024-word boot section from 0x1C00 (byte 0x3800), BOOTRST unprogrammed"},
        {"ATmega48PB", fuse_kind::efuse, 0xFE, "efuse 0xFE: SELFPRGEN programmed (self-programming enabled)"},
        // Lock bytes: the modes of LB, BLB0 and BLB1; the unused bits read 1 and are left out.
        {"ATmega328P", fuse_kind::lock, 0xFF,
         "lock 0xFF: BLB1 11: no lock on SPM and LPM in the boot section (mode 1), BLB0 11: no lock on SPM and "
         "LPM in the application section (mode 1), LB 11: no memory lock (mode 1)"},
        {"ATmega328P", fuse_kind::lock, 0xEC,
         "lock 0xEC: BLB1 10: SPM may not write the boot section (mode 2), BLB0 11: no lock on SPM and LPM in "
         "the application section (mode 1), LB 00: programming and verification of flash and EEPROM disabled "
         "(mode 3)"},
        {"ATmega16", fuse_kind::lock, 0xC6,
         "lock 0xC6: BLB1 00: SPM may not write the boot section, LPM from the application section may not read "
         "it (mode 3), BLB0 01: LPM from the boot section may not read the application section (mode 4), LB 10: "
         "further programming of flash and EEPROM disabled (mode 2)"},
        {"ATtiny85", fuse_kind::lock, 0xFD, "lock 0xFD: LB 01: reserved"},
    };
    for (const example& e : examples) {
        SCOPED_TRACE(e.part);
        EXPECT_EQ(line(e.part, e.kind, e.value), e.line);
    }
}

TEST(fuse_facts, cksel_and_sut_select_the_clock_and_its_start_up_time)
{
    struct clock_case {
        const char* part;
        uint8_t lfuse;
        clock_class source;
        const char* startup;
    };
    const clock_case cases[] = {
        {"ATmega328P", 0x62, clock_class::internal, "6 CK/14 CK + 65 ms"},
        {"ATmega328P", 0xFF, clock_class::crystal, "16K CK/14 CK + 65 ms"},
        {"ATmega328P", 0xF6, clock_class::crystal, "1K CK/14 CK + 4.1 ms"},     // full swing, CKSEL0 0
        {"ATmega328P", 0xC5, clock_class::low_frequency_crystal, "32K CK/14 CK + 0 ms"},
        {"ATmega328P", 0xF0, clock_class::external_clock, "reserved"},          // SUT 11
        {"ATmega328P", 0xE1, clock_class::reserved, "reserved"},
        {"ATmega8", 0xEF, clock_class::crystal, "16K CK/4.1 ms"},
        {"ATmega8", 0xEE, clock_class::crystal, "1K CK/0 ms"},
        {"ATmega8", 0xC5, clock_class::external_rc, "18 CK/0 ms"},
        {"ATmega8", 0xF6, clock_class::external_rc, "6 CK/4.1 ms"},
        {"ATmega8", 0xE9, clock_class::low_frequency_crystal, "32K CK/65 ms"},
        {"ATmega162", 0xD5, clock_class::low_frequency_crystal, "32K CK/4.1 ms"},
        {"AT90CAN128", 0xC7, clock_class::low_frequency_crystal, "32K CK/0 ms"},
        {"ATtiny13", 0x69, clock_class::internal, "6 CK/14 CK + 64 ms"},
        {"ATtiny85", 0xE1, clock_class::internal, "1K CK/14 CK + 64 ms"},
        {"ATtiny85", 0xD3, clock_class::internal, "reserved"},                  // ATtiny15 mode, SUT 01
        {"ATtiny861", 0xE4, clock_class::low_frequency_crystal, "32K CK/64 ms"},
        {"ATtiny2313", 0xE4, clock_class::internal, "6 CK/14 CK + 65 ms"},
        {"ATtiny2313", 0xFF, clock_class::crystal, "16K CK/14 CK + 65 ms"},
        // The 128 kHz oscillator's delays from reset are whole milliseconds; the 32 kHz crystal
        // of the ATtiny24 and 25 families counts no cycles after reset.
        {"ATmega328P", 0xE3, clock_class::slow_internal, "6 CK/14 CK + 64 ms"},
        {"ATmega2560", 0xD3, clock_class::slow_internal, "6 CK/14 CK + 4 ms"},
        {"ATtiny84", 0xC6, clock_class::low_frequency_crystal, "1K CK/4 ms"},
        {"ATtiny85", 0xE6, clock_class::low_frequency_crystal, "32K CK/64 ms"},
        // The PB parts have no full-swing oscillator, and count 19 CK after reset (the 324PB 14).
        {"ATmega328PB", 0x62, clock_class::internal, "6 CK/19 CK + 65 ms"},
        {"ATmega328PB", 0xF7, clock_class::reserved, "reserved"},
        {"ATmega168PB", 0xFF, clock_class::crystal, "16K CK/19 CK + 65 ms"},
        {"ATmega48PB", 0xD3, clock_class::slow_internal, "6 CK/19 CK + 4 ms"},
        {"ATmega324PB", 0xC5, clock_class::low_frequency_crystal, "32K CK/14 CK + 0 ms"},
        {"ATmega324PB", 0xE6, clock_class::reserved, "reserved"},
    };
    for (const clock_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.part << " lfuse " << std::hex << int(c.lfuse));
        const fuse_part& p = part(c.part);
        bool found = false;
        for (const decoded_field& d : decode_fuse_byte(p, fuse_kind::lfuse, c.lfuse)) {
            if (d.field->kind != field_kind::clock)
                continue;
            found = true;
            EXPECT_EQ(d.field->clock->sources[d.value].source, c.source);
            EXPECT_EQ(d.startup, c.startup);
        }
        EXPECT_TRUE(found);
    }
}

TEST(fuse_facts, the_boot_section_sits_at_the_top_of_each_parts_flash)
{
    struct boot_case {
        const char* part;
        fuse_kind kind;
        uint8_t value;
        const char* text;
    };
    const boot_case cases[] = {
        {"ATmega8", fuse_kind::hfuse, 0xDF, "128-word boot section from 0x0F80 (byte 0x1F00)"},
        {"ATmega32", fuse_kind::hfuse, 0x99, "2048-word boot section from 0x3800 (byte 0x7000)"},
        {"ATmega88", fuse_kind::efuse, 0xFF, "128-word boot section from 0x0F80 (byte 0x1F00)"},
        {"ATmega328P", fuse_kind::hfuse, 0xDE, "256-word boot section from 0x3F00 (byte 0x7E00)"},
        {"ATmega164P", fuse_kind::hfuse, 0x99, "1024-word boot section from 0x1C00 (byte 0x3800)"},
        {"ATmega324PA", fuse_kind::hfuse, 0x99, "2048-word boot section from 0x3800 (byte 0x7000)"},
        {"ATmega1284P", fuse_kind::hfuse, 0x9C, "1024-word boot section from 0xFC00 (byte 0x1F800)"},
        {"ATmega2560", fuse_kind::hfuse, 0x9E, "512-word boot section from 0x1FE00 (byte 0x3FC00)"},
        {"AT90CAN32", fuse_kind::hfuse, 0x99, "4096-word boot section from 0x3000 (byte 0x6000)"},
        {"AT90USB646", fuse_kind::hfuse, 0x99, "4096-word boot section from 0x7000 (byte 0xE000)"},
    };
    for (const boot_case& c : cases) {
        SCOPED_TRACE(c.part);
        EXPECT_EQ(meaning(c.part, c.kind, c.value, "BOOTSZ"), c.text);
    }
    EXPECT_EQ(meaning("ATmega48", fuse_kind::efuse, 0xFF, "BOOTSZ"), "?") << "the ATmega48 has no boot section";
}

TEST(fuse_facts, every_described_byte_has_its_instructions_and_reads_its_factory_value_in_words)
{
    unsigned described = 0;
    for (unsigned i = 0; i < fuse_part_count; ++i) {
        const fuse_part& p = fuse_parts[i];
        SCOPED_TRACE(p.name);
        EXPECT_EQ(find_fuse_part(p.name), &p);
        if (!p.layout)
            continue;
        ++described;
        for (unsigned b = 0; b < p.layout->byte_count; ++b) {
            const fuse_byte_fields& byte = p.layout->bytes[b];
            const fuse_access* access = fuse_byte_access(p, byte.kind);
            ASSERT_NE(access, nullptr) << fuse_kind_name(byte.kind);
            EXPECT_NE(access->read_pattern, nullptr);
            EXPECT_NE(access->write_pattern, nullptr);
            uint8_t fields = 0;
            for (const decoded_field& d : decode_fuse_byte(p, byte.kind, p.factory[unsigned(byte.kind)])) {
                EXPECT_EQ(fields & d.field->mask, 0) << d.field->name << " overlaps";
                fields = static_cast<uint8_t>(fields | d.field->mask);
                EXPECT_NE(d.meaning, "reserved") << d.field->name;
                EXPECT_NE(d.startup, "reserved") << d.field->name;
            }
            // Unused bits of a new chip read 1.
            EXPECT_EQ(p.factory[unsigned(byte.kind)] | fields, 0xFF) << fuse_kind_name(byte.kind);
        }
        if (fuse_byte_layout(p, fuse_kind::hfuse) || fuse_byte_layout(p, fuse_kind::efuse)) {
            EXPECT_LT(p.boot_words[0], p.flash_words);
        }
    }
    EXPECT_GE(described, 60u);
}

TEST(fuse_facts, parts_are_found_by_name_in_any_case_and_by_signature)
{
    EXPECT_EQ(find_fuse_part("atmega328p"), find_fuse_part("ATmega328P"));
    EXPECT_EQ(find_fuse_part("ATmega328Q"), nullptr);
    EXPECT_EQ(find_fuse_part(""), nullptr);

    const uint8_t m328p[3] = {0x1E, 0x95, 0x0F};
    EXPECT_STREQ(find_fuse_part(m328p)->name, "ATmega328P");
    // The ATmega164P and 164PA answer one signature and share their fuse facts.
    const uint8_t m164p[3] = {0x1E, 0x94, 0x0A};
    const fuse_part* kin = find_fuse_part(m164p);
    ASSERT_NE(kin, nullptr);
    EXPECT_NE(kin->layout, nullptr);
    const uint8_t none_such[3] = {0x1E, 0x00, 0x00};
    EXPECT_EQ(find_fuse_part(none_such), nullptr);

    EXPECT_EQ(fuse_kind_named("EFUSE"), fuse_kind::efuse);
    EXPECT_EQ(fuse_kind_named("lock"), fuse_kind::lock);
    EXPECT_EQ(fuse_kind_named("fuses"), std::nullopt);
}

TEST(fuse_facts, a_part_or_byte_the_table_does_not_describe_gets_its_hex_alone)
{
    const fuse_part& m103 = part("ATmega103");
    EXPECT_EQ(m103.layout, nullptr);
    EXPECT_EQ(line("ATmega103", fuse_kind::fuse, 0xDF), "fuse 0xDF");
    EXPECT_EQ(fuse_facts_unknown_line(m103), "The meaning of the fuse and lock bits is not known for the ATmega103.");
    // Its bytes and instructions come from the parts table all the same: one fuse byte whose
    // bits sit in the write's second byte.
    const fuse_access* fuse = fuse_byte_access(m103, fuse_kind::fuse);
    ASSERT_NE(fuse, nullptr);
    EXPECT_STREQ(fuse->write_pattern, "ac 1011i1ii xxxxxxxx xxxxxxxx");
    EXPECT_EQ(fuse->write_data_byte, 1);
    EXPECT_EQ(fuse->write_data_mask, 0x0B);
    EXPECT_EQ(fuse_byte_access(m103, fuse_kind::lfuse), nullptr);

    // A byte the part lacks.
    EXPECT_EQ(fuse_byte_layout(part("ATmega8"), fuse_kind::efuse), nullptr);
    EXPECT_EQ(line("ATmega8", fuse_kind::efuse, 0xFF), "efuse 0xFF");
}

TEST(fuse_facts, the_instructions_of_a_part_come_from_the_parts_table)
{
    const fuse_part& m328p = part("ATmega328P");
    ASSERT_EQ(m328p.access_count, 4);
    const fuse_kind order[] = {fuse_kind::lfuse, fuse_kind::hfuse, fuse_kind::efuse, fuse_kind::lock};
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(m328p.access[i].kind, order[i]);
    const fuse_access& efuse = *fuse_byte_access(m328p, fuse_kind::efuse);
    EXPECT_STREQ(efuse.read_pattern, "50 08 xxxxxxxx oooooooo");
    EXPECT_EQ(efuse.read[0], 0x50);
    EXPECT_EQ(efuse.read[1], 0x08);
    EXPECT_EQ(efuse.read_mask, 0xFF);
    EXPECT_EQ(efuse.write[1], 0xA4);
    EXPECT_EQ(efuse.write_data_byte, 3);
    EXPECT_EQ(efuse.write_data_mask, 0x07);
    const fuse_access& lock = *fuse_byte_access(m328p, fuse_kind::lock);
    EXPECT_EQ(lock.write[1], 0xE0);
    EXPECT_EQ(lock.write_data_mask, 0x3F);
}

}  // namespace
