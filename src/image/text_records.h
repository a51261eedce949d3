// What Intel HEX and S-record files share: lines of hexadecimal digit pairs, each line a
// record or blank. A reader takes the file one line at a time and never more than the longest
// record at once, so a raw binary that begins like a record costs one line to tell apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "image/image_fault.h"
#include "image/sparse_image.h"

// The longest record of either format: Intel HEX ':' and 260 digit pairs (count, two address
// bytes, type, 255 data bytes, checksum) is 521 characters; an S-record of 255 counted bytes
// is 514.
constexpr size_t longest_record = 521;

// Bytes a record line decodes to at most.
constexpr size_t longest_record_bytes = 260;

struct text_line {
    char chars[longest_record + 1];
    size_t length = 0;     // without the line end and the blanks before it
    uint64_t number = 0;   // counted from 1
};

// A reader's walk over the lines of a text image.
struct record_walk {
    record_walk(const char* format_name, char record_mark) : format(format_name), mark(record_mark) {}
    const char* format;   // "Intel HEX", "S-record": for the faults that name it
    char mark;            // ':' or 'S', the first character of every record
    text_line line;
    uint64_t records = 0;    // the lines that were not blank, up to this one
    uint64_t end_line = 0;   // the line of the end record, once it has been read
    bool started = false;    // the file's start (and a byte-order mark there) is behind
    bool at_ctrl_z = false;  // the walk ended at a Ctrl-Z
    image_fault fault;
};

// Moves to the next line that is not blank (blank: nothing but spaces and tabs). A line ends at
// LF, CR LF or a CR alone (old Mac tools), and a UTF-8 byte-order mark before the first line is
// skipped, as editors leave them. False at the end of the file, and when a line is longer than
// any record, holds a byte that no text holds where no record begins (a binary file: its
// first byte may well be text, as an rjmp's offset or a tab is) or the file cannot be read
// (walk->fault says which).
bool next_record(FILE* file, record_walk* walk);

// How the walk ended once next_record gave false: its fault; or, when no end record (named by
// end_record, e.g. "(type 01)") was read, the fault of a file that may be cut short, or of one
// that holds no record at all (an empty file, which the fault names as a whole, not by a line).
image_fault walk_outcome(const record_walk& walk, const char* end_record);

// What the first line of a text file that is not blank looks like, read from the file's start
// (after a byte-order mark): its first character (':' or 'S', or 0 for any other), and whether
// it is shaped as a record of that format: the mark, for an S-record its type
// digit, then only hexadecimal digits, at least as many as the shortest record holds, then
// blanks and the line's end, all within the longest record. A wrong checksum or count still has
// the shape; a raw binary never does (its bytes are no run of digits that ends a line). Reads
// at most one line longer than the longest record.
struct first_text_line {
    char mark = 0;
    bool record_shaped = false;
};
first_text_line look_at_first_line(FILE* file);

// The digit pairs of line from position start to its end, as bytes into out (room for
// longest_record_bytes). False, with *fault filled (not_this_format), at a character that is no
// hexadecimal digit or an odd number of digits.
bool decode_digit_pairs(const text_line& line, size_t start, uint8_t* out, size_t* count,
                        image_fault* fault);

// A not_this_format fault at this line, its reason formatted as printf formats it.
[[gnu::format(printf, 2, 3)]] image_fault not_a_record(const text_line& line, const char* format,
                                                       ...);

// A bad_image fault at this line.
[[gnu::format(printf, 2, 3)]] image_fault bad_record(const text_line& line, const char* format,
                                                     ...);

// The fault of a record read after the end record.
image_fault record_after_end(const record_walk& walk);

// The origin a sparse image keeps for the bytes of this line's record.
inline uint32_t record_origin(const text_line& line)
{
    return line.number < UINT32_MAX ? static_cast<uint32_t>(line.number) : UINT32_MAX;
}

// The fault of a record that gives an address another byte than the record of an earlier line.
image_fault conflicting_record(const text_line& line, const image_conflict& conflict);

// A character of a line as a fault names it: 'G', or byte 0x00 for one that does not print.
struct char_name {
    char text[16];
};
char_name name_of_char(char c);
