// A whole run of the tool in the test's own process, as kestrel-sim would make it: the test
// sets up the board (attached to the recorder) and reads the trace, console and chip after.
#pragma once

#include <string>
#include <vector>

// Runs the tool on a command file of "-CFG" with the shipped database and then these lines;
// the exit status, whether the run ended in the stop or returned.
int run_whole(const std::vector<std::string>& lines);
