// The command line's memories on the identified chip: the flash and EEPROM of its database
// record, and the fuse, lock, signature and calibration bytes of its part's instructions.
#include "run/command_line_memories.h"

#include <cstring>

#include "base/fatal_stop.h"
#include "chipdb/identify.h"
#include "fuses/fuse_decode.h"
#include "fuses/fuse_guard.h"
#include "fuses/fuse_writes.h"
#include "isp/conform_instruction.h"
#include "isp/instructions.h"
#include "platform/console.h"
#include "target/target.h"

namespace {

constexpr uint32_t signature_bytes = 3;

bool is_fuse_or_lock(cli_memory memory)
{
    return memory == cli_memory::lfuse || memory == cli_memory::hfuse || memory == cli_memory::efuse ||
           memory == cli_memory::fuse || memory == cli_memory::lock;
}

fuse_kind kind_of(cli_memory memory)
{
    switch (memory) {
    case cli_memory::hfuse: return fuse_kind::hfuse;
    case cli_memory::efuse: return fuse_kind::efuse;
    case cli_memory::fuse: return fuse_kind::fuse;
    case cli_memory::lock: return fuse_kind::lock;
    default: return fuse_kind::lfuse;
    }
}

// The identified chip in the parts table: by its record's name, else by its signature (a record
// of another name for a known part).
const fuse_part* identified_part()
{
    if (const fuse_part* part = find_fuse_part(chip_record.type))
        return part;
    return find_fuse_part(target_chip.signature);
}

const fuse_access* access_of(cli_memory memory)
{
    const fuse_part* part = identified_part();
    return part ? fuse_byte_access(*part, kind_of(memory)) : nullptr;
}

// "lfuse, hfuse and efuse": the fuse bytes the part has, for a stop that names another.
std::string fuse_bytes_of(const fuse_part& part)
{
    std::vector<const char*> names;
    for (unsigned i = 0; i < part.access_count; ++i)
        if (part.access[i].kind != fuse_kind::lock)
            names.push_back(fuse_kind_name(part.access[i].kind));
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + std::string(names[i]);
    return text;
}

std::string fuse_lacking(cli_memory memory, cli_op op)
{
    const std::string chip = chip_record.type;
    const fuse_part* part = identified_part();
    if (part == nullptr)
        return "no fuse or lock instructions are known for the " + chip;
    const char* name = memory_name(memory);
    const fuse_access* access = fuse_byte_access(*part, kind_of(memory));
    if (access == nullptr) {
        const std::string bytes = fuse_bytes_of(*part);
        if (memory == cli_memory::lock)
            return "the " + chip + " has no lock byte";
        if (bytes.empty())
            return "the " + chip + " has no fuse byte";
        if (fuse_byte_access(*part, fuse_kind::fuse) != nullptr)
            return "the " + chip + " has one fuse byte: fuse";
        if (memory == cli_memory::fuse)
            return "the " + chip + " has no single fuse byte: " + bytes;
        return "the " + chip + " has no " + name + ": its fuse bytes are " + bytes;
    }
    if (op == cli_op::write && access->write_pattern == nullptr)
        return "the " + chip + " has no instruction that writes its " + name;
    if (op != cli_op::write && access->read_pattern == nullptr)
        return "the " + chip + " has no instruction that reads its " + name;
    return {};
}

}  // namespace

const memory_description* pass_memory(cli_memory memory)
{
    if (memory == cli_memory::flash)
        return &flash_memory;
    if (memory == cli_memory::eeprom)
        return &eeprom_memory;
    return nullptr;
}

std::string memory_lacking(cli_memory memory, cli_op op)
{
    const std::string chip = chip_record.type;
    if (is_fuse_or_lock(memory))
        return fuse_lacking(memory, op);
    if (memory == cli_memory::flash && target_chip.flash.bytes == 0)
        return "the " + chip + " has no flash in the database";
    if (memory == cli_memory::eeprom && target_chip.eeprom_bytes == 0)
        return "the " + chip + " has no EEPROM";
    if (memory == cli_memory::calibration && calibration_byte_count(target_chip.signature) == 0)
        return "the " + chip + " has no calibration byte";
    return {};
}

