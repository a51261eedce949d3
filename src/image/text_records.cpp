// Lines and digit pairs of the text image formats.
#include "image/text_records.h"

#include <cerrno>

#include "base/text_chars.h"

namespace {

// DOS tools end a text file with a Ctrl-Z, often after the last line end: nothing after it
// belongs to the file, as for the command file and the chip database.
constexpr int ctrl_z = 0x1a;

bool is_blank(int c)
{
    return c == ' ' || c == '\t';
}

bool ends_line(int c)
{
    return c == '\n' || c == '\r';
}

// A byte that no text image holds: a control character other than tab, LF and CR (a form
// feed too: 0x0C begins the jump at the reset vector of most AVR programs), DEL, or one above
// ASCII. A line that begins with one is binary data.
// How far into a line that is too long for a record a byte that no text holds is still looked
// for: a binary file shows one within its first bytes, and a pipe of endless text is not read on
// for ever.
constexpr size_t binary_search_reach = 8 * longest_record;

bool is_binary_byte(int c)
{
    return (c < ' ' && c != '\t' && c != '\n' && c != '\r') || c >= 0x7F;
}

int digit_value(char c)
{
    return hex_digit(static_cast<unsigned char>(c));
}

image_fault read_fault()
{
    image_fault fault;
    fault.kind = image_fault_kind::read_failed;
    fault.system_error = errno;
    return fault;
}

// The file's first character, after the UTF-8 byte-order mark that editors (Notepad) put at
// the start of a text file. What begins like the mark and is not one is left as its first
// byte, 0xEF, which begins no record, so nothing else of it needs to be given back.
int first_char(FILE* file)
{
    int c = std::getc(file);
    if (c != 0xEF)
        return c;
    bool mark = std::getc(file) == 0xBB && std::getc(file) == 0xBF;
    if (std::ferror(file))
        return EOF;
    return mark ? std::getc(file) : 0xEF;
}

// The fault of a line that holds a byte no text holds, at position (from 1) of its line: in
// the first line that is no blank one, the file is binary; after records, binary data follows
// them.
image_fault binary_fault(const record_walk& walk, int c, size_t position)
{
    const unsigned byte = static_cast<unsigned>(c);
    if (position == 1)
        return walk.records == 0 ? not_a_record(walk.line,
                                                "the line begins with byte 0x%02x, which is not "
                                                "text: the file is binary, not %s",
                                                byte, walk.format)
                                 : not_a_record(walk.line,
                                                "the line begins with byte 0x%02x, which is not "
                                                "text (binary data in a text image)",
                                                byte);
    return walk.records == 0 ? not_a_record(walk.line,
                                            "character %zu is byte 0x%02x, which is not text: the "
                                            "file is binary, not %s",
                                            position, byte, walk.format)
                             : not_a_record(walk.line,
                                            "character %zu is byte 0x%02x, which is not text "
                                            "(binary data in a text image)",
                                            position, byte);
}

}  // namespace

bool next_record(FILE* file, record_walk* walk)
{
    text_line* line = &walk->line;
    image_fault* fault = &walk->fault;
    for (;;) {
        errno = 0;
        int c = walk->started ? std::getc(file) : first_char(file);
        walk->started = true;
        if (c == EOF || c == ctrl_z) {
            if (c == EOF && std::ferror(file))
                *fault = read_fault();
            walk->at_ctrl_z = c == ctrl_z;
            return false;
        }
        ++line->number;
        // A record line is judged by its digits, each fault at its character; any other line
        // that holds a byte no text holds is binary data, wherever the byte stands: a raw
        // program may begin with a byte that prints (an rjmp's offset), and its lines are no
        // shorter than the longest record.
        const bool record_line = c == walk->mark;
        size_t length = 0;
        size_t text_end = 0;
        bool too_long = false;
        for (; c != EOF && !ends_line(c) && c != ctrl_z; c = std::getc(file)) {
            if (!record_line && is_binary_byte(c)) {
                *fault = binary_fault(*walk, c, length + 1);
                return false;
            }
            // Blanks are kept while there is room (a fault may point at one), but only the text
            // up to the last character that is not blank counts against the room. A line too
            // long is read on for a while (a record line not at all): a byte further on may
            // still show the file to be binary.
            if (!is_blank(c)) {
                if (length >= longest_record) {
                    too_long = true;
                    if (record_line || length >= binary_search_reach)
                        break;
                }
                text_end = length + 1;
            }
            if (length < longest_record)
                line->chars[length] = static_cast<char>(c);
            ++length;
        }
        if (c == EOF && std::ferror(file)) {
            *fault = read_fault();
            return false;
        }
        if (too_long) {
            *fault = not_a_record(*line, "the line is longer than any record (%zu characters)",
                                  longest_record);
            return false;
        }
        // CR LF ends one line; a CR alone ends one too.
        if (c == '\r') {
            int next = std::getc(file);
            if (next != '\n')
                std::ungetc(next, file);   // the next line's first character (EOF: nothing)
        }
        line->length = text_end;
        line->chars[text_end] = '\0';
        if (c == ctrl_z)
            std::ungetc(c, file);   // the next call sees the end
        if (text_end > 0) {
            ++walk->records;
            return true;
        }
    }
}

