// Running kestrel-sim on a command block, for the simulator's end-to-end tests.
#pragma once

#include <string>
#include <vector>

#include "support/run_tool.h"

// Writes "Begin", "-CFG" with the shipped chip database, the block and "End" into the test's
// temporary file name.cmd and runs kestrel-sim with the board options on it.
tool_result sim_run(const std::string& name, const std::string& block,
                    const std::vector<std::string>& board_options = {});

inline bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
