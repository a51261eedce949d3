// PLACEHOLDER until the port and line driver lands: keeps the run frame linking.
#include "isp/port.h"

uint8_t lpt_number = 0;
uint16_t port_base = 0;
uint16_t port_data = 0;
uint16_t port_status = 0;
uint16_t port_control = 0;
bool port_selected = false;
uint8_t line_image = 0;
uint16_t clk_num = 0;
uint16_t wr_num = 0;

void select_port() {}
void read_timing_keys() {}
void write_line_image() {}
uint8_t read_status() { return 0; }
void set_sck(int) {}
void set_reset(int) {}
void set_d3(int) {}
void set_d7(int) {}
uint8_t read_miso(uint8_t acc) { return static_cast<uint8_t>(acc << 1); }
uint8_t spi_exchange(uint8_t) { return 0; }
void prepare_lines() {}
void release_lines(bool) {}
void wait_ms(uint32_t) {}
void close_port() {}
