// Whole-memory passes over flash and EEPROM.
#pragma once

#include <cstdint>
#include <cstdio>

extern FILE* dump_file;
extern FILE* image_file;
// Set when a verification pass found differing bytes; the run then ends with status 2.
extern bool verify_differences_found;

void show_progress(const char* label, const char* name, uint32_t count);
void save_flash(const char* file_name);
void save_eeprom(const char* file_name);
void check_flash_erased();
void check_eeprom_erased();
void program_flash();
void program_eeprom();
void verify_flash();
void verify_eeprom();
void report_count_error(uint32_t count);
