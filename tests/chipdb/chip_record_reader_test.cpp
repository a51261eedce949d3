// The chip database record reader on text in memory and in files: each case lists what every
// read of the search stores, read after read, until a read stores nothing or meets a fault.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "chipdb/chip_record_reader.h"
#include "support/run_state.h"

namespace {

using outcomes = std::vector<std::string>;

// "fields: id0 id1 id2 type flash eeprom page" after each read, or "0" for the read that
// stores nothing, or "fields ! fault" for a read that stopped at a value too wide.
outcomes read_all(chip_source& source)
{
    chip_description record = {};
    outcomes seen;
    for (int reads = 0; reads < 20; ++reads) {
        int fields = read_chip_record(source, &record);
        if (source.fault != record_fault::none) {
            seen.push_back(std::to_string(fields) + " ! " + record_fault_text(source.fault) +
                           " (line " + std::to_string(source.line) + ")");
            break;
        }
        if (fields == 0) {
            seen.push_back("0");
            break;
        }
        char text[160];
        std::snprintf(text, sizeof text, "%d: %02x %02x %02x %s %lu %u %u", fields, record.id0,
                      record.id1, record.id2, record.type,
                      static_cast<unsigned long>(record.size_Flash),
                      static_cast<unsigned>(record.size_EEPROM),
                      static_cast<unsigned>(record.size_Page));
        seen.push_back(text);
    }
    return seen;
}

outcomes read_text(const std::string& text)
{
    chip_source source = chip_source_of_bytes(text.data(), text.size());
    return read_all(source);
}

struct reader_case {
    const char* name;
    std::string text;
    outcomes expected;
};

void PrintTo(const reader_case& c, std::ostream* out)
{
    *out << c.name;
}

class record_reader : public ::testing::TestWithParam<reader_case> {};

TEST_P(record_reader, reads_the_records_as_the_format_does)
{
    EXPECT_EQ(read_text(GetParam().text), GetParam().expected);
}

const std::string s8515 = "7: 1e 93 01 AT90S8515 8192 512 0";
const std::string m103 = "7: 1e 97 01 ATmega103 131072 4096 256";
const std::string name49(49, 'N');
const std::string name50(50, 'N');

INSTANTIATE_TEST_SUITE_P(
    cases, record_reader,
    ::testing::Values(
        reader_case{"empty", "", {"0"}},
        reader_case{"white_space_only", " \t\r\n\v\f \r\n", {"0"}},
        reader_case{"one_per_line_crlf",
                    "1e 93 01 AT90S8515 8192    512    0\r\n1e 97 01 ATmega103 131072  4096   256\r\n",
                    {s8515, m103, "0"}},
        reader_case{"split_over_lines_and_white_space_of_every_kind",
                    "\n\n  1e\n93\t01\r\nAT90S8515\v8192\f512\n\n0\n1e\n97\n01\nATmega103\n131072\n4096\n256\n",
                    {s8515, m103, "0"}},
        reader_case{"several_on_one_line",
                    "1e 93 01 AT90S8515 8192 512 0 1e 97 01 ATmega103 131072 4096 256",
                    {s8515, m103, "0"}},
        reader_case{"last_record_without_a_line_end", "1e 93 01 AT90S8515 8192 512 0", {s8515, "0"}},
        // A heading stops the search where it stands: "Signature" cannot begin a hex number.
        reader_case{"heading_ahead_of_the_records",
                    "Signature Name Flash EEPROM Page\n1e 93 01 AT90S8515 8192 512 0\n", {"0"}},
        // "Database" begins with the hex digits "Da": one field is stored, and the next read
        // begins at the "t" that ended it.
        reader_case{"heading_that_begins_with_hex_digits", "Database\n1e 93 01 X 1 2 3\n",
                    {"1: da 00 00  0 0 0", "0"}},
        reader_case{"id_spellings",
                    "1e 93 01 a 1 1 0\n1E 0x93 0X01 b 2 2 0\n01e 093 00001 c 3 3 0\n"
                    "0x1e 0X93 0x0001 d 4 4 0\n",
                    {"7: 1e 93 01 a 1 1 0", "7: 1e 93 01 b 2 2 0", "7: 1e 93 01 c 3 3 0",
                     "7: 1e 93 01 d 4 4 0", "0"}},
        // 100 to ffff are kept as they are; anything wider is held at ffff, never wrapped
        // onto a byte (1001e would otherwise become 001e).
        reader_case{"ids_wider_than_a_byte",
                    "100 ffff 1001e a 1 1 0\n0000000000001e 123456789abcdef 0x10000 b 2 2 0\n",
                    {"7: 100 ffff ffff a 1 1 0", "7: 1e ffff ffff b 2 2 0", "0"}},
        // "0x" with no digit after it reads as 0, the prefix taken.
        reader_case{"hex_prefix_without_digits", "0x 0X 0 a 1 1 0", {"7: 00 00 00 a 1 1 0", "0"}},
        // A number ends at the first character that cannot go on with it; the next field
        // begins there: "01AT90" gives the id 01a and the name "T90".
        reader_case{"number_ends_where_a_field_cannot_go_on", "1e 93 01AT90 8192 512 0",
                    {"7: 1e 93 1a T90 8192 512 0", "0"}},
        reader_case{"size_stopped_by_a_letter_keeps_the_rest_and_stops_the_next_read",
                    "1e 93 01 AT90S8515 8192 512 0\n1e 97 01 ATmega103 131072k 4096 256\n",
                    {s8515, "5: 1e 97 01 ATmega103 131072 512 0", "0"}},
        // A '+' changes nothing, as in the C library's conversions.
        reader_case{"plus_signs_give_the_digits_value",
                    "+1e +0x93 +01 AT90S8515 +8192 +512 +0\n+0X1e +93 +1 +b +1 +2 +3\n",
                    {"7: 1e 93 01 AT90S8515 8192 512 0", "7: 1e 93 01 +b 1 2 3", "0"}},
        // A '+' that no digit follows stops the read, taken as the C library takes it: the
        // next read begins after it.
        reader_case{"lone_plus_sign_is_taken", "1e 93 01 a + 1e 97 01 b 1 2 3",
                    {"4: 1e 93 01 a 0 0 0", "7: 1e 97 01 b 1 2 3", "0"}},
        // A '-' on any number stops at that field, the line being that of the '-'; the name
        // is a word, which may begin with one.
        reader_case{"minus_sign_on_the_first_id", "-1e 93 01 a 1 1 0",
                    {"0 ! signature byte with a minus sign (line 1)"}},
        reader_case{"minus_sign_on_the_last_id_after_a_plus", "1e 93 01 a 1 1 0\n1e 93\n+-01 b 1 1 0",
                    {"7: 1e 93 01 a 1 1 0", "2 ! signature byte with a minus sign (line 3)"}},
        reader_case{"minus_sign_on_the_flash_size", "1e 93 01 AT90S8515 -8192 512 0",
                    {"4 ! flash size with a minus sign (line 1)"}},
        reader_case{"minus_sign_on_the_eeprom_size", "1e 93 01 a 8192\n-0 0",
                    {"5 ! EEPROM size with a minus sign (line 2)"}},
        reader_case{"minus_sign_on_the_page_size", "1e 93 01 a 8192 512 -64",
                    {"6 ! page size with a minus sign (line 1)"}},
        reader_case{"name_may_begin_with_a_minus_sign", "1e 93 01 -a 1 2 3",
                    {"7: 1e 93 01 -a 1 2 3", "0"}},
        reader_case{"record_cut_short_after_its_ids_keeps_the_record_before",
                    "1e 93 01 AT90S8515 8192 512 0\n1e 97 01\n",
                    {s8515, "3: 1e 97 01 AT90S8515 8192 512 0", "0"}},
        reader_case{"first_record_cut_short_starts_from_zero", "1e", {"1: 1e 00 00  0 0 0", "0"}},
        reader_case{"ctrl_z_ends_the_file",
                    "1e 93 01 AT90S8515 8192 512 0\r\n\x1a" "1e 97 01 ATmega103 131072 4096 256\r\n",
                    {s8515, "0"}},
        reader_case{"ctrl_z_inside_a_name_ends_it_and_the_file",
                    "1e 93 01 AT90\x1aS8515 8192 512 0", {"4: 1e 93 01 AT90 0 0 0", "0"}},
        reader_case{"leading_zeros_and_the_widest_sizes",
                    "1e 93 01 a 0008192 00512 0\n1e 93 01 b 4294967295 65535 65535\n",
                    {"7: 1e 93 01 a 8192 512 0", "7: 1e 93 01 b 4294967295 65535 65535", "0"}},
        reader_case{"name_of_49_characters_is_whole", "1e 93 01 " + name49 + " 8192 512 0",
                    {"7: 1e 93 01 " + name49 + " 8192 512 0", "0"}},
        reader_case{"name_of_50_characters_is_refused",
                    "1e 93 01 AT90S8515 8192 512 0\n1e 97 01 " + name50 + " 131072 4096 256\n",
                    {s8515, "3 ! chip name longer than 49 characters (line 2)"}},
        reader_case{"name_holding_a_zero_byte_is_refused",
                    std::string("1e 93 01 AT90\0S8515 8192 512 0", 30),
                    {"3 ! chip name holds a zero byte (line 1)"}},
        reader_case{"flash_above_32_bits", "1e 93 01 a 1 1 0\n\n1e 97 01 b 4294967296 4096 256",
                    {"7: 1e 93 01 a 1 1 0", "4 ! flash size above 4294967295 (line 3)"}},
        reader_case{"flash_with_many_digits", "1e 97 01 b 99999999999999999999999999 4096 256",
                    {"4 ! flash size above 4294967295 (line 1)"}},
        reader_case{"eeprom_above_16_bits", "1e 97 01 b 131072 65536 256",
                    {"5 ! EEPROM size above 65535 (line 1)"}},
        reader_case{"page_above_16_bits", "1e 97 01 b 131072\n4096\n65536",
                    {"6 ! page size above 65535 (line 3)"}}),
    [](const ::testing::TestParamInfo<reader_case>& case_info) { return std::string(case_info.param.name); });

// The same characters give the same records from a file as from memory, Ctrl-Z included.
TEST(record_reader_file, reads_a_file_as_it_reads_bytes)
{
    const std::string text =
        "1e 93 01 AT90S8515 8192    512    0\r\n1e 97 01\r\nATmega103 131072 4096 256 1e\r\n"
        "\x1a 1e 90 01 AT90S1200 1024 64 0\r\n";
    std::string path = temp_path("reader.cfg");
    write_file(path, text);
    FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    chip_source from_file = chip_source_of_file(file);
    outcomes seen = read_all(from_file);
    std::fclose(file);
    EXPECT_EQ(seen, read_text(text));
    EXPECT_EQ(seen, (outcomes{s8515, m103, "1: 1e 97 01 ATmega103 131072 4096 256", "0"}));
}

}  // namespace
