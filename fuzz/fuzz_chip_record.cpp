// Fuzzes the chip database record reader with whole database files. Each input is read record
// by record twice, from a byte buffer and from an open file of the same bytes, and the two
// readings must agree read for read. Every read must also keep what the search over the
// database relies on: fields it did not store keep the record before, the chip name is a
// terminated word that fits its buffer, a fault names the field the read stopped at, every
// read that stores a field moves on through the data, and once a read stores nothing, so does
// the next, unless it took a '+' that no digit followed (as the C library takes it). A read
// without a fault must store the fields the C library's conversions read from the same text,
// with their values: the digits' with or without a '+', an id beyond 16 bits held at ffff.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

// Whether a fault belongs to field i (0 to 6, in file order).
bool fault_of_field(record_fault fault, int i)
{
    switch (fault) {
    case record_fault::none: break;
    case record_fault::id_minus_sign: return i >= 0 && i <= 2;
    case record_fault::type_too_long:
    case record_fault::type_holds_zero: return i == 3;
    case record_fault::flash_too_wide:
    case record_fault::flash_minus_sign: return i == 4;
    case record_fault::eeprom_too_wide:
    case record_fault::eeprom_minus_sign: return i == 5;
    case record_fault::page_too_wide:
    case record_fault::page_minus_sign: return i == 6;
    }
    return false;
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

// The offset of the first byte not yet taken: a byte looked at but not taken is still to come.
size_t untaken(const position& p)
{
    return p.next >= 0 ? p.offset - 1 : p.offset;
}

// Whether the last byte a read took from start on is a '+'.
bool took_plus_last(const uint8_t* data, const position& start, const position& end)
{
    return untaken(end) > untaken(start) && data[untaken(end) - 1] == '+';
}

// A read from start on that met no fault stores as many fields as "%lx%lx%lx%49s%lu%u%u"
// reads from the same text (up to a Ctrl-Z, which ends the data), and a whole record holds
// what the C library reads: the C library is the model of every number and its sign.
void expect_as_the_c_library_reads(const uint8_t* data, size_t size, const position& start,
                                   int fields, const chip_description& record,
                                   unsigned record_number)
{
    const char* begin = reinterpret_cast<const char*>(data) + untaken(start);
    const char* end = reinterpret_cast<const char*>(data) + size;
    const char* ctrl_z =
        static_cast<const char*>(std::memchr(begin, 0x1a, static_cast<size_t>(end - begin)));
    // Once the reader has met the end or a Ctrl-Z, no text is left for either.
    const std::string text =
        start.ended ? std::string() : std::string(begin, ctrl_z != nullptr ? ctrl_z : end);
    unsigned long id[3] = {};
    char type[chip_type_size] = {};
    unsigned long flash = 0;
    unsigned eeprom = 0;
    unsigned page = 0;
    int library_fields = std::sscanf(text.c_str(), "%lx%lx%lx%49s%lu%u%u", &id[0], &id[1],
                                     &id[2], type, &flash, &eeprom, &page);
    if (library_fields == EOF)
        library_fields = 0;
    expect(fields == library_fields, "a field count other than the C library's", record_number);
    if (fields != 7)
        return;
    const uint16_t ids[3] = {record.id0, record.id1, record.id2};
    for (int i = 0; i < 3; ++i)
        expect(ids[i] == (id[i] > 0xffff ? 0xffff : id[i]), "an id other than the C library's",
               record_number);
    expect(std::strcmp(type, record.type) == 0, "a name other than the C library's", record_number);
    expect(flash == record.size_Flash && eeprom == record.size_EEPROM && page == record.size_Page,
           "a size other than the C library's", record_number);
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
    bool search_end_took_plus = false;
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
            expect(fault_of_field(bytes.fault, fields),
                   "fault does not name the field read stopped at", record_number);
        if (fields == 7)
            expect(bytes.fault == record_fault::none, "a whole record with a fault",
                   record_number);
        if (bytes.fault == record_fault::none)
            expect_as_the_c_library_reads(data, size, start, fields, record, record_number);
        if (fields > 0)
            expect(!(where(bytes) == start), "a read stored a field without taking a character",
                   record_number);
        if (fields == 0) {
            search_end_took_plus = took_plus_last(data, start, where(bytes));
            break;
        }
    }

    const chip_description last = record;
    const int after_end = read_chip_record(bytes, &record);
    expect(after_end == read_chip_record(from_file, &file_record),
           "file and buffer store different fields", record_number + 1);
    if (!search_end_took_plus) {
        expect(after_end == 0, "a read after the search's end stored a field", record_number + 1);
        expect(same_record(record, last), "a read that stored nothing changed the record",
               record_number + 1);
    }
    std::fclose(file);
    return 0;
}
