// The memories of the command line's operations on the identified chip: which of them it has
// and how large they are, and the small ones (the fuse and lock bytes, the signature, the
// calibration bytes) read and written byte by byte with the part's own instructions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/job.h"
#include "memops/memory.h"

// The flash or the EEPROM as the passes walk it; nullptr for a small memory.
const memory_description* pass_memory(cli_memory memory);

// Why the identified chip cannot take the op on this memory ("the ATmega103 has one fuse byte:
// fuse"), for the stop before anything changes; empty when it can.
std::string memory_lacking(cli_memory memory, cli_op op);

// The memory's size in bytes on the identified chip.
uint32_t memory_bytes(cli_memory memory);

// Byte index of a small memory, read from the chip: a fuse or lock byte with the bits its read
// instruction does not return set, as unused fuse bits read.
uint8_t read_small_byte(cli_memory memory, unsigned index);

// Writes a fuse or lock byte with the part's write instruction (value's bits where the
// instruction carries them) and waits for the write.
void write_small_byte(cli_memory memory, uint8_t value);

// Whether the chip's EESAVE is programmed (a chip erase then leaves the EEPROM as it is), read
// from the chip; nullopt where the fuse table does not place EESAVE on the part or the part
// cannot read its byte.
std::optional<bool> eesave_programmed();

// The bits a verification compares: of a fuse or lock byte those a write sets and a read
// returns alike, of the signature and calibration bytes all. 0 when a write cannot be read
// back at all (the lock bits of a part without a lock read).
uint8_t compared_bits(cli_memory memory);
// The bits the verification of a write compares: those of compared_bits less the bits the
// chip keeps whatever a serial write sends (SPIEN), which the write's note names.
uint8_t written_bits(cli_memory memory);

// The guard of the operation's write of value into a fuse or lock byte, judged on the byte the
// write leaves (the bits it does not reach read 1): a write that would take the chip out of
// reach of this programmer stops the run, nothing changed, unless forced (--force-fuses); a
// clock the board may lack, a divided clock or a forced lock-out gets its warning, a bit the
// chip keeps its note (saying that the verification leaves it out when verified). Nothing
// where the fuse table does not describe the byte.
void guard_small_write(const memory_operation& operation, uint8_t value, bool forced, bool verified);
