// The simulated adapter board and AVR target, decoded from the port's register writes.
//
// The board sits on a standard PC parallel port, wired as an adapter definition says: by
// default as Kestrel's own board (MOSI = data bit 0, pin 2; RESET = data bit 2, pin 4; SCK =
// control bit 2, pin 16; MISO = status bit 4, pin 13; data bits 3 and 7, pins 5 and 9, enable
// its bus transceiver), or as any other cable. The target's lines follow the port's pins only
// while every enable of the cable's buffer is at its active level and every supply pin is high
// (a cable without a buffer or supply pins passes them on always); otherwise the target's RESET
// is pulled high, SCK and MOSI float and the PC reads MISO high. The chip sees nothing but these
// pin levels, on a virtual clock that every port access and every wait of the PC moves on.
#pragma once

#include <cstdint>
#include <cstdio>

#include "adapter/adapter.h"
#include "platform/sim/parts.h"

// One register access of the PC, as the wire sees it. Offsets as in platform.h.
void board_port_write(unsigned offset, uint8_t value);
uint8_t board_port_read(unsigned offset);
// A host that drives the target's lines directly (GPIO lines): RESET, SCK and MOSI at these
// levels at the target while driven, or released (RESET pulled high by the target's resistor,
// SCK and MOSI floating); the host applies its wiring's inversions and buffer. Each call is one access of the host and takes as long as a port
// access; the result is MISO as the host reads it after the change: the chip's level while it
// drives the line, high otherwise. An access after the lines were released counts as one
// after release, as on the port.
bool board_drive_lines(bool driven, bool reset, bool sck, bool mosi);
bool board_read_miso();
// The PC waits: the board's virtual clock moves on.
void board_advance_us(uint64_t us);

// A fresh board: an erased ATmega103 on Kestrel's own board, no faults, the clock, counters
// and lines as at power-on (the port left as a finished run leaves it: transceiver off), no
// trace, default timing.
// Nothing powers the board on by itself: whoever uses it first calls this (the simulator's
// start-up, the recorder's reset, a test's fixture), never a static initialiser, whose order
// against the chip's and the part table's own objects is not defined.
void board_reset();

// Wires the board as this adapter (a definition that keeps the rules of adapter/validation.h),
// its lines as at power-on (as a finished run leaves them: the buffer off, RESET high, SCK low,
// the supply pins high, the LEDs dark). Kept over board_select_part. A GPIO adapter's board is
// reached through board_drive_lines alone (the host's GPIO lines are inputs at power-on), and
// its trace names the lines: "RESET_line25".
void board_wire_as(const adapter_definition& adapter);
const adapter_definition& board_adapter();

// Puts a chip of this part on the board, erased, its lock and fuse bytes as the factory leaves
// them (fuse_facts.h; unprogrammed for the parts it does not describe). False (and nothing
// changed) when no part has this name.
bool board_select_part(const char* name);
const part_info& board_part();

// Timing of the board. The cost of one port access (an ISA parallel port: about 1 us), the
// target's clock for the SCK level check, and whether the chip takes the fastest or the
// slowest write times of its datasheet (the slowest, at the lowest supply voltage, is what a
// programmer must allow for and the default).
constexpr uint32_t default_access_ns = 1000;
constexpr uint32_t default_target_khz = 1000;
void board_set_access_ns(uint32_t ns);
void board_set_target_khz(uint32_t khz);
void board_set_fastest_writes(bool fastest);

// Clock sources on the board besides the chip's own oscillators: a crystal (or ceramic
// resonator) across XTAL1 and XTAL2, an external clock into XTAL1. The board has neither
// unless told: a chip whose fuses select a clock the board lacks does not answer, nor does one
// with RESET disabled or debugWIRE on (serial_cutoff.h). Kept over board_select_part.
void board_set_clock_sources(bool crystal, bool external_clock);
// What a high-voltage programmer does for such a chip: writes its factory fuse bytes back
// (the memories and the lock byte stay as they are).
void board_restore_factory_fuses();
// Why the chip did not answer RESET in this run (since it was put on the board), or nullptr.
const char* board_chip_refusal();
// Why the chip, with the fuses it holds now, will not answer from its next reset, or nullptr.
const char* board_chip_cutoff();

