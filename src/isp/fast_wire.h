// The fast wire of "-Fast [kHz]": SCK levels as short as the target's clock allows on this
// port, MOSI written only when it changes, MISO read only where its bit is used.
#pragma once

#include <cstdint>

extern uint32_t fast_khz;               // the target clock the wire is timed for
extern uint32_t fast_access_ns;         // one access (port or line), measured; 0 until measured
extern uint32_t fast_level_accesses;    // accesses that hold each SCK level

// Times the wire for a target clock of khz (0: the fast wire is not chosen); the port's access
// time is measured anew at the next start_fast_wire.
void set_fast_clock(uint32_t khz);

// The shortest SCK level the datasheets allow at khz: 2 target clock cycles below 12 MHz, 3
// from 12 MHz on, in nanoseconds, rounded up.
uint32_t shortest_level_ns(uint32_t khz);

// Measures the access time of the adapter's transport (once a run, at its first programming
// enable, after the lines are set up): a port access, or a line change on a GPIO chip; chooses
// the accesses per level and reports both on the console.
void start_fast_wire();

// One byte over the serial interface, most significant bit first. answer_used says whether
// the byte shifted in is used: only then is MISO read.
uint8_t fast_exchange(uint8_t out, bool answer_used);

// The positive pulse on RESET with SCK low that makes the chip listen for Programming Enable,
// and the 20 ms the datasheets ask before the instruction.
void fast_reset_pulse();

// The line "Fast wire: no write timing is known for <type>: ..." when the compiled-in facts
// lack the target's part; nothing otherwise.
void report_fast_target_timing();

// The release at the end, without the faithful wire's settling wait.
void fast_release();

// No clock, access time or level length, as in a fresh process: reset_wire_state calls it
// for a new run in the same process.
void reset_fast_wire_state();
