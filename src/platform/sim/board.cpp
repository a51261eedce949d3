// PLACEHOLDER until the simulated board lands.
#include "platform/sim/board.h"

void board_port_write(unsigned, uint8_t) {}
uint8_t board_port_read(unsigned) { return 0x10; }
void board_advance_us(uint64_t) {}
