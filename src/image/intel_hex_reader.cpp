// The Intel HEX reader. A record is ':' and digit pairs: byte count, a 16-bit address offset,
// record type, the data bytes and a checksum that makes all the record's bytes add up to 0.
#include "image/intel_hex_reader.h"

#include "image/text_records.h"

namespace {

constexpr uint8_t type_data = 0x00;
constexpr uint8_t type_end = 0x01;
constexpr uint8_t type_segment = 0x02;         // base = value × 16, offsets within 64 KiB
constexpr uint8_t type_start_segment = 0x03;   // CS:IP of an x86 program: nothing to program
constexpr uint8_t type_linear = 0x04;          // base = value × 65536
constexpr uint8_t type_start_linear = 0x05;    // EIP of a 32-bit program: nothing to program

struct hex_record {
    uint8_t bytes[longest_record_bytes];
    size_t length;   // count, address, type, data, checksum
    uint8_t count() const { return bytes[0]; }
    unsigned offset() const { return static_cast<unsigned>(bytes[1] << 8 | bytes[2]); }
    uint8_t type() const { return bytes[3]; }
    const uint8_t* data() const { return bytes + 4; }
    unsigned value16() const { return static_cast<unsigned>(bytes[4] << 8 | bytes[5]); }
};

// The record of a line, checked for everything that makes it a well-formed record.
bool parse_record(const text_line& line, hex_record* record, image_fault* fault)
{
    if (line.chars[0] != ':') {
        *fault = not_a_record(line, "the line is neither blank nor a record beginning with ':'");
        return false;
    }
    if (!decode_digit_pairs(line, 1, record->bytes, &record->length, fault))
        return false;
    if (record->length < 5) {
        *fault = not_a_record(line,
                              "the record is cut short: %zu bytes, where the count, address, "
                              "type and checksum take 5",
                              record->length);
        return false;
    }
    if (record->length != record->count() + 5u) {
        *fault = not_a_record(line, "the byte count says %u data bytes, the record holds %zu",
                              record->count(), record->length - 5);
        return false;
    }
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < record->length; ++i)
        sum += record->bytes[i];
    uint8_t needed = static_cast<uint8_t>(0x100 - (sum & 0xFF));
    uint8_t checksum = record->bytes[record->length - 1];
    if (checksum != needed) {
        *fault = not_a_record(line, "the checksum is %02X, the record's bytes need %02X", checksum,
                              needed);
        return false;
    }
    unsigned data_bytes;
    switch (record->type()) {
    case type_data: return true;
    case type_end: data_bytes = 0; break;
    case type_segment:
    case type_linear: data_bytes = 2; break;
    case type_start_segment:
    case type_start_linear: data_bytes = 4; break;
    default:
        *fault = not_a_record(line, "record type %02X is none of Intel HEX's (00 to 05)",
                              record->type());
        return false;
    }
    if (record->count() != data_bytes) {
        *fault = not_a_record(line, "a record of type %02X holds %u data bytes, this one %u",
                              record->type(), data_bytes, record->count());
        return false;
    }
    return true;
}

}  // namespace

image_fault read_intel_hex(FILE* file, sparse_image* image)
{
    record_walk walk("Intel HEX", ':');
    uint64_t base = 0;
    uint64_t segment_line = 0;   // the line of the type 02 record in force, 0 under a linear one
    hex_record record;
    while (next_record(file, &walk)) {
        const text_line& line = walk.line;
        if (!parse_record(line, &record, &walk.fault))
            return walk.fault;
        if (walk.end_line != 0)
            return record_after_end(walk);

        image_conflict conflict;
        switch (record.type()) {
        case type_data:
            // By Intel's text an offset wraps within its segment, so a record across the
            // segment's end would go on at the segment's start, where avr-objcopy's reader
            // goes on past the end instead. No writer makes such a record (a new 02 record
            // comes first), and the two readings put its end in different places: it is
            // refused. A linear address simply goes on.
            if (segment_line != 0 && record.offset() + record.count() > 0x10000)
                return bad_record(line,
                                  "the record's %u data bytes at offset 0x%04X run past the end "
                                  "of the 64 KiB segment of line %llu's type 02 record",
                                  record.count(), record.offset(),
                                  static_cast<unsigned long long>(segment_line));
            if (!define_image_bytes(image, base + record.offset(), record.data(), record.count(),
                                    record_origin(line), &conflict))
                return conflicting_record(line, conflict);
            break;
        case type_end: walk.end_line = line.number; break;
        case type_segment:
            base = static_cast<uint64_t>(record.value16()) << 4;
            segment_line = line.number;
            break;
        case type_linear:
            base = static_cast<uint64_t>(record.value16()) << 16;
            segment_line = 0;
            break;
        default: break;
        }
    }
    return walk_outcome(walk, "(type 01)");
}