// Faults. No chip: nothing answers, MISO stays high. A chip that answers a wrong signature.
// Stuck bits: the bits of mask in this byte stay 1 whatever is programmed (false when the
// address is beyond the memory). Losing sync: after its n-th instruction (counted from the
// start of the run, 0 for never) the chip misses one SCK edge and is out of step until RESET.
// Stuck busy: its n-th self-timed write or erase (chip erase, page, byte, lock or fuse write,
// counted from the start of the run; 0 for none) never ends, so Poll RDY/BSY answers busy and
// a read of the byte or page being written its polling value from then on.
enum board_memory { memory_flash, memory_eeprom };
void board_fault_no_chip(bool absent);
void board_fault_signature(const uint8_t signature[3]);
bool board_fault_stuck(board_memory memory, uint32_t address, uint8_t mask);
void board_fault_lose_sync(uint64_t after_instructions);
void board_fault_stuck_busy(uint64_t at_write);
// Too fast a clock: the chip does not see an SCK edge that ends a level shorter than its
// minimum (the level is counted as a violation either way).
void board_fault_miss_short_levels(bool miss);

// The chip's memories, for tests and the board file: sized by board_part().
uint8_t* board_flash();
uint8_t* board_eeprom();
// Lock, fuse, high and extended fuse bytes (reg_lock, reg_fuse, reg_hfuse, reg_efuse),
// 1 = unprogrammed.
uint8_t* board_lock_fuse();

// The virtual clock, in nanoseconds since the board was reset.
uint64_t board_now_ns();

// Instructions the chip has carried out, by kind.
enum instruction_kind {
    instr_enable,
    instr_erase,
    instr_read_flash,
    instr_load_flash,
    instr_write_page,
    instr_read_eeprom,
    instr_write_eeprom,
    instr_read_signature,
    instr_read_calibration,
    instr_read_lock_fuse,
    instr_write_lock_fuse,
    instr_poll,
    instr_extended_address,
    instr_unknown,
    instruction_kind_count
};
// What a real chip would not tolerate, or what harms nothing but is wrong.
enum violation_kind {
    violation_busy,            // an instruction while a write or erase is in progress
    violation_mosi_sck_high,   // MOSI changed while SCK was high
    violation_reset_mid,       // RESET changed in the middle of an instruction
    violation_after_release,   // a port access after the lines were released, not followed by
                               // their taking over again (a cable without a buffer never
                               // shows its release)
    violation_sck_high_short,  // SCK high for less than the target's minimum
    violation_sck_low_short,   // SCK low for less than the target's minimum
    violation_fixed_bit,       // a bit that the instruction's datasheet form fixes sent otherwise
    violation_no_such_instruction,   // an instruction the part does not have
    violation_kind_count
};
struct board_stats {
    uint64_t port_accesses;
    uint64_t instructions[instruction_kind_count];
    uint64_t violations[violation_kind_count];
};
const board_stats& board_statistics();
// Short names for a summary: "flash read", "SCK high too short".
const char* instruction_kind_name(instruction_kind kind);
const char* violation_kind_name(violation_kind kind);

// Writes the level of each pin of the adapter at the connector as a Value Change Dump on the
// virtual clock, from now on, to file (nullptr: stop): RESET, SCK, MOSI (as the port drives
// them), MISO (as the PC reads it), the buffer's enables, the supply pins and the LEDs, each
// named with its DB-25 pin ("RESET_pin4", "buffer_pin5", "LED_error_pin1"). The time unit is 1 us, or 1 ns when a port access is set to last a
// fraction of a microsecond (set the access time first). The caller opens and closes the file; board_trace_flush writes out
// the last change.
void board_trace_to(std::FILE* file);
void board_trace_flush();
