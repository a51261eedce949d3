// Matching a lock/fuse write against the write instructions of the parts table, whose second
// byte is either two hex digits ("a8") or eight bits of 0, 1 and x or i ("101iiiii").
#include "fuses/fuse_writes.h"

#include <cstring>

#include "base/text_chars.h"

namespace {

struct fixed_bits {
    uint8_t mask;    // the bits the instruction fixes
    uint8_t value;   // their levels
    uint8_t free;    // the bits the chip ignores (x)
};

// Byte index of a pattern such as "ac a0 xxxxxxxx iiiiiiii" or "ac 111xxxxx xxxxxxxx
// 11iiiiii": its word of two hex digits or of eight bits. Nothing fixed when there is no such
// word or it is neither form.
fixed_bits pattern_byte(const char* pattern, unsigned index)
{
    const char* word = pattern;
    for (unsigned i = 0; i < index && word != nullptr; ++i) {
        word = std::strchr(word, ' ');
        if (word != nullptr)
            ++word;
    }
    if (word == nullptr)
        return {0, 0, 0};
    const size_t length = std::strcspn(word, " ");
    if (length == 2 && hex_digit(word[0]) >= 0 && hex_digit(word[1]) >= 0)
        return {0xFF, static_cast<uint8_t>(hex_digit(word[0]) << 4 | hex_digit(word[1])), 0};
    fixed_bits bits{0, 0, 0};
    if (length != 8)
        return bits;
    for (unsigned i = 0; i < 8; ++i) {
        const uint8_t bit = static_cast<uint8_t>(0x80u >> i);
        if (word[i] == '0' || word[i] == '1')
            bits.mask = static_cast<uint8_t>(bits.mask | bit);
        if (word[i] == '1')
            bits.value = static_cast<uint8_t>(bits.value | bit);
        if (word[i] == 'x')
            bits.free = static_cast<uint8_t>(bits.free | bit);
    }
    return bits;
}

}  // namespace

std::optional<fuse_write> fuse_write_of(const fuse_part& part, uint8_t command, uint8_t data)
{
    for (unsigned i = 0; i < part.access_count; ++i) {
        const fuse_access& access = part.access[i];
        if (access.write_pattern == nullptr)
            continue;
        const fixed_bits fixed = pattern_byte(access.write_pattern, 1);
        if (fixed.mask == 0 || (command & fixed.mask) != fixed.value)
            continue;
        const uint8_t sent[4] = {0xAC, command, 0x00, data};
        const uint8_t carrier = sent[access.write_data_byte & 3u];
        const uint8_t mask = access.write_data_mask;
        return fuse_write{access.kind, static_cast<uint8_t>((carrier & mask) | ~mask)};
    }
    return std::nullopt;
}

void fuse_write_instruction(const fuse_access& access, uint8_t value, uint8_t bytes[4])
{
    for (unsigned i = 0; i < 4; ++i)
        bytes[i] = access.write[i];
    const unsigned at = access.write_data_byte & 3u;
    // The bits of the data byte that the chip ignores go out as the value has them: a value
    // read from the chip has them 1, as the datasheets ask of unused fuse and lock bits.
    const uint8_t carried =
        static_cast<uint8_t>(access.write_data_mask | pattern_byte(access.write_pattern, at).free);
    bytes[at] = static_cast<uint8_t>((bytes[at] & ~carried) | (value & carried));
}
