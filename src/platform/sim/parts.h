// The facts of every AVR part the simulated board can carry, as their datasheets give them for
// serial programming. The table itself is generated from tools/avr-parts.tsv (part_table.cpp,
// tools/gen_sim_parts.py).
#pragma once

#include <cstdint>

// Room for the largest part of the table; the generated table checks that it fits.
constexpr uint32_t max_flash_bytes = 262144;
constexpr uint32_t max_eeprom_bytes = 8192;
constexpr uint32_t max_page_bytes = 256;

// The chip's lock and fuse bytes, in the bit order of the instructions that write them.
constexpr unsigned reg_lock = 0;
constexpr unsigned reg_fuse = 1;
constexpr unsigned reg_hfuse = 2;
constexpr unsigned reg_efuse = 3;
constexpr unsigned register_count = 4;

// What a bit of a lock/fuse read answers: register * 8 + bit, or a constant.
constexpr int8_t source_one = -1;
constexpr int8_t source_zero = -2;

// A lock/fuse read: b1 exactly, the fixed bits of b2 and b3; the answer in b4, bit by bit.
struct lock_fuse_read {
    uint8_t b1;
    uint8_t b2_mask, b2_value;
    uint8_t b3_mask, b3_value;
    int8_t source[8];   // indexed by the answer's bit number
};

// A lock/fuse write: b1 is 0xAC; the fixed bits of b2 and b3 select it; the data bits stand in
// byte data_byte (2 to 4) under data_mask and go to the same bits of the register.
struct lock_fuse_write {
    uint8_t b2_mask, b2_value;
    uint8_t b3_mask, b3_value;
    uint8_t data_byte;
    uint8_t data_mask;
    uint8_t reg;
};

struct part_info {
    const char* name;
    uint8_t signature[3];
    uint32_t flash_bytes;
    uint16_t page_bytes;         // 0: flash is written byte by byte
    uint16_t eeprom_bytes;
    uint32_t flash_write_us[2];  // fastest and slowest byte or page write
    uint32_t eeprom_write_us[2];
    uint32_t erase_us;
    // What a read of the byte being written answers: during the first half of the write (the
    // EEPROM's automatic erase of the byte) and during the second half.
    uint8_t flash_poll[2];
    uint8_t eeprom_poll[2];
    uint8_t lb1_bit, lb2_bit;    // positions of LB1 and LB2 in the lock register, 0xFF none
    // AT90S parts whose lock bits cannot be read: in lock mode 3 their signature reads 00 01 02.
    bool lock_hides_signature;
    uint8_t read_count;
    lock_fuse_read reads[register_count];
    uint8_t write_count;
    lock_fuse_write writes[register_count];
};

extern const part_info part_table[];
extern const unsigned part_count;

// The part of this name, in any case; nullptr when the table has none.
const part_info* find_part(const char* name);

// Whether the part has an extended fuse byte: an instruction of it reads or writes reg_efuse.
bool has_extended_fuse(const part_info& part);
