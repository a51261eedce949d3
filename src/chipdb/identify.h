// Identification of the connected chip in the chip database named by "-CFG".
#pragma once

#include <cstdint>

#include "chipdb/database_file.h"
#include "target/chip_description.h"

extern uint8_t code_firm;
extern uint8_t code_rom;
extern uint8_t code_chip;
extern chip_description chip_record;

// Reads the chip's signature, takes its record from the database and describes the target
// from it; stops the run when no record fits.
void identify_chip();

// The parts of the identification, for a run that names its database and part itself.

// Reads the chip's three signature bytes into code_firm, code_rom and code_chip.
void read_chip_signature();

// Which record a search takes.
enum class record_choice : uint8_t {
    name_or_signature,   // the first of the name given (exactly) or of the chip's signature
    name,                // the first of the name given, in any case
    signature,           // the first of the chip's signature
};

// Searches the open database from its start for the record the choice picks, into
// chip_record; false when the records end first. A record that cannot bound the passes, or a
// failed read, stops the run naming it.
bool search_chip_record(const database_file& found, const char* name, record_choice choice);

// How many whole records (all seven fields) the last search read: 0 after a search that found
// nothing means the file holds no chip records at all, as another programmer's file does not.
unsigned records_searched();

// The record found is the run's: its line on the console, the database closed, the target
// described from it.
void take_chip_record(const database_file& found);

// No signature read and no record taken, as in a fresh process: for a new run in the same process,
// as the tests and the benchmarks start one (the tool runs once and never calls it).
void reset_identify_state();
