// The factory fuse bytes and the fuse bits that matter for serial programming, from the "Fuse
// Bits" and "Device Clocking Options Select" tables of each part's datasheet. Lock bytes
// leave the factory unprogrammed (0xFF); a part without an extended fuse keeps 0xFF there.
#include "platform/sim/fuse_facts.h"

#include <cstring>

namespace {

using cs = clock_source;
constexpr cs in = cs::internal, xt = cs::crystal, rc = cs::external_rc, ext = cs::external_clock,
             res = cs::reserved;

// ATmega8, ATmega16, ATmega32: 0000 external clock, 0001-0100 calibrated RC (1, 2, 4, 8 MHz),
// 0101-1000 external RC, 1001 low-frequency crystal, 1010-1111 crystal or resonator.
constexpr cs mega8_clocks[16] = {ext, in, in, in, in, rc, rc, rc, rc, xt, xt, xt, xt, xt, xt, xt};

// ATmega48/88/168/328, 164/324/644/1284 and 640/1280/2560 families: 0000 external clock, 0001
// reserved, 0010 calibrated RC 8 MHz, 0011 128 kHz, 0100-0101 low-frequency crystal,
// 0110-0111 full-swing crystal, 1000-1111 low-power crystal.
constexpr cs mega_clocks[16] = {ext, res, in, in, xt, xt, xt, xt, xt, xt, xt, xt, xt, xt, xt, xt};

// ATtiny13: CKSEL1..0 only: 00 external clock, 01 RC 4.8 MHz, 10 RC 9.6 MHz, 11 128 kHz.
constexpr cs tiny13_clocks[4] = {ext, in, in, in};

// ATtiny25/45/85: 0000 external clock, 0001 PLL, 0010 calibrated RC 8 MHz, 0011 ATtiny15
// compatibility (PLL), 0100 128 kHz, 0110 low-frequency crystal, 1000-1111 crystal or
// resonator; 0101 and 0111 reserved.
constexpr cs tiny85_clocks[16] = {ext, in, in, in, in, res, xt, res, xt, xt, xt, xt, xt, xt, xt, xt};

// ATtiny2313: 0000 external clock, 0010 RC 4 MHz, 0100 RC 8 MHz, 0110 watchdog oscillator
// 128 kHz, 1000-1111 crystal or resonator; the odd values below 1000 reserved.
constexpr cs tiny2313_clocks[16] = {ext, res, in, res, in, res, in, res, xt, xt, xt, xt, xt, xt, xt, xt};

constexpr fuse_bit low(uint8_t bit) { return {static_cast<uint8_t>(reg_fuse), bit}; }
constexpr fuse_bit high(uint8_t bit) { return {static_cast<uint8_t>(reg_hfuse), bit}; }

// Low fuses: 0xE1 is the calibrated RC at 1 MHz; 0x62 (0x64 on the ATtiny2313) the
// calibrated RC at 8 MHz divided by 8 (CKDIV8); 0x6A the ATtiny13's 9.6 MHz RC divided by 8.
// High fuses: 0xD9 and 0x99 leave SPIEN and the largest boot section programmed (0x99 also
// JTAGEN); 0xDF SPIEN alone.
constexpr fuse_facts table[] = {
    {"ATmega8", {0xFF, 0xE1, 0xD9, 0xFF}, 0x0F, mega8_clocks, high(5), high(7), no_fuse_bit},
    {"ATmega16", {0xFF, 0xE1, 0x99, 0xFF}, 0x0F, mega8_clocks, high(5), no_fuse_bit, no_fuse_bit},
    {"ATmega32", {0xFF, 0xE1, 0x99, 0xFF}, 0x0F, mega8_clocks, high(5), no_fuse_bit, no_fuse_bit},
    {"ATmega328P", {0xFF, 0x62, 0xD9, 0xFF}, 0x0F, mega_clocks, high(5), high(7), high(6)},
    {"ATmega644P", {0xFF, 0x62, 0x99, 0xFF}, 0x0F, mega_clocks, high(5), no_fuse_bit, no_fuse_bit},
    {"ATmega1284P", {0xFF, 0x62, 0x99, 0xFF}, 0x0F, mega_clocks, high(5), no_fuse_bit, no_fuse_bit},
    {"ATmega2560", {0xFF, 0x62, 0x99, 0xFF}, 0x0F, mega_clocks, high(5), no_fuse_bit, no_fuse_bit},
    {"ATtiny13", {0xFF, 0x6A, 0xFF, 0xFF}, 0x03, tiny13_clocks, low(7), high(0), high(3)},
    {"ATtiny45", {0xFF, 0x62, 0xDF, 0xFF}, 0x0F, tiny85_clocks, high(5), high(7), high(6)},
    {"ATtiny85", {0xFF, 0x62, 0xDF, 0xFF}, 0x0F, tiny85_clocks, high(5), high(7), high(6)},
    {"ATtiny2313", {0xFF, 0x64, 0xDF, 0xFF}, 0x0F, tiny2313_clocks, high(5), high(0), high(7)},
};

}  // namespace

const fuse_facts* find_fuse_facts(const part_info& part)
{
    for (const fuse_facts& facts : table)
        if (std::strcmp(facts.part, part.name) == 0)
            return &facts;
    return nullptr;
}

bool fuse_programmed(const uint8_t registers[register_count], fuse_bit fuse)
{
    return fuse.reg < register_count && !(registers[fuse.reg] & (1u << fuse.bit));
}
