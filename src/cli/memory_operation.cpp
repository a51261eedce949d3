// The -U argument: the memory, the op, the file or values, the format, and the rules that tie
// them (which memories can be written, which formats go in which direction).
#include "cli/memory_operation.h"

#include <cstring>

#include "cli/immediate_values.h"
#include "image/image_names.h"

namespace {

struct named_memory {
    const char* name;
    cli_memory memory;
};

constexpr named_memory memories[] = {
    {"flash", cli_memory::flash},         {"eeprom", cli_memory::eeprom},
    {"lfuse", cli_memory::lfuse},         {"hfuse", cli_memory::hfuse},
    {"efuse", cli_memory::efuse},         {"fuse", cli_memory::fuse},
    {"lock", cli_memory::lock},           {"signature", cli_memory::signature},
    {"calibration", cli_memory::calibration},
};

constexpr char format_letters[] = "aisremhdob";   // in the order of cli_format

const char memory_list[] = "flash, eeprom, lfuse, hfuse, efuse, fuse, lock, signature, calibration";

bool find_memory(const std::string& name, cli_memory& memory)
{
    for (const named_memory& m : memories)
        if (name == m.name) {
            memory = m.memory;
            return true;
        }
    return false;
}

bool find_format(char letter, cli_format& format)
{
    const char* at = letter ? std::strchr(format_letters, letter) : nullptr;
    if (!at)
        return false;
    format = static_cast<cli_format>(at - format_letters);
    return true;
}

bool is_value_text(cli_format format)
{
    return format == cli_format::hex_text || format == cli_format::decimal_text ||
           format == cli_format::octal_text || format == cli_format::binary_text;
}

// A byte of its own: one value of an immediate write, one byte of a file.
bool is_one_byte(cli_memory memory)
{
    return memory == cli_memory::lfuse || memory == cli_memory::hfuse || memory == cli_memory::efuse ||
           memory == cli_memory::fuse || memory == cli_memory::lock;
}

// "C:/x.hex" or "C:\x.hex", as a Makefile written for Windows names a file. Here it would be
// the folder "C:" of the current folder, which is never what was meant.
bool is_drive_path(const std::string& file)
{
    // The drive's letter, its colon, and a slash either way.
    return file.size() >= 3 && ((file[0] >= 'A' && file[0] <= 'Z') || (file[0] >= 'a' && file[0] <= 'z')) &&
           file[1] == ':' && (file[2] == '/' || file[2] == '\\');
}

bool bad(std::string& fault, const memory_operation& operation, const std::string& reason)
{
    fault = "-U " + operation.written_as + ": " + reason;
    return false;
}

bool drive_path(std::string& fault, const memory_operation& operation, const std::string& file)
{
    return bad(fault, operation, "\"" + file + "\" is a Windows drive path; name the file by its path on this system");
}

// The rules between the memory, the op, the format and the file.
bool check_operation(memory_operation& operation, std::string& fault)
{
    if (operation.op == cli_op::write &&
        (operation.memory == cli_memory::signature || operation.memory == cli_memory::calibration))
        return bad(fault, operation, std::string(memory_name(operation.memory)) +
                                         " is read only (r reads it, v verifies it)");
    if (operation.op == cli_op::read) {
        if (operation.format == cli_format::elf)
            return bad(fault, operation,
                       "format e (ELF) is read, never written: a read takes i, s, r, h, d, o or b");
        if (operation.format == cli_format::immediate)
            return bad(fault, operation,
                       "format m gives the values to write or verify; a read takes i, s, r, h, d, o or b");
    } else if (is_value_text(operation.format)) {
        return bad(fault, operation, std::string("format ") + format_letter(operation.format) +
                                         " is the text of a read; a write or verify takes a, i, s, r, e or m");
    }
    if (operation.file.empty())
        return bad(fault, operation, "the file is missing (-U memory:op:file[:format])");
    // A read takes its format from the file's name: one that promises ELF is refused here, as
    // the format letter is, before the chip is looked at.
    if (operation.op == cli_op::read && operation.format == cli_format::automatic &&
        operation.file != standard_stream_name && image_format_of_name(operation.file.c_str()) == image_format::elf)
        return bad(fault, operation, "a read writes no ELF file: name it .hex, .srec or .bin, or give its format "
                                     "(:i, :s or :r)");
    if (is_drive_path(operation.file))
        return drive_path(fault, operation, operation.file);
    if (operation.format == cli_format::immediate) {
        std::string reason;
        if (!immediate_values(operation.file, operation.values, reason))
            return bad(fault, operation, reason);
        if (is_one_byte(operation.memory) && operation.values.size() > 1)
            return bad(fault, operation, std::string(memory_name(operation.memory)) + " is one byte, and " +
                                             std::to_string(operation.values.size()) + " values are given");
        operation.file.clear();
        return true;
    }
    // A pipe is read once, as it comes: its content cannot be looked at before it is read.
    if (operation.op != cli_op::read && operation.format == cli_format::automatic &&
        operation.file == standard_stream_name)
        return bad(fault, operation, "standard input needs its format, as " +
                                         std::string(memory_name(operation.memory)) + ":" +
                                         (operation.op == cli_op::write ? "w" : "v") + ":-:i");
    return true;
}

}  // namespace

const char* memory_name(cli_memory memory)
{
    for (const named_memory& m : memories)
        if (m.memory == memory)
            return m.name;
    return "";
}

char format_letter(cli_format format)
{
    return format_letters[static_cast<size_t>(format)];
}

bool read_memory_operation(const std::string& text, memory_operation& operation, std::string& fault)
{
    operation = {};
    operation.written_as = text;
    // Taken whole, so that the drive's colon is not read as the one after a memory.
    if (is_drive_path(text))
        return drive_path(fault, operation, text);
    const size_t first = text.find(':');
    if (first == std::string::npos) {
        operation.file = text;
        return check_operation(operation, fault);
    }
    const std::string memory = text.substr(0, first);
    if (!find_memory(memory, operation.memory))
        return bad(fault, operation, "no memory \"" + memory + "\" (" + memory_list + ")");
    const size_t second = text.find(':', first + 1);
    const std::string op = text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (op == "r")
        operation.op = cli_op::read;
    else if (op == "w")
        operation.op = cli_op::write;
    else if (op == "v")
        operation.op = cli_op::verify;
    else
        return bad(fault, operation, "no op \"" + op + "\" (r read, w write, v verify)");
    if (second == std::string::npos)
        return bad(fault, operation, "the file is missing (-U memory:op:file[:format])");

    operation.file = text.substr(second + 1);
    const size_t last = operation.file.rfind(':');
    if (last != std::string::npos) {
        const std::string after = operation.file.substr(last + 1);
        if (after.empty())
            return bad(fault, operation, "the format after the last \":\" is missing (a, i, s, r, e, m, h, d, o, b)");
        if (after.size() == 1) {
            if (!find_format(after[0], operation.format))
                return bad(fault, operation, "no format \"" + after +
                                                 "\" (a, i, s, r, e, m; for reads also h, d, o, b)");
            operation.file.erase(last);
        }
    }
    return check_operation(operation, fault);
}
