// Fuse and lock bytes in words: the part by its name or signature, each field of a byte with
// what its value means, and the one-line form the tool prints ("lfuse 0x62: CKDIV8
// programmed (clock divided by 8), ...").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuses/fuse_table.h"

// The part of this name, in any case, or nullptr.
const fuse_part* find_fuse_part(std::string_view name);
// A part of this signature, or nullptr; of several (a part and its A or P kin), one whose
// fuses the table describes (they share their fuse facts).
const fuse_part* find_fuse_part(const uint8_t signature[3]);

// "lfuse", "hfuse", "efuse", "fuse", "lock", and back.
const char* fuse_kind_name(fuse_kind kind);
std::optional<fuse_kind> fuse_kind_named(std::string_view name);

// The part's instructions for this byte, or nullptr when it has no such byte.
const fuse_access* fuse_byte_access(const fuse_part& part, fuse_kind kind);
// The fields of this byte, or nullptr when the table does not describe it on this part.
const fuse_byte_fields* fuse_byte_layout(const fuse_part& part, fuse_kind kind);

struct decoded_field {
    const fuse_field* field;
    uint8_t value;          // the field's bits, shifted down
    std::string bits;       // the same, most significant first: "0010"
    std::string meaning;    // what the value means; for a flag only when it is programmed
    std::string startup;    // CKSEL: the start-up time it selects with the byte's SUT
};

// The bits of this byte that a serial programming write leaves as they are (SPIEN): 0 when the
// table does not describe the byte on this part.
uint8_t fuse_fixed_bits(const fuse_part& part, fuse_kind kind);

// The fields of this value of the byte, from the most significant bit down; empty when the
// table does not describe the byte on this part.
std::vector<decoded_field> decode_fuse_byte(const fuse_part& part, fuse_kind kind, uint8_t value);

// One field as the byte's line shows it: "CKDIV8 programmed (clock divided by 8)", "SUT 10",
// "CKSEL 0010: calibrated internal RC oscillator, 8 MHz".
std::string field_text(const decoded_field& field);

// The start-up time a CKSEL field selects with its byte's SUT, in words: "6 CK from power-down,
// a further 14 CK + 65 ms from reset"; "reserved" where the datasheet reserves the pair.
std::string startup_text(const decoded_field& cksel);

// "lfuse 0x62: " and the fields; only "lfuse 0x62" when the table does not describe the byte.
std::string fuse_byte_line(const fuse_part& part, fuse_kind kind, uint8_t value);

// The line that follows the bytes of a part the table does not describe.
std::string fuse_facts_unknown_line(const fuse_part& part);
