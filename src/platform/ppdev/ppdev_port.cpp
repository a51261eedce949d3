// PLACEHOLDER until the ppdev backend lands.
#include "platform/linux/signals.h"
#include "platform/platform.h"

#include <cstdlib>

void platform_start(int&, char**&) { install_interrupt_handlers(); }
void platform_exit(int status) { std::exit(status); }
uint16_t platform_lpt_base(uint8_t) { return 0; }
bool platform_port_open(uint8_t) { return true; }
bool platform_port_write(unsigned, uint8_t) { return true; }
bool platform_port_read(unsigned, uint8_t* value) { *value = 0; return true; }
void platform_port_close() {}
const char* platform_error() { return ""; }
void platform_wait_ms(uint32_t) {}
