// The guard of a fuse write, on top of the lock-out and clock analysis of the byte's new value.
#include "fuses/fuse_guard.h"

#include <algorithm>
#include <cstdio>

#include "fuses/fuse_check.h"
#include "fuses/fuse_decode.h"

namespace {

// "lfuse 0x00"
std::string byte_named(fuse_kind kind, uint8_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%s 0x%02X", fuse_kind_name(kind), value);
    return text;
}

}  // namespace

fuse_guard guard_fuse_write(const fuse_part& part, fuse_kind kind, uint8_t value, bool forced)
{
    fuse_guard guard;
    const std::string byte = byte_named(kind, value);
    for (const fuse_finding& finding : check_fuse_write(part, kind, std::nullopt, value)) {
        if (finding.kind == finding_kind::lock_out && !forced) {
            guard.reason += guard.stop ? ". " : byte + " would take the " + part.name +
                                                    " out of reach of this programmer: ";
            guard.reason += finding.text;
            guard.stop = true;
            continue;
        }
        const bool kept = finding.kind == finding_kind::kept;
        guard.lines.push_back({kept ? "Note" : "Warning", byte + ": " + finding.text, kept});
    }
    if (guard.stop)
        guard.lines.clear();
    return guard;
}

const fuse_part* other_judged_part(const fuse_part* taken, const uint8_t signature[3])
{
    const fuse_part* chip = find_fuse_part(signature);
    if (chip == nullptr || chip->layout == nullptr)
        return nullptr;
    // The A and P kin of a part share a signature and their facts: one judgement says it all.
    if (taken != nullptr && taken->layout == chip->layout)
        return nullptr;
    return chip;
}

fuse_guard joined_guard(fuse_guard taken, const fuse_guard& other)
{
    if (taken.stop || other.stop)
        return taken.stop ? taken : other;
    for (const fuse_guard_line& line : other.lines) {
        const bool said = std::any_of(taken.lines.begin(), taken.lines.end(), [&](const fuse_guard_line& l) {
            return l.text == line.text;
        });
        if (!said)
            taken.lines.push_back(line);
    }
    return taken;
}
