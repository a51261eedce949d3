// PLACEHOLDER until the simulated board backend lands.
#include "platform/linux/signals.h"
#include "platform/platform.h"
#include "platform/sim/board.h"

#include <cstdlib>

void platform_start(int&, char**&) { install_interrupt_handlers(); }
void platform_exit(int status) { std::exit(status); }
uint16_t platform_lpt_base(uint8_t n) { return n == 1 ? 0x378 : 0; }
bool platform_port_open(uint8_t) { return true; }
bool platform_port_write(unsigned offset, uint8_t value) { board_port_write(offset, value); return true; }
bool platform_port_read(unsigned offset, uint8_t* value) { *value = board_port_read(offset); return true; }
void platform_port_close() {}
const char* platform_error() { return ""; }
void platform_wait_ms(uint32_t ms) { board_advance_us(uint64_t{ms} * 1000); }
