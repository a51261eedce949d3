// Identification of the connected chip in the chip database named by "-CFG".
#pragma once

#include <cstdint>

constexpr unsigned chip_type_size = 50;   // a name of at most 49 characters

struct chip_description {
    uint16_t id0;
    uint16_t id1;
    uint16_t id2;
    char type[chip_type_size];
    uint32_t size_Flash;
    uint16_t size_EEPROM;
    uint16_t size_Page;
};

extern uint8_t code_firm;
extern uint8_t code_rom;
extern uint8_t code_chip;
extern chip_description chip_record;

void identify_chip();
