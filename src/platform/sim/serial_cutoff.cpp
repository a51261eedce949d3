// The fuse settings that cut a chip off from serial programming, and what brings it back: a
// clock source on the board for a clock selection, high-voltage programming (the board's
// --hv-rescue) for the rest, as on real hardware.
#include "platform/sim/serial_cutoff.h"

const char* serial_cutoff_reason(const fuse_facts& facts, const uint8_t registers[register_count],
                                 board_clock_sources clocks)
{
    // RESET low no longer starts serial programming: only a high-voltage programmer, which
    // puts 12 V on the pin, reaches the fuses again.
    if (fuse_programmed(registers, facts.rstdisbl))
        return "RSTDISBL is programmed, RESET is an I/O pin; give --hv-rescue";
    if (fuse_programmed(registers, facts.dwen))
        return "DWEN is programmed, RESET is the debugWIRE line; give --hv-rescue";
    if (facts.spien.reg < register_count && !fuse_programmed(registers, facts.spien))
        return "SPIEN is unprogrammed, serial programming is disabled; give --hv-rescue";

    switch (facts.clock_of_cksel[registers[reg_fuse] & facts.cksel_mask]) {
    case clock_source::internal:
        return nullptr;
    case clock_source::crystal:
        if (clocks.crystal || clocks.external_clock)
            return nullptr;
        return "CKSEL selects a crystal; give --crystal or --external-clock";
    case clock_source::external_rc:
        if (clocks.external_clock)
            return nullptr;
        return "CKSEL selects an external RC oscillator; give --external-clock";
    case clock_source::external_clock:
        if (clocks.external_clock)
            return nullptr;
        return "CKSEL selects an external clock; give --external-clock";
    case clock_source::reserved:
        break;
    }
    return "CKSEL selects a reserved clock source; give --hv-rescue";
}