uint32_t memory_bytes(cli_memory memory)
{
    switch (memory) {
    case cli_memory::flash: return target_chip.flash.bytes;
    case cli_memory::eeprom: return target_chip.eeprom_bytes;
    case cli_memory::signature: return signature_bytes;
    case cli_memory::calibration: return calibration_byte_count(target_chip.signature);
    default: return 1;
    }
}

uint8_t read_small_byte(cli_memory memory, unsigned index)
{
    const auto at = static_cast<uint8_t>(index);
    if (memory == cli_memory::signature)
        return read_signature_byte(at);
    if (memory == cli_memory::calibration)
        return read_calibration_byte(at);
    const fuse_access& access = *access_of(memory);
    const uint8_t answer = send_read(access.read[0], access.read[1], access.read[2]);
    return static_cast<uint8_t>((answer & access.read_mask) | ~access.read_mask);
}

void write_small_byte(cli_memory memory, uint8_t value)
{
    uint8_t bytes[4];
    fuse_write_instruction(*access_of(memory), value, bytes);
    send_lock_fuse_write(bytes);
}

uint8_t compared_bits(cli_memory memory)
{
    if (!is_fuse_or_lock(memory))
        return 0xFF;
    const fuse_access* access = access_of(memory);
    if (access == nullptr || access->read_pattern == nullptr)
        return 0;
    return access->write_pattern ? static_cast<uint8_t>(access->read_mask & access->write_data_mask)
                                 : access->read_mask;
}

std::optional<bool> eesave_programmed()
{
    const fuse_part* part = identified_part();
    if (part == nullptr || part->layout == nullptr)
        return std::nullopt;
    for (unsigned b = 0; b < part->layout->byte_count; ++b) {
        const fuse_byte_fields& byte = part->layout->bytes[b];
        for (unsigned f = 0; f < byte.field_count; ++f) {
            if (std::strcmp(byte.fields[f].name, "EESAVE") != 0)
                continue;
            const fuse_access* access = fuse_byte_access(*part, byte.kind);
            if (access == nullptr || access->read_pattern == nullptr || !(access->read_mask & byte.fields[f].mask))
                return std::nullopt;
            const uint8_t answer = send_read(access->read[0], access->read[1], access->read[2]);
            return (answer & byte.fields[f].mask) == 0;
        }
    }
    return std::nullopt;
}

uint8_t written_bits(cli_memory memory)
{
    const fuse_part* part = is_fuse_or_lock(memory) ? identified_part() : nullptr;
    const uint8_t fixed = part ? fuse_fixed_bits(*part, kind_of(memory)) : 0;
    return static_cast<uint8_t>(compared_bits(memory) & ~fixed);
}

void guard_small_write(const memory_operation& operation, uint8_t value, bool forced, bool verified)
{
    // The part the run goes on as, and the part of the chip's own signature where that is
    // another (-F with the -p of another part).
    const fuse_part* part = identified_part();
    const uint8_t signature[3] = {code_firm, code_rom, code_chip};
    fuse_guard guard;
    for (const fuse_part* judged : {part, other_judged_part(part, signature)}) {
        if (judged == nullptr || judged->layout == nullptr)
            continue;
        const fuse_kind kind = kind_of(operation.memory);
        const fuse_access* access = fuse_byte_access(*judged, kind);
        if (access == nullptr)
            continue;
        const uint8_t mask = access->write_data_mask;
        guard = joined_guard(guard, guard_fuse_write(*judged, kind, static_cast<uint8_t>((value & mask) | ~mask),
                                                     forced));
    }
    if (guard.stop)
        fatal_stop("-U %s: %s. Add --force-fuses to write it all the same", operation.written_as.c_str(),
                   guard.reason.c_str());
    for (const fuse_guard_line& line : guard.lines)
        console_notice(line.label, "%s%s", line.text.c_str(),
                       line.kept && verified ? ", and the verification of the write leaves it out" : "");
}
