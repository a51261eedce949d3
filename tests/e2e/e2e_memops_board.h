// Helpers of the memory-pass end-to-end tests: kestrel-sim runs on command blocks, and the
// chip's memories read and written through the board state file, independently of the tool.
#pragma once

#include <string>
#include <vector>

#include "support/run_tool.h"

// The shipped chip database.
std::string shipped_db();

// Runs kestrel-sim with the board options on a command file made of these key lines.
tool_result run_keys(const std::vector<std::string>& keys, const std::vector<std::string>& board_options);

// A board state file, split into its parts.
struct board_image {
    std::string part;
    std::string flash;
    std::string eeprom;
    std::string lock_fuse;   // lock, fuse and high fuse bytes, and the extended fuse of a
                             // part that has one (a board file of version 2)
};

// A new board file holding an erased chip of this part (made by a run that only identifies
// it); its path.
std::string new_board(const std::string& name, const std::string& part);
board_image read_board(const std::string& path);
// Writes the image back with a fresh checksum.
void write_board(const std::string& path, const board_image& image);

// The progress lines of a pass that draws one at every multiple of 512 below size and one
// at its end (dumps, erase checks, programming).
std::string progress_lines(const std::string& label, const std::string& name, unsigned size);

bool contains(const std::string& text, const std::string& part);
