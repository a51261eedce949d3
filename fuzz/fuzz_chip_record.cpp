// Fuzzes the chip database record reader with whole database files. Each input is read record
// by record twice, from a byte buffer and from an open file of the same bytes, and the two
// readings must agree read for read. Every read must also keep what the search over the
// database relies on: fields it did not store keep the record before, the chip name is a
// terminated word that fits its buffer, a fault names the field the read stopped at, every
// read that stores a field moves on through the data, and once a read stores nothing, so does
// the next.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chipdb/chip_record_reader.h"
#include "memory_file.h"

namespace {

[[noreturn]] void fail(const char* what, unsigned record)
{
    std::fprintf(stderr, "chip record fuzz: record %u: %s\n", record, what);
    std::abort();
}

void expect(bool condition, const char* what, unsigned record)
{
    if (!condition)
        fail(what, record);
}

bool is_white(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool same_record(const chip_description& a, const chip_description& b)
{
    return a.id0 == b.id0 && a.id1 == b.id1 && a.id2 == b.id2 &&
           std::memcmp(a.type, b.type, sizeof a.type) == 0 && a.size_Flash == b.size_Flash &&
           a.size_EEPROM == b.size_EEPROM && a.size_Page == b.size_Page;
}

// Field i of the record (0 to 6, in file order) is the same in both.
bool same_field(const chip_description& a, const chip_description& b, int i)
{
    switch (i) {
    case 0: return a.id0 == b.id0;
    case 1: return a.id1 == b.id1;
    case 2: return a.id2 == b.id2;
    case 3: return std::memcmp(a.type, b.type, sizeof a.type) == 0;
    case 4: return a.size_Flash == b.size_Flash;
    case 5: return a.size_EEPROM == b.size_EEPROM;
    default: return a.size_Page == b.size_Page;
    }
}

// The field a fault belongs to, in file order.
int field_of(record_fault fault)
{
    switch (fault) {
    case record_fault::none: break;
    case record_fault::type_too_long:
    case record_fault::type_holds_zero: return 3;
    case record_fault::flash_too_wide: return 4;
    case record_fault::eeprom_too_wide: return 5;
    case record_fault::page_too_wide: return 6;
    }
    return -1;
}

// Where the reader stands in the byte source: a read that stored a field must have moved it.
struct position {
    size_t offset;
    int next;
    bool ended;
    bool operator==(const position&) const = default;
};

position where(const chip_source& source)
{
    return {source.offset, source.next, source.ended};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    chip_source bytes = chip_source_of_bytes(data, size);
    FILE* file = std::fopen(memory_file_holding(data, size), "r");
    expect(file != nullptr, "cannot open the input's memory file", 0);
    chip_source from_file = chip_source_of_file(file);
    chip_description record{};
    chip_description file_record{};

    // Each read that stores a field takes at least one character, so a search ends after at
    // most size + 1 reads.
    unsigned record_number = 1;
    for (;; ++record_number) {
        expect(record_number <= size + 2, "the reads do not come to an end", record_number);
        const chip_description before = record;
        const position start = where(bytes);
        int fields = read_chip_record(bytes, &record);
        int file_fields = read_chip_record(from_file, &file_record);

        expect(fields >= 0 && fields <= 7, "field count out of range", record_number);
        expect(fields == file_fields, "file and buffer store different fields", record_number);
        expect(bytes.fault == from_file.fault, "file and buffer see different faults",
               record_number);
        expect(bytes.line == from_file.line, "file and buffer count lines differently",
               record_number);
        expect(same_record(record, file_record), "file and buffer read different values",
               record_number);

        for (int i = fields; i < 7; ++i)
            expect(same_field(record, before, i), "a field the read did not store changed",
                   record_number);
        const char* end = static_cast<const char*>(std::memchr(record.type, 0, chip_type_size));
        expect(end != nullptr, "chip name not terminated in its buffer", record_number);
        if (fields >= 4) {
            expect(end != record.type, "an empty chip name was stored", record_number);
            for (const char* c = record.type; c < end; ++c)
                expect(!is_white(*c) && *c != 0x1a, "chip name holds white space or Ctrl-Z",
                       record_number);
        }
        if (bytes.fault != record_fault::none)
            expect(field_of(bytes.fault) == fields, "fault does not name the field read stopped at",
                   record_number);
        if (fields == 7)
            expect(bytes.fault == record_fault::none, "a whole record with a fault",
                   record_number);
        if (fields > 0)
            expect(!(where(bytes) == start), "a read stored a field without taking a character",
                   record_number);
        if (fields == 0)
            break;
    }

    const chip_description last = record;
    expect(read_chip_record(bytes, &record) == 0 && read_chip_record(from_file, &file_record) == 0,
           "a read after the search's end stored a field", record_number + 1);
    expect(same_record(record, last), "a read that stored nothing changed the record",
           record_number + 1);
    std::fclose(file);
    return 0;
}
