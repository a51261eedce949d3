#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/memory_operation.h"

TEST(read_memory_operation, memories_ops_files_and_formats)
{
    struct {
        const char* text;
        cli_memory memory;
        cli_op op;
        const char* file;
        cli_format format;
    } cases[] = {
        {"flash:w:fw.hex", cli_memory::flash, cli_op::write, "fw.hex", cli_format::automatic},
        {"flash:w:fw.hex:a", cli_memory::flash, cli_op::write, "fw.hex", cli_format::automatic},
        {"flash:w:fw.hex:i", cli_memory::flash, cli_op::write, "fw.hex", cli_format::intel_hex},
        {"flash:v:fw.srec:s", cli_memory::flash, cli_op::verify, "fw.srec", cli_format::srec},
        {"eeprom:w:fw.elf:e", cli_memory::eeprom, cli_op::write, "fw.elf", cli_format::elf},
        {"eeprom:r:ee.bin:r", cli_memory::eeprom, cli_op::read, "ee.bin", cli_format::raw},
        {"flash:r:dump.hex", cli_memory::flash, cli_op::read, "dump.hex", cli_format::automatic},
        {"lfuse:r:-:h", cli_memory::lfuse, cli_op::read, "-", cli_format::hex_text},
        {"hfuse:r:hf.txt:d", cli_memory::hfuse, cli_op::read, "hf.txt", cli_format::decimal_text},
        {"efuse:r:ef.txt:o", cli_memory::efuse, cli_op::read, "ef.txt", cli_format::octal_text},
        {"lock:r:lock.txt:b", cli_memory::lock, cli_op::read, "lock.txt", cli_format::binary_text},
        {"fuse:w:fuse.bin:r", cli_memory::fuse, cli_op::write, "fuse.bin", cli_format::raw},
        {"signature:r:-:h", cli_memory::signature, cli_op::read, "-", cli_format::hex_text},
        {"signature:v:sig.bin:r", cli_memory::signature, cli_op::verify, "sig.bin", cli_format::raw},
        {"calibration:r:cal.bin", cli_memory::calibration, cli_op::read, "cal.bin", cli_format::automatic},
        // The shorthand: a word without a colon is written into the flash.
        {"fw.hex", cli_memory::flash, cli_op::write, "fw.hex", cli_format::automatic},
        // Colons belong to the file up to the last one, and after it to the file too unless one
        // letter follows.
        {"flash:r:dump:2024.bin", cli_memory::flash, cli_op::read, "dump:2024.bin", cli_format::automatic},
        {"flash:r:a:b:c.hex:i", cli_memory::flash, cli_op::read, "a:b:c.hex", cli_format::intel_hex},
        {"flash:w:fw:i:a", cli_memory::flash, cli_op::write, "fw:i", cli_format::automatic},
        {"flash:w:C:x.hex", cli_memory::flash, cli_op::write, "C:x.hex", cli_format::automatic},
        {"flash:w:./C:/x.hex", cli_memory::flash, cli_op::write, "./C:/x.hex", cli_format::automatic},
        {"flash:r:-", cli_memory::flash, cli_op::read, "-", cli_format::automatic},
        {"flash:w:-:i", cli_memory::flash, cli_op::write, "-", cli_format::intel_hex},
        {"eeprom:v:-:r", cli_memory::eeprom, cli_op::verify, "-", cli_format::raw},
    };
    for (const auto& c : cases) {
        memory_operation operation;
        std::string fault;
        ASSERT_TRUE(read_memory_operation(c.text, operation, fault)) << c.text << ": " << fault;
        EXPECT_EQ(operation.memory, c.memory) << c.text;
        EXPECT_EQ(operation.op, c.op) << c.text;
        EXPECT_EQ(operation.file, c.file) << c.text;
        EXPECT_EQ(operation.format, c.format) << c.text;
        EXPECT_EQ(operation.written_as, c.text);
        EXPECT_TRUE(operation.values.empty()) << c.text;
    }
}

TEST(read_memory_operation, immediate_values_stand_in_place_of_the_file)
{
    struct { const char* text; std::vector<uint8_t> values; } cases[] = {
        {"lfuse:w:0xff:m", {0xff}},
        {"hfuse:v:0xd9:m", {0xd9}},
        {"lock:w:0b11111100:m", {0xfc}},
        {"eeprom:w:0x12,0x34:m", {0x12, 0x34}},
        {"eeprom:w:1 2 3:m", {1, 2, 3}},
        {"signature:v:0x1e,0x95,0x0f:m", {0x1e, 0x95, 0x0f}},
        {"flash:w:0x0c,0x94:m", {0x0c, 0x94}},
    };
    for (const auto& c : cases) {
        memory_operation operation;
        std::string fault;
        ASSERT_TRUE(read_memory_operation(c.text, operation, fault)) << c.text << ": " << fault;
        EXPECT_EQ(operation.format, cli_format::immediate) << c.text;
        EXPECT_EQ(operation.values, c.values) << c.text;
        EXPECT_TRUE(operation.file.empty()) << c.text;
    }
}

