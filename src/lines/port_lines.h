// The registers of the line driver's transports: how the level of an adapter's line reaches
// a register bit and back. Every line is one bit of a register written whole from a shadow
// kept here. On the parallel port those are the data and control registers, and the level the
// far end of a line takes from a bit goes through the port's inversion of the pin and the
// cable's own. A GPIO chip's outputs stand as one more register, since one request to the
// kernel sets them all at once, and its input as another (gpio_chip.h).
#pragma once

#include <cstdint>
#include <string>

#include "adapter/adapter.h"
#include "lines/gpio_chip.h"
#include "lines/port.h"

// The data and control registers as last written. Never read back (on many ports a read
// gives the pins, not the latch): every change writes the register whole from its shadow.
extern uint8_t line_image;
extern uint8_t control_image;

// A GPIO adapter's outputs and inputs, by their bits in the order requested (gpio_chip.h), as
// registers beside the port's three. The outputs' shadow holds the signals' levels: the
// transport applies the wiring's inversions as it sets them.
constexpr uint8_t gpio_outputs_register = 3;
constexpr uint8_t gpio_inputs_register = 4;
extern uint8_t gpio_image;

// One write of an output register, one read of an input register; a failed one stops the run.
inline void write_line_register(unsigned offset, uint8_t value)
{
    if (offset == gpio_outputs_register)
        set_gpio_outputs(value);
    else
        write_port_register(offset, value);
}

inline uint8_t read_line_register(unsigned offset)
{
    return offset == gpio_inputs_register ? read_gpio_inputs() : read_status_register();
}

// One line of the adapter: its register, its bit in it, and the value of that bit for each
// level of the far end.
struct port_line {
    uint8_t* shadow = nullptr;   // the output register's shadow; nullptr for an input
    uint8_t offset = 0;          // port_offset_data, _status or _control, or a GPIO register
    uint8_t mask = 0;            // the line's bit; 0 for a line the adapter does not have
    uint8_t when_high = 0;       // the bit (within mask) that puts the far end high
    uint8_t when_low = 0;        // and low
};

// Lines driven together (the pins of a buffer's enable, the supply pins, the LEDs): their bits
// in the data register, in the control register and among a GPIO chip's outputs, and the
// values that put them high.
struct port_lines {
    uint8_t data_mask = 0;
    uint8_t data_high = 0;
    uint8_t control_mask = 0;
    uint8_t control_high = 0;
    uint8_t gpio_mask = 0;
    uint8_t gpio_high = 0;
};

// The line of a DB-25 pin of the definition, and a set of them.
port_line port_line_of(const adapter_line& line);
void add_port_line(port_lines* lines, const adapter_line& line);
// The i-th output and the i-th input of a GPIO adapter, and a line added to a set.
port_line gpio_output_line(unsigned output);
port_line gpio_input_line(unsigned input);
void add_line(port_lines* lines, const port_line& line);

// The output register's shadow with the line at level (non-zero = high at the far end).
inline uint8_t shadow_with_level(const port_line& line, int level)
{
    return static_cast<uint8_t>((*line.shadow & ~line.mask) | (level ? line.when_high : line.when_low));
}

// Puts level on an output line with one write of its register.
inline void drive_port_line(const port_line& line, int level)
{
    const uint8_t value = shadow_with_level(line, level);
    *line.shadow = value;
    write_line_register(line.offset, value);
}

// Whether the shadow holds the output line at level already.
inline bool port_line_at(const port_line& line, int level)
{
    return (*line.shadow & line.mask) == (level ? line.when_high : line.when_low);
}

// The level of an input line (a status bit, a GPIO input): one read.
inline int sense_port_line(const port_line& line)
{
    return (read_line_register(line.offset) & line.mask) == line.when_high ? 1 : 0;
}

// Puts every line of the set at level: one write of each register that holds one of them,
// the data register first; none for an empty set.
void drive_port_lines(const port_lines& lines, int level);

// The same for the release of a stop, which must not stop again: false at the first write that
// fails, with the platform's text in *failure and the port given back.
bool drive_port_lines_at_stop(const port_lines& lines, int level, std::string* failure);
bool drive_port_line_at_stop(const port_line& line, int level, std::string* failure);

// The shadows of the port's registers that hold a line of registers made anew for a set-up:
// the bits of keep as they are, every other bit 0 but those of the set high_lines, which are 1
// where that puts their line high. The other register's shadow stays as it is, and so do a
// GPIO chip's outputs, which their request gave their first levels.
void reset_port_shadows(const port_lines& registers, const port_lines& keep, const port_lines& high_lines);
// The lines of the set at level in the shadows, without a write.
void set_port_shadows(const port_lines& lines, int level);
// One write of each register that holds a line of registers, as its shadow stands.
void write_port_shadows(const port_lines& registers);

// The set of the lines of both sets.
port_lines joined(const port_lines& a, const port_lines& b);
// The set of the line.
port_lines lines_of_line(const port_line& line);
