// The simulated adapter board and AVR target, decoded from the port's register writes.
#pragma once

#include <cstdint>

// One register access of the PC, as the wire sees it. Offsets as in platform.h.
void board_port_write(unsigned offset, uint8_t value);
uint8_t board_port_read(unsigned offset);
// The PC waits: the board's virtual clock moves on.
void board_advance_us(uint64_t us);