TEST(read_memory_operation, faults_name_the_operation_and_what_is_wrong)
{
    struct { const char* text; const char* fault; } cases[] = {
        {"Flash:w:fw.hex", "-U Flash:w:fw.hex: no memory \"Flash\" (flash, eeprom, lfuse, hfuse, efuse, fuse, "
                           "lock, signature, calibration)"},
        {":w:fw.hex", "-U :w:fw.hex: no memory \"\" (flash, eeprom, lfuse, hfuse, efuse, fuse, lock, signature, "
                      "calibration)"},
        {"flash:x:fw.hex", "-U flash:x:fw.hex: no op \"x\" (r read, w write, v verify)"},
        {"flash:write:fw.hex", "-U flash:write:fw.hex: no op \"write\" (r read, w write, v verify)"},
        {"flash:", "-U flash:: no op \"\" (r read, w write, v verify)"},
        {"flash:w", "-U flash:w: the file is missing (-U memory:op:file[:format])"},
        {"flash:w:", "-U flash:w:: the file is missing (-U memory:op:file[:format])"},
        {"flash:w::i", "-U flash:w::i: the file is missing (-U memory:op:file[:format])"},
        {"flash:w:fw.hex:", "-U flash:w:fw.hex:: the format after the last \":\" is missing (a, i, s, r, e, m, h, d, "
                            "o, b)"},
        {"flash:w:fw.hex:x", "-U flash:w:fw.hex:x: no format \"x\" (a, i, s, r, e, m; for reads also h, d, o, b)"},
        {"flash:w:fw.hex:I", "-U flash:w:fw.hex:I: no format \"I\" (a, i, s, r, e, m; for reads also h, d, o, b)"},
        {"signature:w:sig.bin", "-U signature:w:sig.bin: signature is read only (r reads it, v verifies it)"},
        {"calibration:w:0x80:m", "-U calibration:w:0x80:m: calibration is read only (r reads it, v verifies it)"},
        {"flash:r:fw.elf:e", "-U flash:r:fw.elf:e: format e (ELF) is read, never written: a read takes i, s, r, h, "
                             "d, o or b"},
        // A read's format by the file's name: one that promises ELF, as the letter e does.
        {"flash:r:fw.elf", "-U flash:r:fw.elf: a read writes no ELF file: name it .hex, .srec or .bin, or give its "
                           "format (:i, :s or :r)"},
        {"lfuse:r:0xff:m", "-U lfuse:r:0xff:m: format m gives the values to write or verify; a read takes i, s, "
                           "r, h, d, o or b"},
        {"lfuse:w:lf.txt:h", "-U lfuse:w:lf.txt:h: format h is the text of a read; a write or verify takes a, i, "
                             "s, r, e or m"},
        {"eeprom:v:ee.txt:b", "-U eeprom:v:ee.txt:b: format b is the text of a read; a write or verify takes a, i, "
                              "s, r, e or m"},
        {"flash:w:-", "-U flash:w:-: standard input needs its format, as flash:w:-:i"},
        {"eeprom:v:-:a", "-U eeprom:v:-:a: standard input needs its format, as eeprom:v:-:i"},
        {"-", "-U -: standard input needs its format, as flash:w:-:i"},
        {"flash:w:C:/avr/fw.hex", "-U flash:w:C:/avr/fw.hex: \"C:/avr/fw.hex\" is a Windows drive path; name the "
                                  "file by its path on this system"},
        {"flash:w:c:\\avr\\fw.hex:i", "-U flash:w:c:\\avr\\fw.hex:i: \"c:\\avr\\fw.hex\" is a Windows drive path; "
                                      "name the file by its path on this system"},
        {"D:/fw.hex", "-U D:/fw.hex: \"D:/fw.hex\" is a Windows drive path; name the file by its path on this "
                      "system"},
        {"lfuse:w:0xff,0xfe:m", "-U lfuse:w:0xff,0xfe:m: lfuse is one byte, and 2 values are given"},
        {"lfuse:w:256:m", "-U lfuse:w:256:m: \"256\" is no byte (0 to 255, as 255, 0xff, 0377 or 0b11111111)"},
        {"eeprom:w:0x12,,0x34:m", "-U eeprom:w:0x12,,0x34:m: an empty value beside a comma in \"0x12,,0x34\""},
    };
    for (const auto& c : cases) {
        memory_operation operation;
        std::string fault;
        EXPECT_FALSE(read_memory_operation(c.text, operation, fault)) << c.text;
        EXPECT_EQ(fault, c.fault);
    }
}

TEST(memory_names_and_format_letters, round_trip_through_the_reader)
{
    const cli_memory all[] = {cli_memory::flash, cli_memory::eeprom, cli_memory::lfuse,
                              cli_memory::hfuse, cli_memory::efuse, cli_memory::fuse,
                              cli_memory::lock, cli_memory::signature, cli_memory::calibration};
    for (cli_memory memory : all) {
        memory_operation operation;
        std::string fault;
        ASSERT_TRUE(read_memory_operation(std::string(memory_name(memory)) + ":r:x.bin", operation, fault)) << fault;
        EXPECT_EQ(operation.memory, memory);
    }
    for (int f = 0; f <= static_cast<int>(cli_format::binary_text); ++f) {
        const cli_format format = static_cast<cli_format>(f);
        const bool reads = format != cli_format::elf && format != cli_format::immediate;
        memory_operation operation;
        std::string fault;
        ASSERT_TRUE(read_memory_operation(std::string(reads ? "eeprom:r:1:" : "eeprom:v:1:") + format_letter(format),
                                          operation, fault)) << fault;
        EXPECT_EQ(operation.format, format);
    }
}
