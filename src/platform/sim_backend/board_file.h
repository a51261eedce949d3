// The board state file of kestrel-sim: the part and its flash, EEPROM, lock and fuse bytes,
// so that a programming run and a later run see the same chip.
//
// Layout: one text line "KESTREL-SIM BOARD <version> <part> <flash bytes> <EEPROM bytes>\n",
// then the flash, the EEPROM, the lock, fuse and high fuse bytes and, in version 2, the
// extended fuse byte, then a CRC-32 (IEEE, little-endian) of everything before it. A part
// without an extended fuse is kept in version 1, as earlier versions of kestrel-sim wrote it;
// both versions are read, and a version 1 file of a part with an extended fuse leaves that
// fuse as a fresh chip has it.
#pragma once

#include <string>

enum board_file_outcome { board_file_loaded, board_file_absent, board_file_refused };

// Puts the chip of the file on the board. A file that does not exist is board_file_absent;
// one that is unreadable, of the wrong size, corrupt, of an unknown part or of another part
// than wanted_part (when that is not empty) is board_file_refused, with the reason in error.
board_file_outcome load_board_file(const std::string& path, const std::string& wanted_part,
                                   std::string& error);

// Whether save_board_file can put a file at path (its directory exists and may be written);
// false with the reason in error. Checked at the start, so that a run is not done for nothing.
bool board_file_writable(const std::string& path, std::string& error);

// Writes the board's chip to path atomically: a temporary file beside it, flushed to the disk,
// then renamed over it. False with the reason in error; path is then as it was.
bool save_board_file(const std::string& path, std::string& error);
