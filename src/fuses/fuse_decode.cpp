// Looking parts up in the fuse table and putting the fields of their bytes into words.
#include "fuses/fuse_decode.h"

#include <array>
#include <cstdio>

#include "fuses/text_case.h"

namespace {

constexpr std::array<const char*, fuse_kind_count> kind_names = {"lfuse", "hfuse", "efuse", "fuse", "lock"};

unsigned lowest_bit(uint8_t mask)
{
    unsigned bit = 0;
    while (bit < 7 && !(mask & (1u << bit)))
        ++bit;
    return bit;
}

unsigned bit_count(uint8_t mask)
{
    unsigned count = 0;
    for (unsigned bit = 0; bit < 8; ++bit)
        count += (unsigned{mask} >> bit) & 1u;
    return count;
}

uint8_t field_value(const fuse_field& field, uint8_t byte)
{
    return static_cast<uint8_t>((byte & field.mask) >> lowest_bit(field.mask));
}

std::string binary(uint8_t value, unsigned width)
{
    std::string text;
    for (unsigned bit = width; bit-- > 0;)
        text += (unsigned{value} >> bit) & 1u ? '1' : '0';
    return text;
}

std::string boot_text(const fuse_part& part, uint8_t bootsz)
{
    const unsigned words = part.boot_words[bootsz];
    const unsigned start = part.flash_words - words;
    char text[80];
    std::snprintf(text, sizeof text, "%u-word boot section from 0x%04X (byte 0x%04X)", words, start, start * 2);
    return text;
}

}  // namespace

const fuse_part* find_fuse_part(std::string_view name)
{
    for (unsigned i = 0; i < fuse_part_count; ++i)
        if (same_ignoring_case(fuse_parts[i].name, name))
            return &fuse_parts[i];
    return nullptr;
}

const fuse_part* find_fuse_part(const uint8_t signature[3])
{
    const fuse_part* found = nullptr;
    for (unsigned i = 0; i < fuse_part_count; ++i) {
        const fuse_part& part = fuse_parts[i];
        if (part.signature[0] != signature[0] || part.signature[1] != signature[1] ||
            part.signature[2] != signature[2])
            continue;
        if (part.layout)
            return &part;
        if (!found)
            found = &part;
    }
    return found;
}

const char* fuse_kind_name(fuse_kind kind) { return kind_names[static_cast<unsigned>(kind)]; }

std::optional<fuse_kind> fuse_kind_named(std::string_view name)
{
    for (unsigned i = 0; i < fuse_kind_count; ++i)
        if (same_ignoring_case(kind_names[i], name))
            return static_cast<fuse_kind>(i);
    return std::nullopt;
}

const fuse_access* fuse_byte_access(const fuse_part& part, fuse_kind kind)
{
    for (unsigned i = 0; i < part.access_count; ++i)
        if (part.access[i].kind == kind)
            return &part.access[i];
    return nullptr;
}

const fuse_byte_fields* fuse_byte_layout(const fuse_part& part, fuse_kind kind)
{
    if (!part.layout)
        return nullptr;
    for (unsigned i = 0; i < part.layout->byte_count; ++i)
        if (part.layout->bytes[i].kind == kind)
            return &part.layout->bytes[i];
    return nullptr;
}

uint8_t fuse_fixed_bits(const fuse_part& part, fuse_kind kind)
{
    uint8_t bits = 0;
    if (const fuse_byte_fields* byte = fuse_byte_layout(part, kind))
        for (unsigned i = 0; i < byte->field_count; ++i)
            if (byte->fields[i].kind == field_kind::fixed_flag)
                bits = static_cast<uint8_t>(bits | byte->fields[i].mask);
    return bits;
}

std::vector<decoded_field> decode_fuse_byte(const fuse_part& part, fuse_kind kind, uint8_t value)
{
    std::vector<decoded_field> decoded;
    const fuse_byte_fields* byte = fuse_byte_layout(part, kind);
    if (!byte)
        return decoded;
    const fuse_field* sut = nullptr;
    for (unsigned i = 0; i < byte->field_count; ++i)
        if (byte->fields[i].kind == field_kind::sut)
            sut = &byte->fields[i];

    for (unsigned i = 0; i < byte->field_count; ++i) {
        const fuse_field& field = byte->fields[i];
        decoded_field d{&field, field_value(field, value), "", "", ""};
        d.bits = binary(d.value, bit_count(field.mask));
        switch (field.kind) {
        case field_kind::flag:
        case field_kind::fixed_flag:
            if (d.value == 0)
                d.meaning = field.text;
            break;
        case field_kind::clock: {
            const clock_table& clock = *field.clock;
            d.meaning = clock.sources[d.value].text;
            const unsigned sut_value = sut ? field_value(*sut, value) : 0;
            d.startup = clock.startups[(unsigned{d.value} << clock.sut_bits) | sut_value];
            break;
        }
        case field_kind::sut:
            break;
        case field_kind::values:
            d.meaning = "reserved";
            for (unsigned v = 0; v < field.value_count; ++v)
                if (field.values[v].value == d.value)
                    d.meaning = field.values[v].text;
            break;
        case field_kind::boot_size:
            d.meaning = boot_text(part, d.value);
            break;
        }
        decoded.push_back(d);
    }
    return decoded;
}

std::string field_text(const decoded_field& field)
{
    const std::string name = field.field->name;
    switch (field.field->kind) {
    case field_kind::flag:
    case field_kind::fixed_flag:
        return field.value == 0 ? name + " programmed (" + field.meaning + ")" : name + " unprogrammed";
    case field_kind::sut:
        return name + " " + field.bits;
    case field_kind::clock:
    case field_kind::values:
    case field_kind::boot_size:
        break;
    }
    return name + " " + field.bits + ": " + field.meaning;
}

std::string startup_text(const decoded_field& cksel)
{
    // The table writes it POWERDOWN/RESET: "6 CK/14 CK + 65 ms", "1K CK/4.1 ms", "6 CK/0 ms".
    const std::string& text = cksel.startup;
    const size_t slash = text.find('/');
    if (slash == std::string::npos)
        return "reserved by the datasheet";
    std::string reset = text.substr(slash + 1);
    constexpr std::string_view no_delay = " + 0 ms";
    if (reset.size() > no_delay.size() && reset.compare(reset.size() - no_delay.size(), no_delay.size(), no_delay) == 0)
        reset.resize(reset.size() - no_delay.size());
    const std::string from_reset = reset == "0 ms" ? "nothing further from reset" : "a further " + reset + " from reset";
    return text.substr(0, slash) + " from power-down, " + from_reset;
}

std::string fuse_byte_line(const fuse_part& part, fuse_kind kind, uint8_t value)
{
    char head[16];
    std::snprintf(head, sizeof head, "%s 0x%02X", fuse_kind_name(kind), value);
    std::string line = head;
    const char* separator = ": ";
    for (const decoded_field& field : decode_fuse_byte(part, kind, value)) {
        line += separator + field_text(field);
        separator = ", ";
    }
    return line;
}

std::string fuse_facts_unknown_line(const fuse_part& part)
{
    return std::string("The meaning of the fuse and lock bits is not known for the ") + part.name + ".";
}
