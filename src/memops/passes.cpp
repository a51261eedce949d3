// PLACEHOLDER until the memory passes land.
#include "memops/passes.h"

FILE* dump_file = nullptr;
FILE* image_file = nullptr;
bool verify_differences_found = false;

void show_progress(const char*, const char*, uint32_t) {}
void save_flash(const char*) {}
void save_eeprom(const char*) {}
void check_flash_erased() {}
void check_eeprom_erased() {}
void program_flash() {}
void program_eeprom() {}
void verify_flash() {}
void verify_eeprom() {}
void report_count_error(uint32_t) {}
