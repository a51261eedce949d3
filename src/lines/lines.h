// The interface lines of the adapter, one procedure per signal: RESET, SCK, MOSI, MISO and the
// buffer's enables, the supply pins and the LEDs, and the sequences that take the lines over
// and give them back. Which pin or GPIO line carries what comes from the adapter chosen for the
// run (use_adapter); nothing above this driver knows a pin or a line, nor whether the parallel
// port or a GPIO chip carries them. The per-signal procedures are inline: they are the
// per-access path of every bit.
#pragma once

#include <cstdint>
#include <string>

#include "adapter/adapter.h"
#include "lines/port_lines.h"

// True from the first prepare_lines on: until then the tool has not touched the port, nor
// requested a GPIO line.
extern bool lines_prepared;
// Writes per SCK level of set_sck, from "-CLK": the port's own write time is the clock's unit.
extern uint16_t clk_num;

// The adapter's lines by what they do. A buffer with several enables is taken over in two
// steps, as the tool's own board with its two enables always was: enable_2 is the last enable
// of the definition, enable_1 the others (none on a buffer of one enable). A GPIO adapter's
// lines are bits of the chip's outputs and input, with no supply pins and no LEDs.
struct adapter_lines {
    adapter_transport transport = adapter_transport::parallel_port;
    port_line reset;
    port_line sck;
    port_line mosi;
    port_line miso;
    port_lines enable_1;
    port_lines enable_2;
    port_lines supply;
    port_lines leds[4];      // by led below
    port_lines every_led;
    // Every output of the definition, and the data and control pins that it leaves alone.
    port_lines outputs;
    port_lines unused;
    adapter_end at_end = adapter_end::released;
};
extern adapter_lines active_lines;

// What the pins the adapter leaves alone do while its lines are set up: kept low (its bits
// 0), as the tool's own board has always had them, or driven high, which the search for the
// cable uses to tell apart cables that differ in pins that one of them leaves alone.
enum class unused_pins : uint8_t { low, high };

// Drives the lines through this adapter from the next set-up on (the port is not touched
// here). Chosen once per run before the port's first access; the search for the cable
// chooses one pin-out after another.
void use_adapter(const adapter_definition& adapter, unused_pins unused = unused_pins::low);
// The tool's own board, "kestrel", as every run has it until the command file chooses.
void use_default_adapter();
// The adapter use_adapter was last given.
const adapter_definition& chosen_adapter();

// Whether the run holds the adapter's transport: the port selected, or the GPIO chip open.
bool lines_selected();
// Gives the transport back after the lines' release: the port closed, or the GPIO lines turned
// into inputs and given back and the chip closed. Why that failed, or empty.
std::string close_lines();

// One data register write of line_image as it stands.
inline void write_line_image()
{
    write_port_register(port_offset_data, line_image);
}

inline void set_reset(int level)
{
    drive_port_line(active_lines.reset, level);
}

// One write of SCK's level, whatever clk_num: the fast wire counts its own writes.
inline void write_sck(int level)
{
    drive_port_line(active_lines.sck, level);
}

// Holds SCK at level for clk_num writes of its register.
inline void set_sck(int level)
{
    const port_line& sck = active_lines.sck;
    const uint8_t value = shadow_with_level(sck, level);
    *sck.shadow = value;
    // Copies: the register and the count stay in registers across the writes' calls.
    const unsigned offset = sck.offset;
    const unsigned writes = clk_num;
    for (unsigned i = 0; i < writes; ++i)
        write_line_register(offset, value);
}

// Puts level on MOSI with one write, even when MOSI has it already.
inline void set_mosi(int level)
{
    drive_port_line(active_lines.mosi, level);
}

// Puts level on MOSI with one write; false, and no write, when MOSI already has it. Only the
// MOSI bit changes: a register that MOSI shares with SCK keeps SCK as it was last written.
inline bool change_mosi(int level)
{
    if (port_line_at(active_lines.mosi, level))
        return false;
    drive_port_line(active_lines.mosi, level);
    return true;
}

// One read of MISO's level (0 or 1).
inline int read_miso()
{
    return sense_port_line(active_lines.miso);
}

// The access the fast wire times to learn how long one lasts: on the parallel port a read of
// MISO, on a GPIO chip a set of the outputs that changes no level (what a setting of a line
// costs, the kernel's request and the chip's driver).
inline void timed_access()
{
    if (active_lines.transport == adapter_transport::gpio)
        write_line_register(active_lines.sck.offset, *active_lines.sck.shadow);
    else
        read_miso();
}
// What the console calls one access of the transport and several: "port access" and
// "accesses", "line change" and "line changes".
const char* access_name();
const char* accesses_name();

// The buffer's enables: the target lines are driven only while every enable is 0. One
// procedure each, so the two cannot be swapped unnoticed; an adapter without such an enable
// writes nothing.
inline void set_buffer_enable_1(int level)
{
    drive_port_lines(active_lines.enable_1, level);
}

inline void set_buffer_enable_2(int level)
{
    drive_port_lines(active_lines.enable_2, level);
}

// The adapter's LEDs (an adapter without one writes nothing for it). Ready is lit while the
// tool holds the lines, error by a stop; the run lights programming and verifying.
enum class led : uint8_t { error, ready, programming, verifying };
void light_led(led which, bool lit);

// Takes the lines over: the supply pins high and the ready LED lit, then the buffer on, SCK
// low, RESET high.
void prepare_lines();
// Gives the lines back at the end of a run: the buffer stops driving the target, whose RESET
// goes high, and after settle_ms (none when 0) the last enable goes high too; or, for an
// adapter that ends with the chip in reset, SCK low, RESET low and the buffer left on. The
// ready LED goes dark; the supply pins stay high.
void release_lines(uint32_t settle_ms);
// The release of a stop: the same without a wait, and the error LED lit. A write that fails
// ends it there: the port is given back at once, nothing more is tried, and the platform's
// text is returned (empty when every write went out).
std::string release_lines_at_stop();

// The lines untouched, the image 0 and no -CLK factor, as in a fresh process: for a new run in the
// same process, as the tests and the benchmarks start one (the tool runs once and never calls it).
void reset_lines_state();
