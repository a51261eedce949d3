// PLACEHOLDER until the serial programming instructions land.
#include "isp/instructions.h"

void programming_enable() {}
void chip_erase() {}
uint8_t read_flash_byte(uint8_t, uint16_t) { return 0xff; }
int load_flash_byte(uint8_t, uint16_t, uint8_t) { return 1; }
void write_flash_page(uint32_t) {}
uint8_t read_eeprom_byte(uint16_t) { return 0xff; }
int write_eeprom_byte(uint16_t, uint8_t) { return 1; }
uint8_t read_signature_byte(uint8_t) { return 0; }
uint8_t read_lock_fuse(int) { return 0; }
void write_lock_fuse(int) {}
