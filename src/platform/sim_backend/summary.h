// The summary line kestrel-sim prints to standard error at the end of a run.
#pragma once

#include <string>

// "kestrel-sim: ATmega103, 1.234 s on real hardware, 5678 port accesses; instructions: ...;
// protocol violations: none", from the board's clock and counters, without a line end.
std::string board_summary();
