// Reads the records of a chip database, character by character, the way the scanf format
// "%x%x%x%s%lu%u%u" reads them from a DOS text file: id0, id1 and id2 in hexadecimal, the chip
// name as one word, then the flash, EEPROM and page sizes in decimal.
//
// The rules, all in chip_record_reader.cpp:
// - Fields are separated by any run of blank, tab, line feed, carriage return, vertical tab or
//   form feed; line ends mean nothing, so a record may span lines and a line may hold several.
// - A hexadecimal field is an optional 0x or 0X and the digits 0-9, a-f, A-F; a decimal field
//   is the digits 0-9. A number ends at the first character that cannot go on with it, and
//   the next field begins at that very character.
// - A number may begin with '+', which changes nothing: the value is the digits'. A '+' that
//   no digit follows is taken, and the field cannot be read there.
// - A '-' where a number begins is never read: the C library would turn it into a large
//   unsigned value, a wrong size or a signature that matches no chip. The read stops at that
//   field without storing it and sets source.fault; the record is unusable.
// - A Ctrl-Z (1A hex) ends the data as the end of the file does; nothing after it is read.
// - A read stores fields from the first on and stops at the first field it cannot read (end
//   of the data, or a character that cannot begin the field). Fields it did not reach keep
//   what the record before left in *record, and the next read begins where this one stopped.
// - An id above ffff is stored as ffff: a signature byte widened to 16 bits never equals it,
//   so an over-long id matches no chip instead of wrapping onto a real signature.
// - A value that its field cannot hold is never cut: a chip name of more than 49 characters
//   or one holding a zero byte, a flash size above 4294967295, an EEPROM or page size above
//   65535. The read stops at that field without storing it and sets source.fault; the record
//   is unusable.
#pragma once

#include <cstddef>
#include <cstdio>

#include "chipdb/identify.h"

enum class record_fault {
    none,
    type_too_long,
    type_holds_zero,
    flash_too_wide,
    eeprom_too_wide,
    page_too_wide,
    id_minus_sign,
    flash_minus_sign,
    eeprom_minus_sign,
    page_minus_sign,
};

constexpr int no_next_char = -2;

// Where the characters come from: an open file when file is not null, otherwise the bytes
// bytes[0] to bytes[size - 1]. Build one with chip_source_of_file or chip_source_of_bytes.
struct chip_source {
    FILE* file;
    const unsigned char* bytes;
    size_t size;
    size_t offset;        // next byte of bytes to take
    int next;             // the character looked at but not yet taken, or no_next_char
    bool ended;           // the end of the data or a Ctrl-Z has been met
    unsigned line;        // line of the next character, counted from 1
    record_fault fault;   // why the last read stopped at a field it could not store
};

chip_source chip_source_of_file(FILE* file);
chip_source chip_source_of_bytes(const void* bytes, size_t size);

// Reads the next record into *record field by field. Returns the number of fields stored,
// 0 to 7; 0 means that the search has nothing more to test. When source.fault is not none
// after the call, the record met a value its field cannot hold, or a minus sign, and must not
// be used.
int read_chip_record(chip_source& source, chip_description* record);

// What a fault means, for a message: "chip name longer than 49 characters", ...
const char* record_fault_text(record_fault fault);
