// The fuse calculator: the words of the command line to the decoding of the bytes they give.
#include "fuses/fuse_calculator.h"

#include <array>
#include <optional>

#include "command/conversions.h"
#include "fuses/fuse_check.h"
#include "fuses/fuse_decode.h"
#include "fuses/part_ids.h"

namespace {

constexpr const char* byte_names = "lfuse, hfuse, efuse, fuse, lock";

fuse_calculation failed(const char* program, const std::string& fault)
{
    return {1, "", std::string(program) + ": " + fault + "\n"};
}

std::string quoted(std::string_view word) { return "\"" + std::string(word) + "\""; }

// The bytes the part has, in its instructions' order: "lfuse, hfuse, lock".
std::string bytes_of(const fuse_part& part)
{
    std::string names;
    for (unsigned i = 0; i < part.access_count; ++i)
        names += (i ? ", " : "") + std::string(fuse_kind_name(part.access[i].kind));
    return names;
}

// The start-up time of the byte that holds CKSEL, under its line.
std::string startup_of(const fuse_part& part, fuse_kind kind, uint8_t value)
{
    for (const decoded_field& field : decode_fuse_byte(part, kind, value))
        if (field.field->kind == field_kind::clock)
            return "  start-up: " + startup_text(field) + "\n";
    return "";
}

// What writing the value would do, under its line: a lock-out, a clock the board may lack, a
// bit the chip keeps.
std::string findings_of(const fuse_part& part, fuse_kind kind, uint8_t value)
{
    std::string text;
    for (const fuse_finding& finding : check_fuse_write(part, kind, std::nullopt, value)) {
        const char* label = finding.kind == finding_kind::lock_out ? "Lock-out"
                            : finding.kind == finding_kind::kept   ? "Note"
                                                                   : "Warning";
        text += std::string("  ") + label + ": " + finding.text + "\n";
    }
    return text;
}

}  // namespace

fuse_calculation calculate_fuses(const char* program, const std::vector<std::string_view>& words)
{
    if (words.empty())
        return failed(program, "--fuses needs a part, as in --fuses m328p lfuse=e2");
    const std::vector<const char*> named = parts_named(words[0]);
    if (named.empty())
        return failed(program, "no AVR part is called " + quoted(words[0]) +
                                   "; give its name (ATmega328P) or its short id (m328p)");
    if (named.size() > 1) {
        std::string candidates;
        for (const char* name : named)
            candidates += (candidates.empty() ? "" : ", ") + std::string(name);
        return failed(program, quoted(words[0]) + " names more than one part: " + candidates +
                                   "; give the full name");
    }
    const fuse_part& part = *find_fuse_part(named[0]);

    std::array<std::optional<uint8_t>, fuse_kind_count> given;
    for (size_t w = 1; w < words.size(); ++w) {
        const std::string_view word = words[w];
        const size_t equals = word.find('=');
        if (equals == std::string_view::npos)
            return failed(program, quoted(word) + " is no NAME=VALUE (NAME one of " + byte_names + ")");
        const std::string_view name = word.substr(0, equals);
        const std::string value_text(word.substr(equals + 1));
        const std::optional<fuse_kind> kind = fuse_kind_named(name);
        if (!kind)
            return failed(program, quoted(word) + ": " + std::string(name) + " is no fuse or lock byte (" +
                                       byte_names + ")");
        if (!fuse_byte_access(part, *kind))
            return failed(program, std::string("the ") + part.name + " has no " + fuse_kind_name(*kind) +
                                       " (its bytes: " + bytes_of(part) + ")");
        unsigned value = 0;
        if (!hex_digits_argument(value_text.c_str(), 1, 2, &value))
            return failed(program, quoted(word) + ": " + quoted(value_text) +
                                       " is no byte (one or two hex digits, as e2 or 0xE2)");
        std::optional<uint8_t>& slot = given[static_cast<unsigned>(*kind)];
        if (slot)
            return failed(program, std::string(fuse_kind_name(*kind)) + " is given twice");
        slot = static_cast<uint8_t>(value);
    }

    bool any_given = false;
    for (const std::optional<uint8_t>& value : given)
        any_given = any_given || value.has_value();
    fuse_calculation result;
    result.out = std::string(part.name) + (any_given ? "" : part.layout ? " (factory values)" : "") + "\n";
    for (unsigned i = 0; i < part.access_count; ++i) {
        const fuse_kind kind = part.access[i].kind;
        const std::optional<uint8_t> value = given[static_cast<unsigned>(kind)];
        if (value) {
            result.out += fuse_byte_line(part, kind, *value) + "\n" + startup_of(part, kind, *value) +
                          findings_of(part, kind, *value);
        } else if (!any_given && part.layout) {
            const uint8_t factory = part.factory[static_cast<unsigned>(kind)];
            result.out += fuse_byte_line(part, kind, factory) + "\n" + startup_of(part, kind, factory);
        }
    }
    if (!part.layout)
        result.out += fuse_facts_unknown_line(part) + "\n";
    return result;
}
