// The shipped chip database db/avr.cfg: read with the tool's own reader, checked record by
// record against the AVR parts table, and for the invariants every memory pass relies on.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chipdb/chip_record_reader.h"
#include "support/run_state.h"

namespace {

const std::string database_path = KESTREL_SOURCE_DIR "/db/avr.cfg";
const std::string parts_path = KESTREL_SOURCE_DIR "/tools/avr-parts.tsv";

std::vector<chip_description> shipped_records()
{
    std::string text = read_file(database_path);
    chip_source source = chip_source_of_bytes(text.data(), text.size());
    std::vector<chip_description> records;
    chip_description record = {};
    for (;;) {
        int fields = read_chip_record(source, &record);
        EXPECT_EQ(source.fault, record_fault::none) << "after record " << records.size();
        if (fields == 0)
            break;
        EXPECT_EQ(fields, 7) << "record " << records.size() + 1 << " is cut short";
        records.push_back(record);
    }
    return records;
}

bool is_power_of_two(uint32_t n)
{
    return n != 0 && (n & (n - 1)) == 0;
}

uint32_t signature_of(const chip_description& r)
{
    return (uint32_t{r.id0} << 16) | (uint32_t{r.id1} << 8) | r.id2;
}

bool starts_with(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

bool is_pin_out_family(const std::string& name)
{
    return starts_with(name, "AT90CAN") || starts_with(name, "AT90PWM") || starts_with(name, "AT90USB");
}

bool differs_in_one_character(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i)
        differing += a[i] != b[i] ? 1u : 0u;
    return differing == 1;
}

TEST(shipped_database, holds_one_whole_record_per_line_and_nothing_else)
{
    std::string text = read_file(database_path);
    ASSERT_FALSE(text.empty()) << database_path;
    EXPECT_EQ(text.back(), '\n');
    std::istringstream lines(text);
    size_t line_count = 0;
    for (std::string line; std::getline(lines, line); ++line_count) {
        chip_source source = chip_source_of_bytes(line.data(), line.size());
        chip_description record = {};
        EXPECT_EQ(read_chip_record(source, &record), 7) << "line " << line_count + 1 << ": " << line;
        EXPECT_EQ(read_chip_record(source, &record), 0) << "line " << line_count + 1 << ": " << line;
    }
    EXPECT_EQ(shipped_records().size(), line_count);
}

TEST(shipped_database, records_are_sound_for_the_memory_passes)
{
    std::vector<chip_description> records = shipped_records();
    ASSERT_FALSE(records.empty());
    std::set<std::string> names;
    std::map<uint32_t, std::string> base_of_signature;
    for (const chip_description& r : records) {
        SCOPED_TRACE(r.type);
        EXPECT_TRUE(names.insert(r.type).second) << "name given twice";
        EXPECT_LE(std::strlen(r.type), 49u);
        EXPECT_EQ(r.id0, 0x1e) << "Atmel's manufacturer code";
        EXPECT_LE(r.id1, 0xffu);
        EXPECT_LE(r.id2, 0xffu);
        EXPECT_TRUE(is_power_of_two(r.size_Flash) && r.size_Flash >= 1024 && r.size_Flash <= 262144)
            << r.size_Flash;
        EXPECT_TRUE(is_power_of_two(r.size_EEPROM) && r.size_EEPROM >= 64 && r.size_EEPROM <= 8192)
            << r.size_EEPROM;
        // A page is loaded whole before its write: 0 (no page mode) or a power of two that
        // divides the flash and fits the 256-byte page of the write instruction.
        if (r.size_Page != 0) {
            EXPECT_TRUE(is_power_of_two(r.size_Page) && r.size_Page <= 256) << r.size_Page;
            EXPECT_EQ(r.size_Flash % r.size_Page, 0u);
        }
        // The first record of a signature names the chip: it must be the family's base part,
        // whose name the later ones (ATmega16A after ATmega16) extend. In the AT90CAN, AT90PWM
        // and AT90USB families one die comes in two pin-outs whose names differ in one
        // character (AT90PWM2 and AT90PWM3, AT90USB1286 and AT90USB1287): the first of the
        // table stands for both.
        auto [first, inserted] = base_of_signature.emplace(signature_of(r), r.type);
        if (!inserted) {
            if (is_pin_out_family(r.type))
                EXPECT_TRUE(differs_in_one_character(r.type, first->second))
                    << "shares its signature with " << first->second << ", which comes first";
            else
                EXPECT_EQ(std::string(r.type).rfind(first->second, 0), 0u)
                    << "shares its signature with " << first->second << ", which comes first";
        }
    }
}

struct part {
    std::string name;
    uint32_t signature;
    uint32_t flash;
    uint32_t eeprom;
    uint32_t page;
};

// The parts of the AT90S, AT90CAN, AT90PWM, AT90USB, ATmega and ATtiny families that have
// serial programming facts, in the table's order.
std::vector<part> isp_parts_of_table(std::ifstream& table)
{
    std::string line;
    std::getline(table, line);
    std::map<std::string, size_t> column;
    {
        std::istringstream header(line);
        std::string name;
        for (size_t i = 0; std::getline(header, name, '\t'); ++i)
            column[name] = i;
    }
    const char* isp_columns[] = {"flash_wd_min_us", "flash_wd_max_us", "eeprom_wd_min_us",
                                 "eeprom_wd_max_us", "chip_erase_us", "flash_readback",
                                 "eeprom_readback"};
    std::vector<part> parts;
    while (std::getline(table, line)) {
        std::vector<std::string> cell;
        std::istringstream cells(line);
        for (std::string value; std::getline(cells, value, '\t');)
            cell.push_back(value);
        const std::string& name = cell.at(column.at("part"));
        if (!starts_with(name, "AT90S") && !is_pin_out_family(name) && !starts_with(name, "ATmega") &&
            !starts_with(name, "ATtiny"))
            continue;
        bool isp = true;
        for (const char* c : isp_columns)
            isp = isp && cell.at(column.at(c)) != "-" && !cell.at(column.at(c)).empty();
        if (!isp)
            continue;
        auto hex = [&](const char* c) { return std::stoul(cell.at(column.at(c)), nullptr, 16); };
        auto dec = [&](const char* c) { return std::stoul(cell.at(column.at(c)), nullptr, 10); };
        parts.push_back({name, static_cast<uint32_t>(hex("sig0") << 16 | hex("sig1") << 8 | hex("sig2")),
                         static_cast<uint32_t>(dec("flash_bytes")),
                         static_cast<uint32_t>(dec("eeprom_bytes")),
                         static_cast<uint32_t>(dec("flash_page_bytes"))});
    }
    return parts;
}

TEST(shipped_database, matches_the_parts_table_record_for_record)
{
    std::ifstream table(parts_path);
    ASSERT_TRUE(table.is_open()) << "no parts table at " << parts_path;
    std::vector<part> parts = isp_parts_of_table(table);
    std::vector<chip_description> records = shipped_records();
    ASSERT_EQ(records.size(), parts.size()) << "one record per ISP-programmable part";
    for (size_t i = 0; i < parts.size(); ++i) {
        const part& p = parts[i];
        const chip_description& r = records[i];
        SCOPED_TRACE("record " + std::to_string(i + 1) + ", part " + p.name);
        EXPECT_EQ(r.type, p.name) << "records keep the table's order";
        EXPECT_EQ(signature_of(r), p.signature);
        EXPECT_EQ(r.size_Flash, p.flash);
        EXPECT_EQ(r.size_EEPROM, p.eeprom);
        EXPECT_EQ(r.size_Page, p.page);
    }
}

// The AT90CAN, AT90PWM and AT90USB records stand among the older families in the table's
// order; none of them may take a signature that names an AT90S, ATmega or ATtiny part.
TEST(shipped_database, the_later_families_take_no_signature_of_an_older_part)
{
    std::map<uint32_t, std::string> named_by;
    for (const chip_description& r : shipped_records())
        named_by.emplace(signature_of(r), r.type);
    for (const chip_description& r : shipped_records()) {
        SCOPED_TRACE(r.type);
        EXPECT_EQ(is_pin_out_family(named_by.at(signature_of(r))), is_pin_out_family(r.type))
            << "its signature identifies as " << named_by.at(signature_of(r));
    }
}

}  // namespace