first_text_line look_at_first_line(FILE* file)
{
    first_text_line look;
    int c = first_char(file);
    while (is_blank(c) || ends_line(c))
        c = std::getc(file);
    if (c != ':' && c != 'S')
        return look;
    look.mark = static_cast<char>(c);
    // ":00000001FF": count, address, type, checksum; "S9030000FC": count, address, checksum.
    size_t fewest_digits = 10;
    if (c == 'S') {
        c = std::getc(file);
        if (c < '0' || c > '9')
            return look;
        fewest_digits = 8;
    }
    size_t digits = 0;
    for (c = std::getc(file); hex_digit(c) >= 0; c = std::getc(file))
        if (++digits > longest_record)
            return look;
    while (is_blank(c))
        c = std::getc(file);
    look.record_shaped = digits >= fewest_digits && (c == EOF || ends_line(c) || c == ctrl_z);
    return look;
}

bool decode_digit_pairs(const text_line& line, size_t start, uint8_t* out, size_t* count,
                        image_fault* fault)
{
    for (size_t at = start; at < line.length; ++at) {
        if (digit_value(line.chars[at]) >= 0)
            continue;
        *fault = not_a_record(line, "character %zu (%s) is not a hexadecimal digit", at + 1,
                              name_of_char(line.chars[at]).text);
        return false;
    }
    if ((line.length - start) % 2 != 0) {
        *fault = not_a_record(line, "the record has an odd number of hexadecimal digits");
        return false;
    }
    *count = (line.length - start) / 2;
    for (size_t i = 0; i < *count; ++i)
        out[i] = static_cast<uint8_t>(digit_value(line.chars[start + 2 * i]) * 16 +
                                      digit_value(line.chars[start + 2 * i + 1]));
    return true;
}

image_fault not_a_record(const text_line& line, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    image_fault fault = image_fault_va(image_fault_kind::not_this_format, image_place::line,
                                       line.number, format, arguments);
    va_end(arguments);
    return fault;
}

image_fault bad_record(const text_line& line, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    image_fault fault = image_fault_va(image_fault_kind::bad_image, image_place::line, line.number,
                                       format, arguments);
    va_end(arguments);
    return fault;
}

image_fault walk_outcome(const record_walk& walk, const char* end_record)
{
    if (walk.fault.kind != image_fault_kind::none || walk.end_line != 0)
        return walk.fault;
    if (walk.records == 0)
        return image_fault_at(image_fault_kind::bad_image, image_place::file, 0,
                              "the file %s, where an %s file holds at least its end record %s",
                              walk.line.number == 0 && !walk.at_ctrl_z ? "is empty"
                                                                       : "holds no record",
                              walk.format, end_record);
    // At the file's last line, where the end record should have been.
    return image_fault_at(image_fault_kind::bad_image, image_place::line, walk.line.number,
                          "the file ends without an end record %s: it may be cut short",
                          end_record);
}

image_fault record_after_end(const record_walk& walk)
{
    return bad_record(walk.line, "a record after the end record of line %llu",
                      static_cast<unsigned long long>(walk.end_line));
}

image_fault conflicting_record(const text_line& line, const image_conflict& conflict)
{
    return bad_record(line, "this record gives address 0x%llX the byte %02X, line %lu gave it %02X",
                      static_cast<unsigned long long>(conflict.address), conflict.later,
                      static_cast<unsigned long>(conflict.earlier_origin), conflict.earlier);
}

char_name name_of_char(char c)
{
    char_name name;
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte > ' ' && byte < 0x7F)
        std::snprintf(name.text, sizeof name.text, "'%c'", byte);
    else
        std::snprintf(name.text, sizeof name.text, "byte 0x%02x", byte);
    return name;
}
