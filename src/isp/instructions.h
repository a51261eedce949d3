// The AVR serial programming instructions, four bytes each over spi_exchange.
#pragma once

#include <cstdint>

void programming_enable();
void chip_erase();
uint8_t read_flash_byte(uint8_t high, uint16_t word_address);
int load_flash_byte(uint8_t high, uint16_t word_address, uint8_t data);
void write_flash_page(uint32_t byte_address);
uint8_t read_eeprom_byte(uint16_t address);
int write_eeprom_byte(uint16_t address, uint8_t data);
uint8_t read_signature_byte(uint8_t index);
uint8_t read_lock_fuse(int key_position);
void write_lock_fuse(int key_position);
// Stops the run, as the lock/fuse key at key_position itself would, when its command byte is
// missing or no hexadecimal number; sends nothing.
void check_lock_fuse_command(int key_position);
