// The Intel HEX and S-record readers on hand-made files: the records they accept and the
// addresses they give the bytes, and a table of malformed files with the line and the reason
// each is refused for.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "image/intel_hex_reader.h"
#include "image/srec_reader.h"
#include "support/image_files.h"
#include "support/image_text.h"

namespace {

using bytes = std::vector<uint8_t>;

// The records of the shared helpers under short names.
constexpr auto hex = hex_record;
constexpr auto srec = srec_record;
constexpr auto pairs = digit_pairs;

struct read_result {
    image_fault fault;
    sparse_image image;
};

read_result read_with(image_fault (*reader)(FILE*, sparse_image*), const std::string& text,
                      uint32_t limit = test_limit)
{
    read_result result{{}, empty_image(limit)};
    FILE* file = file_holding(text);
    result.fault = reader(file, &result.image);
    std::fclose(file);
    return result;
}

// The defined bytes of an image, by address.
std::map<uint32_t, uint8_t> defined_bytes(const sparse_image& image)
{
    std::map<uint32_t, uint8_t> defined;
    for (uint32_t a = 0; a < image_end(image); ++a)
        if (image_defines(image, a))
            defined[a] = image.bytes[a];
    return defined;
}

// Checks that text reads as the image that defines exactly want.
void expect_image(image_fault (*reader)(FILE*, sparse_image*), const std::string& text,
                  const std::map<uint32_t, uint8_t>& want)
{
    read_result got = read_with(reader, text);
    ASSERT_EQ(got.fault.kind, image_fault_kind::none) << got.fault.reason << "\n" << text;
    EXPECT_EQ(defined_bytes(got.image), want) << text;
    EXPECT_EQ(got.image.defined, want.size());
    if (!want.empty()) {
        EXPECT_EQ(got.image.highest, want.rbegin()->first);
        EXPECT_EQ(image_end(got.image), want.rbegin()->first + 1);
    }
    for (uint32_t a = 0; a < image_end(got.image); ++a) {
        if (!image_defines(got.image, a)) {
            EXPECT_EQ(got.image.bytes[a], 0xFF) << "hole at " << a;
        }
    }
}

std::map<uint32_t, uint8_t> run_at(uint32_t address, const bytes& data)
{
    std::map<uint32_t, uint8_t> run;
    for (size_t i = 0; i < data.size(); ++i)
        run[static_cast<uint32_t>(address + i)] = data[i];
    return run;
}

std::map<uint32_t, uint8_t> joined(std::map<uint32_t, uint8_t> a,
                                   const std::map<uint32_t, uint8_t>& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

const bytes four = {0x0C, 0x94, 0x34, 0x00};
const bytes sixteen = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                       0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

TEST(intel_hex, data_records_define_their_bytes_and_leave_holes_between)
{
    expect_image(read_intel_hex, hex(0, 0x0000, four) + hex(0, 0x0100, sixteen) + hex_end,
                 joined(run_at(0, four), run_at(0x100, sixteen)));
    // An empty data record and an empty file of records up to the end define nothing.
    expect_image(read_intel_hex, hex(0, 0x0040, {}) + hex_end, {});
}

TEST(intel_hex, accepts_lower_case_crlf_blank_lines_trailing_blanks_and_a_last_line_without_lf)
{
    std::string lower = ":040000000c94340028\n";
    ASSERT_EQ(lower, [] {
        std::string upper = hex(0, 0, four);
        for (char& c : upper)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return upper;
    }());
    expect_image(read_intel_hex, lower + ":00000001ff", run_at(0, four));
    expect_image(
        read_intel_hex,
        "\n  \t\r\n" + hex(0, 0, four).insert(19, "\r") + "\r\n \n" + ":00000001FF \t\r\n\n",
        run_at(0, four));
}

TEST(text_images, a_ctrl_z_ends_the_file_as_dos_tools_wrote_it)
{
    // After the end record's line end, or right after the end record on its line, and with
    // anything after it, which is no longer the file's.
    for (const std::string& tail : {std::string("\r\n\x1a"), std::string("\x1a"),
                                    std::string("\r\n\x1a:0400000012345678FF\r\n")}) {
        SCOPED_TRACE(tail.size());
        expect_image(read_intel_hex, hex(0, 0, four) + ":00000001FF" + tail, run_at(0, four));
    }
    // Before the end record it ends the file all the same: one cut short.
    EXPECT_EQ(read_with(read_intel_hex, hex(0, 0, four) + "\x1a" + hex_end).fault.kind,
              image_fault_kind::bad_image);
}

TEST(text_images, a_byte_order_mark_and_lines_ended_by_cr_alone_read_as_editors_leave_them)
{
    const std::string bom = "\xEF\xBB\xBF";
    const std::string hex_text = hex(0, 0, four) + "\n" + hex(0, 0x10, sixteen) + hex_end;
    const std::string srec_text = srec('1', 0, 2, four) + srec('1', 0x10, 2, sixteen) + srec_end;
    const auto want = joined(run_at(0, four), run_at(0x10, sixteen));
    for (const std::string& ending : {std::string("\n"), std::string("\r"), std::string("\r\n")}) {
        SCOPED_TRACE(pairs({static_cast<uint8_t>(ending[0])}));
        for (const std::string& start : {std::string(), bom}) {
            expect_image(read_intel_hex, start + with_line_ends(hex_text, ending), want);
            expect_image(read_srec, start + with_line_ends(srec_text, ending), want);
        }
        // A CR alone counts as one line end and CR LF as one, so a fault names the line an
        // editor shows.
        read_result bad = read_with(read_intel_hex, bom + with_line_ends(hex_text + ":00", ending));
        EXPECT_EQ(bad.fault.where, 5u) << bad.fault.reason;
    }
    // The mark only counts at the very start: after a blank line it is binary data.
    read_result late = read_with(read_intel_hex, "\n" + bom + hex_text);
    EXPECT_EQ(late.fault.where, 2u);
}

TEST(intel_hex, start_address_records_03_and_05_are_ignored)
{
    expect_image(read_intel_hex,
                 hex(3, 0, {0x12, 0x34, 0x56, 0x78}) + hex(0, 0, four) +
                     hex(5, 0, {0x00, 0x00, 0x01, 0x00}) + hex_end,
                 run_at(0, four));
}

TEST(intel_hex, extended_addresses_02_and_04_place_the_records_that_follow)
{
    // 04: the upper 16 bits of a linear address; a record runs on across 64 KiB.
    expect_image(read_intel_hex, hex(4, 0, {0x00, 0x01}) + hex(0, 0x0010, four) + hex_end,
                 run_at(0x10010, four));
    expect_image(read_intel_hex, hex(4, 0, {0x00, 0x01}) + hex(0, 0xFFF8, sixteen) + hex_end,
                 run_at(0x1FFF8, sixteen));
    // 02: a segment base of 16-byte paragraphs, as avr-objcopy writes above 64 KiB.
    expect_image(read_intel_hex, hex(2, 0, {0x10, 0x00}) + hex(0, 0xF000, four) + hex_end,
                 run_at(0x1F000, four));
    expect_image(read_intel_hex, hex(2, 0, {0x12, 0x34}) + hex(0, 0x0005, four) + hex_end,
                 run_at(0x12345, four));
    // A record may end at its segment's last byte (one across it is refused, below).
    expect_image(read_intel_hex, hex(2, 0, {0x10, 0x00}) + hex(0, 0xFFF0, sixteen) + hex_end,
                 run_at(0x1FFF0, sixteen));
    // The last extended address record counts, of either type.
    expect_image(read_intel_hex,
                 hex(2, 0, {0x10, 0x00}) + hex(4, 0, {0x00, 0x00}) + hex(0, 0x0020, four) +
                     hex(4, 0, {0x00, 0x02}) + hex(2, 0, {0x30, 0x00}) + hex(0, 0x0000, four) +
                     hex_end,
                 joined(run_at(0x20, four), run_at(0x30000, four)));
}

TEST(intel_hex, a_byte_given_twice_with_the_same_value_is_fine)
{
    expect_image(
        read_intel_hex,
        hex(0, 0, sixteen) + hex(0, 4, bytes(sixteen.begin() + 4, sixteen.begin() + 8)) + hex_end,
        run_at(0, sixteen));
}

TEST(s_record, data_records_of_each_address_width)
{
    expect_image(
        read_srec,
        "S00F000068656C6C6F202020202000003C\n" + srec('1', 0x0010, 2, four) +
            srec('2', 0x01F000, 3, four) + srec('3', 0x00030000, 4, sixteen) + srec_end,
        joined(joined(run_at(0x10, four), run_at(0x1F000, four)), run_at(0x30000, sixteen)));
}

TEST(s_record, counts_that_match_end_records_of_any_width_lower_case_and_crlf)
{
    std::string file = srec('1', 0, 2, four) + srec('1', 4, 2, four) + srec('5', 2, 2, {}) +
                       srec('1', 8, 2, four) + srec('6', 3, 3, {}) + srec('8', 0, 3, {});
    std::map<uint32_t, uint8_t> want =
        joined(run_at(0, four), joined(run_at(4, four), run_at(8, four)));
    expect_image(read_srec, file, want);
    std::string lower;
    for (char c : file)
        lower += c == '\n' ? std::string("\r\n")
                           : std::string(1, c == 'S' ? c : static_cast<char>(std::tolower(c)));
    expect_image(read_srec, "\n \t\n" + lower + "\r\n\n", want);
    expect_image(read_srec, srec('3', 0x10000, 4, four) + srec('7', 0, 4, {}),
                 run_at(0x10000, four));
}

// A malformed file: where the reader stops and why.
struct malformed_case {
    const char* what;
    std::string text;
    uint64_t line;
    image_fault_kind kind;
    const char* reason;   // the whole reason
};

void expect_refused(image_fault (*reader)(FILE*, sparse_image*), const malformed_case& c)
{
    read_result got = read_with(reader, c.text);
    EXPECT_EQ(got.fault.kind, c.kind) << c.what;
    // Line 0: a fault of the file as a whole.
    EXPECT_EQ(got.fault.place, c.line == 0 ? image_place::file : image_place::line) << c.what;
    EXPECT_EQ(got.fault.where, c.line) << c.what;
    EXPECT_EQ(got.fault.reason, c.reason) << c.what;
}

constexpr image_fault_kind not_hex = image_fault_kind::not_this_format;
constexpr image_fault_kind bad = image_fault_kind::bad_image;

TEST(intel_hex, malformed_files_name_the_line_and_the_reason)
{
    const std::string data = hex(0, 0, four);
    const malformed_case cases[] = {
        {"bad checksum", data + ":0100000055AB\n" + hex_end, 2, not_hex,
         "the checksum is AB, the record's bytes need AA"},
        {"no colon", "0100000055AA\n" + hex_end, 1, not_hex,
         "the line is neither blank nor a record beginning with ':'"},
        {"blank before the colon", " " + data + hex_end, 1, not_hex,
         "the line is neither blank nor a record beginning with ':'"},
        {"non-hex character", data + ":01000000G5AA\n", 2, not_hex,
         "character 10 ('G') is not a hexadecimal digit"},
        {"zero byte",
         std::string(":0100\0"
                     "00055AA\n",
                     15) +
             hex_end,
         1, not_hex, "character 6 (byte 0x00) is not a hexadecimal digit"},
        {"blank inside", ":01000000 55AA\n" + hex_end, 1, not_hex,
         "character 10 (byte 0x20) is not a hexadecimal digit"},
        {"odd digit count", ":0100000055A\n" + hex_end, 1, not_hex,
         "the record has an odd number of hexadecimal digits"},
        {"count above the data", ":0200000055A9\n" + hex_end, 1, not_hex,
         "the byte count says 2 data bytes, the record holds 1"},
        {"count below the data", ":00000000550000\n" + hex_end, 1, not_hex,
         "the byte count says 0 data bytes, the record holds 2"},
        {"cut short", ":000000\n" + hex_end, 1, not_hex,
         "the record is cut short: 3 bytes, where the count, address, type and checksum take 5"},
        {"unknown type", hex(6, 0, {}) + hex_end, 1, not_hex,
         "record type 06 is none of Intel HEX's (00 to 05)"},
        {"04 of three bytes", hex(4, 0, {0, 1, 2}) + hex_end, 1, not_hex,
         "a record of type 04 holds 2 data bytes, this one 3"},
        {"02 of one byte", hex(2, 0, {0x10}) + hex_end, 1, not_hex,
         "a record of type 02 holds 2 data bytes, this one 1"},
        {"05 of two bytes", hex(5, 0, {0, 0}) + hex_end, 1, not_hex,
         "a record of type 05 holds 4 data bytes, this one 2"},
        {"end record with data", data + hex(1, 0, {0}), 2, not_hex,
         "a record of type 01 holds 0 data bytes, this one 1"},
        {"line longer than any record", ":" + std::string(600, '0') + "\n", 1, not_hex,
         "the line is longer than any record (521 characters)"},
        {"garbage after the end record", data + hex_end + "\n\xff\xff\xff", 4, not_hex,
         "the line begins with byte 0xff, which is not text (binary data in a text image)"},
        {"a binary file", std::string("\n\x0c\x94\x34\x00\x0c\x94:\n", 9), 2, not_hex,
         "the line begins with byte 0x0c, which is not text: the file is binary, not Intel HEX"},
        {"an erased dump", std::string(2048, '\xff'), 1, not_hex,
         "the line begins with byte 0xff, which is not text: the file is binary, not Intel HEX"},
        // An ATtiny program's vectors are rjmps: the first byte is an offset, which may be a
        // tab or a letter; the file is binary all the same.
        {"a binary file beginning with a tab", std::string("\x09\xc0\x0e\xc0\x0d\xc0", 6), 1,
         not_hex, "character 2 is byte 0xc0, which is not text: the file is binary, not Intel HEX"},
        {"a binary file beginning with a letter", std::string("*\xc0\x0e\xc0", 4), 1, not_hex,
         "character 2 is byte 0xc0, which is not text: the file is binary, not Intel HEX"},
        {"a binary line longer than any record", "o" + std::string(600, 'H') + "\x90", 1, not_hex,
         "character 602 is byte 0x90, which is not text: the file is binary, not Intel HEX"},
        {"binary data after the records in a line", data + hex_end + "\nab\x01", 4, not_hex,
         "character 3 is byte 0x01, which is not text (binary data in a text image)"},
        {"the start of a byte-order mark", "\xEF\xBB" + data + hex_end, 1, not_hex,
         "the line begins with byte 0xef, which is not text: the file is binary, not Intel HEX"},
        {"truncated: no end record", data + hex(0, 4, four) + "\n", 3, bad,
         "the file ends without an end record (type 01): it may be cut short"},
        {"empty", "", 0, bad,
         "the file is empty, where an Intel HEX file holds at least its end record (type 01)"},
        {"a byte-order mark alone", "\xEF\xBB\xBF", 0, bad,
         "the file is empty, where an Intel HEX file holds at least its end record (type 01)"},
        {"blank lines only", "\r\n \t\r\n\n", 0, bad,
         "the file holds no record, where an Intel HEX file holds at least its end record (type "
         "01)"},
        {"02 record's segment run past",
         hex(2, 0, {0x10, 0x00}) + hex(0, 0xFFF8, sixteen) + hex_end, 2, bad,
         "the record's 16 data bytes at offset 0xFFF8 run past the end of the 64 KiB segment of "
         "line 1's type 02 record"},
        {"record after the end record", data + hex_end + "\n" + hex(0, 0x10, four), 4, bad,
         "a record after the end record of line 2"},
        {"overlap with different data",
         data + hex(0, 0x40, four) + hex(0, 2, {0x34, 0x01}) + hex_end, 3, bad,
         "this record gives address 0x3 the byte 01, line 1 gave it 00"},
    };
    for (const malformed_case& c : cases)
        expect_refused(read_intel_hex, c);
}

TEST(s_record, malformed_files_name_the_line_and_the_reason)
{
    const std::string data = srec('1', 0, 2, four);
    const malformed_case cases[] = {
        {"bad checksum", data + "S1050000AA5501\n" + srec_end, 2, not_hex,
         "the checksum is 01, the record's bytes need FB"},
        {"no S", "X1050000AA55FB\n" + srec_end, 1, not_hex,
         "the line is neither blank nor a record beginning with 'S'"},
        {"S alone", "S\n" + srec_end, 1, not_hex, "the record has no type digit after 'S'"},
        {"reserved S4", "S4050000AA55FB\n" + srec_end, 1, not_hex,
         "character 2 ('4') is none of the S-record types (0 to 3, 5 to 9)"},
        {"no type digit", "SX050000AA55FB\n" + srec_end, 1, not_hex,
         "character 2 ('X') is none of the S-record types (0 to 3, 5 to 9)"},
        {"non-hex character", "S1050000AZ55FA\n" + srec_end, 1, not_hex,
         "character 10 ('Z') is not a hexadecimal digit"},
        {"odd digit count", "S1050000AA55F\n" + srec_end, 1, not_hex,
         "the record has an odd number of hexadecimal digits"},
        {"no count", "S1\n" + srec_end, 1, not_hex,
         "the record is cut short: it has no byte count"},
        {"count mismatch", "S1060000AA55FB\n" + srec_end, 1, not_hex,
         "the byte count says 6 bytes follow it, the record holds 5"},
        {"S2 too short for its address", "S2030000FC\n" + srec_end, 1, not_hex,
         "an S2 record holds 3 address bytes and a checksum, this one 3 bytes"},
        {"S9 with data", data + srec('9', 0, 2, {0x11}), 2, not_hex,
         "an S9 record holds only its 2-byte address field, this one 1 bytes more"},
        {"S5 with data", data + srec('5', 1, 2, {0x11}) + srec_end, 2, not_hex,
         "an S5 record holds only its 2-byte address field, this one 1 bytes more"},
        {"S5 counts one record too many", data + srec('5', 2, 2, {}) + srec_end, 2, bad,
         "the S5 record counts 2 data records, the file holds 1 before it"},
        {"S6 counts one too few", data + data + srec('6', 1, 3, {}) + srec_end, 3, bad,
         "the S6 record counts 1 data records, the file holds 2 before it"},
        {"truncated: no end record", "S0030000FC\n" + data, 2, bad,
         "the file ends without an end record (S7, S8 or S9): it may be cut short"},
        {"record after the end record", data + srec_end + data, 3, bad,
         "a record after the end record of line 2"},
        {"overlap with different data", data + srec('1', 3, 2, {0x01}) + srec_end, 2, bad,
         "this record gives address 0x3 the byte 01, line 1 gave it 00"},
        {"line longer than any record", "S1" + std::string(530, '0'), 1, not_hex,
         "the line is longer than any record (521 characters)"},
        {"a binary file", std::string("\0\0\0\0", 4), 1, not_hex,
         "the line begins with byte 0x00, which is not text: the file is binary, not S-record"},
        {"a binary file beginning with a letter", std::string("B\xc0\x01", 3), 1, not_hex,
         "character 2 is byte 0xc0, which is not text: the file is binary, not S-record"},
        {"empty", "", 0, bad,
         "the file is empty, where an S-record file holds at least its end record (S7, S8 or "
         "S9)"},
        {"cut at a Ctrl-Z before any record", "\x1a" + srec_end, 0, bad,
         "the file holds no record, where an S-record file holds at least its end record (S7, S8 "
         "or S9)"},
    };
    for (const malformed_case& c : cases)
        expect_refused(read_srec, c);
}

TEST(image_limit, bytes_from_the_limit_on_are_counted_but_never_kept)
{
    // A hostile address: the image stays empty however far the record reaches.
    read_result far =
        read_with(read_intel_hex, hex(4, 0, {0xFF, 0xFF}) + hex(0, 0xFFFF, sixteen) + hex_end);
    ASSERT_EQ(far.fault.kind, image_fault_kind::none);
    EXPECT_TRUE(far.image.bytes.empty());
    EXPECT_TRUE(far.image.origin.empty());
    EXPECT_EQ(far.image.defined, 0u);
    EXPECT_TRUE(far.image.any);
    EXPECT_EQ(far.image.highest, 0xFFFFFFFFull + 15);
    EXPECT_FALSE(image_fits(far.image, test_limit));

    read_result s3 = read_with(read_srec, srec('3', 0xFFFFFFF0, 4, sixteen) + srec('7', 0, 4, {}));
    ASSERT_EQ(s3.fault.kind, image_fault_kind::none);
    EXPECT_TRUE(s3.image.bytes.empty());
    EXPECT_EQ(s3.image.highest, 0xFFFFFFFFu);

    // A record across the limit keeps the part below it.
    read_result across = read_with(read_intel_hex, hex(0, 0x1FF8, sixteen) + hex_end, 0x2000);
    ASSERT_EQ(across.fault.kind, image_fault_kind::none);
    EXPECT_EQ(image_end(across.image), 0x2000u);
    EXPECT_EQ(across.image.defined, 8u);
    EXPECT_EQ(across.image.highest, 0x2007u);
    EXPECT_TRUE(image_fits(across.image, 0x2008));
    EXPECT_FALSE(image_fits(across.image, 0x2007));

    // An image that defines nothing fits every memory, even one of no bytes.
    read_result none = read_with(read_intel_hex, hex_end);
    EXPECT_TRUE(image_fits(none.image, 0));
}

TEST(image_fault, messages_name_the_file_and_the_place)
{
    read_result bad_sum = read_with(read_intel_hex, hex(0, 0, four) + ":0100000055AB\n");
    EXPECT_EQ(image_fault_message("firmware.hex", bad_sum.fault),
              "firmware.hex, line 2: the checksum is AB, the record's bytes need AA");
    image_fault at_offset =
        image_fault_at(image_fault_kind::bad_image, image_place::offset, 0x12, "machine 62");
    EXPECT_EQ(image_fault_message("a.elf", at_offset), "a.elf, offset 0x12: machine 62");
    image_fault unreadable;
    unreadable.kind = image_fault_kind::read_failed;
    unreadable.system_error = EIO;
    EXPECT_EQ(image_fault_message("a.hex", unreadable),
              "Cannot read file a.hex: Input/output error");
}

TEST(image_fault, an_image_beyond_its_memory_names_its_first_byte_beyond_and_avr_lds_other_sections)
{
    struct beyond_case {
        const char* name;
        std::string text;
        memory_kind memory;
        uint32_t size;
        const char* message;
    };
    const beyond_case cases[] = {
        {"big.hex", hex(0, 0, four) + hex(0, 0x7FF8, sixteen) + hex_end, memory_kind::flash,
         0x8000,
         "big.hex, line 2: address 0x8000 is beyond the 32768 bytes of flash (the image reaches "
         "0x8007)"},
        // The first in the file's order, not the lowest.
        {"order.hex", hex(0, 0x9000, four) + hex(0, 0x8000, four) + hex_end, memory_kind::flash,
         0x8000,
         "order.hex, line 1: address 0x9000 is beyond the 32768 bytes of flash (the image reaches "
         "0x9003)"},
        // avr-objcopy -O ihex without -R .eeprom.
        {"whole.hex", intel_hex_file({{0, "abcd"}, {0x810000, "e"}}), memory_kind::flash, 0x8000,
         "whole.hex, line 3: address 0x810000 is beyond the 32768 bytes of flash: the file holds "
         "the EEPROM section too (make the flash image without it: avr-objcopy -O ihex -R "
         ".eeprom)"},
        {"fuses.srec", srec('1', 0, 2, four) + srec('3', 0x820000, 4, {0xE2, 0xD9}) + srec_end,
         memory_kind::flash, 0x8000,
         "fuses.srec, line 2: address 0x820000 is beyond the 32768 bytes of flash (the image "
         "reaches 0x820001): the file holds the fuse, lock or signature bytes too (make the flash "
         "image without them: avr-objcopy -O srec -R .eeprom -R .fuse -R .lock -R .signature)"},
        // avr-objcopy -j .eeprom without --change-section-lma, and the whole program, for EEPROM.
        {"eeprom.eep", intel_hex_file({{0x810000, "ab"}}), memory_kind::eeprom, 1024,
         "eeprom.eep, line 2: address 0x810000 is beyond the 1024 bytes of EEPROM (the image "
         "reaches 0x810001): the file holds avr-ld's addresses, the EEPROM's from 0x810000 (make "
         "the EEPROM image with avr-objcopy -O ihex -j .eeprom --change-section-lma .eeprom=0)"},
        {"whole.eep", intel_hex_file({{0, std::string(1040, 'x')}, {0x810000, "e"}}),
         memory_kind::eeprom, 1024,
         "whole.eep, line 65: address 0x400 is beyond the 1024 bytes of EEPROM (the image reaches "
         "0x810000): the file holds avr-ld's addresses, the EEPROM's from 0x810000 (make the "
         "EEPROM image with avr-objcopy -O ihex -j .eeprom --change-section-lma .eeprom=0)"},
    };
    // Read for the memory's size, or for the largest memory before the chip is known: the
    // message is the memory's either way.
    for (const beyond_case& c : cases)
        for (uint32_t limit : {c.size, c.memory == memory_kind::flash ? 0x40000u : 0x10000u}) {
            SCOPED_TRACE(limit);
            image_reading reading = read_text_as(c.name, c.text, c.memory, limit);
            ASSERT_EQ(reading.fault.kind, image_fault_kind::none)
                << c.name << ": " << reading.fault.reason;
            ASSERT_FALSE(image_fits(reading.image, c.size)) << c.name;
            EXPECT_EQ(image_reach_message(c.name, reading.format, reading.image, c.memory, c.size),
                      c.message);
        }
}

}  // namespace
