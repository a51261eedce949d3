// Identification: the chip's signature bytes, then the first record of the chip database
// named by "-CFG" that the "-T" name or the signature picks, which describes the target.
#include "chipdb/identify.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "base/fatal_stop.h"
#include "base/file_reason.h"
#include "base/open_files.h"
#include "chipdb/chip_record_reader.h"
#include "chipdb/database_file.h"
#include "command/command_file.h"
#include "isp/instructions.h"
#include "platform/console.h"
#include "target/target.h"

uint8_t code_firm = 0;
uint8_t code_rom = 0;
uint8_t code_chip = 0;
chip_description chip_record = {};

namespace {

constexpr int record_fields = 7;   // three signature bytes, the name, flash, EEPROM, page
unsigned whole_records = 0;        // of the last search

// Whether the read stopped before this record's name was stored: chip_record.type then
// still holds the name of the record before, which must not be shown as this one's.
bool fault_before_name(record_fault fault)
{
    return fault == record_fault::id_minus_sign || fault == record_fault::type_too_long ||
           fault == record_fault::type_holds_zero;
}

// A record whose value does not fit its field, or that gives a number a minus sign, cannot
// bound the memory passes: stop and say which record it is, by its place in the file and its
// line, so the user can mend it.
[[noreturn]] void stop_on_unusable_record(const chip_source& source, unsigned record)
{
    if (fault_before_name(source.fault))
        fatal_stop("Config file record %u, line %u: %s", record, source.line,
                   record_fault_text(source.fault));
    fatal_stop("Config file record %u, line %u, %s: %s", record, source.line, chip_record.type,
               record_fault_text(source.fault));
}

// The codes the chip gave, so that a chip without a record can be added to the database.
[[noreturn]] void stop_not_in_database()
{
    console_print("\n          Code firm: %02x", code_firm);
    console_print("\n          Code ROM : %02x", code_rom);
    console_print("\n          Code chip: %02x", code_chip);
    fatal_stop("Type chip is not data base!");
}

// An editor (Notepad) may put a UTF-8 byte-order mark before the first record. It is skipped;
// any other start is left as it was. A start of 0xEF that is no mark can begin no record, so
// where the file cannot be wound back the search ends there, as the reader would end it.
void skip_byte_order_mark(FILE* database)
{
    const int first = std::getc(database);
    if (first != 0xEF) {
        if (first != EOF)
            std::ungetc(first, database);
        return;
    }
    if (std::getc(database) == 0xBB && std::getc(database) == 0xBF)
        return;
    if (std::fseek(database, 0, SEEK_SET) != 0)
        stop_not_in_database();
}

bool signature_matches(const chip_description& record)
{
    return record.id0 == code_firm && record.id2 == code_chip && record.id1 == code_rom;
}

}  // namespace

void read_chip_signature()
{
    code_firm = read_signature_byte(0);
    code_rom = read_signature_byte(1);
    code_chip = read_signature_byte(2);
}

bool search_chip_record(const database_file& found, const char* name, record_choice choice)
{
    // A second search goes back to the start; the first reads the database as it comes, which
    // may be a pipe.
    FILE* database = found.file;
    if (std::ftell(database) > 0 && std::fseek(database, 0, SEEK_SET) != 0)
        fatal_stop("Opening config file! %s: %s", found.path.c_str(), file_reason(errno));
    chip_record = {};
    skip_byte_order_mark(database);

    // Each record is read over chip_record in place: the fields that a record cut short does
    // not reach keep the values of the record before it, and the first record starts from 0.
    chip_source source = chip_source_of_file(database);
    whole_records = 0;
    for (unsigned record = 1;; ++record) {
        errno = 0;
        int fields = read_chip_record(source, &chip_record);
        // A read that fails (the name is a directory, an I/O error) looks like the end of the
        // records to the reader: the chip would be reported missing from a database that was
        // never read.
        if (std::ferror(database))
            fatal_stop("Opening config file! %s: %s", found.path.c_str(), file_reason(errno));
        if (source.fault != record_fault::none)
            stop_on_unusable_record(source, record);
        if (fields == 0)
            return false;
        whole_records += fields == record_fields ? 1u : 0u;
        switch (choice) {
        case record_choice::name_or_signature:
            if ((name != nullptr && std::strcmp(chip_record.type, name) == 0) || signature_matches(chip_record))
                return true;
            break;
        case record_choice::name:
            if (strcasecmp(chip_record.type, name) == 0)
                return true;
            break;
        case record_choice::signature:
            if (signature_matches(chip_record))
                return true;
            break;
        }
    }
}

void take_chip_record(const database_file& found)
{
    console_print("\n %02x %02x %02x %s ROM: %lu EEPROM: %u PAGE: %u", code_firm, code_rom,
                  code_chip, chip_record.type, static_cast<unsigned long>(chip_record.size_Flash),
                  static_cast<unsigned>(chip_record.size_EEPROM),
                  static_cast<unsigned>(chip_record.size_Page));
    close_file(found.file);
    describe_target(chip_record);
    report_target_timing();
}

void identify_chip()
{
    // The chip is asked first, so that its codes are known whatever the command file lacks.
    read_chip_signature();

    int cfg = find_key(key_id::cfg);
    if (cfg == key_absent)
        fatal_stop("Not config file");
    const char* database_name = require_argument(cfg, 1);
    // Left open on every stop below: the fatal stop closes it with all other files. The line
    // shows the path opened, which is the name as given unless the data folder supplied it.
    const database_file found = open_chip_database(database_name);
    console_print("\nConfig  file: %s", found.path.c_str());

    const char* named_type = argument_of(key_id::t);

    if (found.file == nullptr)
        fatal_stop("Opening config file! %s", found.failure.c_str());
    if (!search_chip_record(found, named_type, record_choice::name_or_signature))
        stop_not_in_database();
    take_chip_record(found);
}

unsigned records_searched() { return whole_records; }

void reset_identify_state()
{
    code_firm = code_rom = code_chip = 0;
    chip_record = {};
    whole_records = 0;
}
