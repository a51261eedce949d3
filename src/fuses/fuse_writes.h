// Which fuse or lock byte a write instruction of the command file addresses on a part, and the
// byte the chip then holds: the write matched against the part's own write instructions.
#pragma once

#include <cstdint>
#include <optional>

#include "fuses/fuse_table.h"

struct fuse_write {
    fuse_kind kind;
    uint8_t value;   // the bits the write carries; the bits it does not reach read 1
};

// The byte that "AC command 00 data" writes on this part: the first of its write instructions
// whose fixed bits of the second byte the command matches ("a0" the low fuse, "111xxxxx" the
// lock byte). Its bits come from the data byte or, on the parts that carry them there, from
// the command byte. Nothing when no write instruction of the part takes this command.
std::optional<fuse_write> fuse_write_of(const fuse_part& part, uint8_t command, uint8_t data);

// The instruction that writes value into the byte of access: its fixed bits as the parts
// table writes them, the value's bits in its data bits and in the bits of the data byte the
// chip ignores; other ignored bits 0. access has a write instruction.
void fuse_write_instruction(const fuse_access& access, uint8_t value, uint8_t bytes[4]);
