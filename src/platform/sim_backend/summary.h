// The summary line kestrel-sim prints to standard error at the end of a run.
#pragma once

#include <string>

// "kestrel-sim: ATmega103, 1.234 s on real hardware, 5678 port accesses; instructions: ...;
// protocol violations: none", from the board's clock and counters, without a line end. After
// the accesses it says why a chip cut off by its fuses did not answer ("; chip does not
// answer: CKSEL selects an external clock; give --external-clock"), or that a fuse written in
// this run will cut it off from its next reset.
std::string board_summary();
