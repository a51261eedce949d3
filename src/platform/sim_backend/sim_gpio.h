// kestrel-sim's GPIO chip: the simulated host has one, the chip that a GPIO adapter the board is
// wired as names, with the board behind its lines; a board on the parallel port leaves the host
// without a GPIO chip. The tool reaches it through the GPIO transport, as it reaches a real
// chip, by the calls of gpiod_calls.h.
#pragma once

#include <cstdint>

#include "adapter/adapter.h"

// Gives the host the chip the adapter names (by its name, number or path, or a chip
// "gpiochip0" of that label), wired to the board as the adapter says: through its inversions,
// and behind its buffer's enable. Its lines are free inputs at the start, as at power-on.
void sim_gpio_wire_host(const adapter_definition& adapter);

// The sets and reads of the host's lines since it was wired: what a GPIO job costs in line
// accesses.
struct sim_gpio_counts {
    uint64_t sets;
    uint64_t reads;
};
sim_gpio_counts sim_gpio_accesses();
