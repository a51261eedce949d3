// The S-record reader. A record is 'S', a type digit and digit pairs: the count of the bytes
// that follow it (address, data, checksum), the address, the data, and a checksum that is the
// ones' complement of the sum of the count, address and data bytes.
#include "image/srec_reader.h"

#include "image/text_records.h"

namespace {

struct srec_record {
    char type;   // '0' to '9', never '4'
    uint8_t bytes[longest_record_bytes];
    size_t length;   // count, address, data, checksum
    unsigned address_bytes;
    uint64_t address;
    const uint8_t* data() const { return bytes + 1 + address_bytes; }
    size_t data_length() const { return length - 2 - address_bytes; }
};

// The bytes of a record's address field: S0, S1, S5 and S9 two, S2, S6 and S8 three, S3 and S7
// four. 0 for the reserved S4 and for what is no type digit.
unsigned address_bytes_of(char type)
{
    switch (type) {
    case '0':
    case '1':
    case '5':
    case '9': return 2;
    case '2':
    case '6':
    case '8': return 3;
    case '3':
    case '7': return 4;
    default: return 0;
    }
}

bool parse_record(const text_line& line, srec_record* record, image_fault* fault)
{
    if (line.chars[0] != 'S') {
        *fault = not_a_record(line, "the line is neither blank nor a record beginning with 'S'");
        return false;
    }
    if (line.length < 2) {
        *fault = not_a_record(line, "the record has no type digit after 'S'");
        return false;
    }
    record->type = line.chars[1];
    record->address_bytes = address_bytes_of(record->type);
    if (record->address_bytes == 0) {
        *fault =
            not_a_record(line, "character 2 (%s) is none of the S-record types (0 to 3, 5 to 9)",
                         name_of_char(record->type).text);
        return false;
    }
    if (!decode_digit_pairs(line, 2, record->bytes, &record->length, fault))
        return false;
    if (record->length == 0) {
        *fault = not_a_record(line, "the record is cut short: it has no byte count");
        return false;
    }
    if (record->length != record->bytes[0] + 1u) {
        *fault = not_a_record(line, "the byte count says %u bytes follow it, the record holds %zu",
                              record->bytes[0], record->length - 1);
        return false;
    }
    if (record->length < record->address_bytes + 2u) {
        *fault = not_a_record(line,
                              "an S%c record holds %u address bytes and a checksum, this one "
                              "%zu bytes",
                              record->type, record->address_bytes, record->length - 1);
        return false;
    }
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < record->length; ++i)
        sum += record->bytes[i];
    uint8_t needed = static_cast<uint8_t>(~sum & 0xFF);
    uint8_t checksum = record->bytes[record->length - 1];
    if (checksum != needed) {
        *fault = not_a_record(line, "the checksum is %02X, the record's bytes need %02X", checksum,
                              needed);
        return false;
    }
    record->address = 0;
    for (unsigned i = 0; i < record->address_bytes; ++i)
        record->address = record->address << 8 | record->bytes[1 + i];
    bool counts_or_ends = record->type >= '5';
    if (counts_or_ends && record->data_length() != 0) {
        *fault = not_a_record(line,
                              "an S%c record holds only its %u-byte address field, this one %zu "
                              "bytes more",
                              record->type, record->address_bytes, record->data_length());
        return false;
    }
    return true;
}

}  // namespace

image_fault read_srec(FILE* file, sparse_image* image)
{
    record_walk walk("S-record", 'S');
    uint64_t data_records = 0;
    srec_record record;
    while (next_record(file, &walk)) {
        const text_line& line = walk.line;
        if (!parse_record(line, &record, &walk.fault))
            return walk.fault;
        if (walk.end_line != 0)
            return record_after_end(walk);

        image_conflict conflict;
        switch (record.type) {
        case '1':
        case '2':
        case '3':
            ++data_records;
            if (!define_image_bytes(image, record.address, record.data(), record.data_length(),
                                    record_origin(line), &conflict))
                return conflicting_record(line, conflict);
            break;
        case '5':
        case '6':
            // A count tells a reader that no data record was lost between the header and here.
            if (record.address != data_records)
                return bad_record(line,
                                  "the S%c record counts %llu data records, the file holds "
                                  "%llu before it",
                                  record.type, static_cast<unsigned long long>(record.address),
                                  static_cast<unsigned long long>(data_records));
            break;
        case '7':
        case '8':
        case '9': walk.end_line = line.number; break;
        default: break;   // S0: a header, the file's name or a note
        }
    }
    return walk_outcome(walk, "(S7, S8 or S9)");
}
