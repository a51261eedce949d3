// Whether a chip's fuses still let serial programming reach it on this board: the clock its
// CKSEL bits select must be there, RESET must still be RESET, and SPIEN programmed. A fuse
// write that breaks one of these takes effect when the chip next leaves reset (the chip
// latches its fuses then and at power-up), so the write and a read-back in the same session
// work as on a real chip and the next programming enable finds no chip.
#pragma once

#include <cstdint>

#include "platform/sim/fuse_facts.h"

// What the board offers the chip besides its own oscillators.
struct board_clock_sources {
    bool crystal;          // a crystal or ceramic resonator across XTAL1 and XTAL2
    bool external_clock;   // a clock signal into XTAL1, which also drives the crystal and
                           // external RC selections
};

// Why a chip with these lock and fuse bytes does not enter serial programming on a board with
// these clock sources, in the words of the simulator's summary ("CKSEL selects an external
// clock; give --external-clock"); nullptr when it does.
const char* serial_cutoff_reason(const fuse_facts& facts, const uint8_t registers[register_count],
                                 board_clock_sources clocks);
