// The GPIO transport: lines of one chip of Linux's GPIO character device (a Raspberry Pi's
// header, or any board whose GPIO lines the kernel lists), requested, set, read and given
// back. One chip and one set of lines per process; every failure leaves a text in gpio_error().
#pragma once

#include <cstdint>

// The most lines of one kind (outputs, inputs) one request holds: the kernel's limit for one
// handle.
constexpr unsigned gpio_max_lines = 64;

// One line to request: its offset on the chip, whether the wiring inverts it (the transport
// then writes and reads the opposite physical level) and, for an output, the level it takes
// as it is requested, given as the signal's level before any inversion.
struct gpio_line {
    unsigned offset;
    bool active_low;
    bool level;
};

// Opens a chip given by its kernel name (gpiochip0), its number (0), its device path
// (/dev/gpiochip0) or its label as the kernel reports it (pinctrl-bcm2711). No line is
// touched. A chip already open is given back first.
bool gpio_open(const char* chip);
// The open chip's kernel name and label, for messages; empty when none is open.
const char* gpio_chip_name();
const char* gpio_chip_label();

// Checks the lines as gpio_request does before it requests them (on the chip, asked for once,
// held by no other consumer), requesting none: so that a run learns of a line it cannot have
// before it drives any. False: gpio_error() names the line and why.
bool gpio_check(const gpio_line* outputs, unsigned output_count, const gpio_line* inputs,
                unsigned input_count);

// Requests the inputs, then the outputs at their first levels, under the consumer name
// "kestrel". Every offset is checked before any line is requested (on the chip, asked for
// once, held by no other consumer), so a fault leaves every line as it was; lines already
// requested when the kernel refuses the rest are given back at once.
bool gpio_request(const gpio_line* outputs, unsigned output_count, const gpio_line* inputs,
                  unsigned input_count);

// Sets the outputs whose bits are set in `which` (bit i: the i-th output requested) to the
// levels of the same bits of `levels`, in one request to the kernel that sends every output,
// the others at the levels they hold. The request is made even when no level changes (a
// repeated level is how a wire stretches a clock phase).
bool gpio_set(uint64_t which, uint64_t levels);
// Reads the i-th input requested.
bool gpio_get(unsigned input, bool* level);
// After a failed set or read (a chip that has gone away) both fail at once, with the same
// text, and make no further call on the chip.

// Gives every line back: the outputs are turned into inputs first (many chips go on driving
// a released output, and RESET must be left to the target's pull-up), then every request is
// released and the chip closed. False when the outputs could not be turned into inputs
// (gpio_error() says why); everything is released all the same.
bool gpio_release();

// The text of the last failure, naming the chip or device, the line and the reason.
const char* gpio_error();

// Where the chips' device nodes are (/dev); tests point it at a folder of their own.
void gpio_set_device_folder(const char* folder);
