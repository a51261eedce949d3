// PLACEHOLDER until identification lands.
#include "chipdb/identify.h"

uint8_t code_firm = 0;
uint8_t code_rom = 0;
uint8_t code_chip = 0;
chip_description chip_record = {};

void identify_chip() {}
