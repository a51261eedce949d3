// The GPIO chip a run drives when its adapter's transport is a GPIO chip: the chip opened and
// the adapter's lines checked on it (where the parallel port would be selected), the lines
// requested at the first set-up, the accesses that set the outputs and read MISO (each stops
// the run when it fails), and the lines given back.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gpio/gpio_lines.h"

// The outputs of a GPIO adapter in the order they are requested: bit i of the outputs'
// register (port_lines.h) is output i. MISO is the one input.
constexpr unsigned gpio_reset_output = 0;
constexpr unsigned gpio_sck_output = 1;
constexpr unsigned gpio_mosi_output = 2;
constexpr unsigned gpio_buffer_output = 3;

// True from the opening of the chip until its lines are given back.
extern bool gpio_selected;
// The outputs requested, as gpio_set takes them: every set sends all of them.
extern uint64_t gpio_outputs_mask;

// "RESET 25, SCK 11, MOSI 10, MISO ~9, buffer 24": the chosen adapter's lines as its definition
// gives them.
std::string gpio_lines_text();

// Opens the chip that the chosen adapter names, shows it with the adapter's lines, and checks
// the lines on it (that the chip has them and no other consumer holds them) without requesting
// one: a chip that is not there, a device the user may not open, a line the chip lacks or
// another holds stops the run here, before any line changes.
void select_gpio_chip();

// The request of the adapter's lines, at the run's first set-up: MISO as the input, then the
// outputs at the levels of lines given back (RESET high, SCK and MOSI low, the buffer off),
// which the outputs' shadow then holds. Nothing at a later set-up. A refusal (a consumer that
// took a line since the check) stops the run with no line driven.
void take_gpio_lines();

// A failed access: the lines are given back at once with no further call on the chip (one
// that has gone away has none to take), and the run stops with the transport's text.
[[noreturn]] void gpio_failed();

// One request that sets every output at the levels of the shadow's bits; one read of MISO.
inline void set_gpio_outputs(uint8_t levels)
{
    if (!gpio_set(gpio_outputs_mask, levels))
        gpio_failed();
}

inline uint8_t read_gpio_inputs()
{
    bool level = false;
    if (!gpio_get(0, &level))
        gpio_failed();
    return level ? 1 : 0;
}

// The set of the release of a stop, which must not stop again: true when it went out;
// otherwise the lines are given back at once and *reason is the transport's text.
bool set_gpio_outputs_at_stop(uint8_t levels, std::string* reason);

// Gives the lines back after the release (end of run, stop, Ctrl-C): the outputs turned into
// inputs, so that RESET is left to the target's pull-up, every request released and the chip
// closed. Why the outputs could not be turned, or empty.
std::string close_gpio_chip();

// No chip open, as in a fresh process: for a new run in the same process, as the tests and
// the benchmarks start one (the tool runs once and never calls it).
void reset_gpio_chip_state();
