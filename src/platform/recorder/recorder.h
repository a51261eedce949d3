// The recording backend for tests: every port access, wait and tone goes into a trace, console
// output into a text, keys and MISO levels come from a script, and waits advance a virtual
// clock at once. platform_exit throws recorded_exit, so a test sees the trace of a fatal stop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct recorded_exit {
    int status;
};

// Forgets the trace, the console text, the keys, the MISO script and the clock; LPT1 at 0x378,
// LPT2 at 0x278, no LPT3 or LPT4; status reads answer 0x00; recording on; no board attached,
// and the board itself fresh (board_reset).
void recorder_reset();

// One line per event: "Wd 84" data write, "Wc 04" control write, "Rs 10" status read,
// "S 50" a wait of 50 ms, "T 500" tone on at 500 Hz, "T 0" tone off, "X 1" exit with status 1.
std::vector<std::string> recorder_trace();
// Only the lines whose first character is one of kinds, e.g. "W" or "S".
std::vector<std::string> recorder_trace_of(const std::string& kinds);
// Number of port accesses recorded.
uint64_t recorder_port_accesses();

// Console output as written; a screen clear shows as "\f", cursor to column 1 as "\r".
std::string recorder_console();
// Standard error as written, and whether it stands for a terminal (no, unless set).
std::string recorder_errors();
void recorder_set_error_terminal(bool terminal);

// Keys for platform_read_key, read in order; when none are left it reports end of input.
void recorder_push_keys(const std::vector<int>& keys);

// The status register's value for every later read (MISO is bit 4).
void recorder_set_status(uint8_t value);
// Bytes shifted in on MISO, most significant bit first, one bit per status read; when they
// are used up, status reads return the value of recorder_set_status.
void recorder_push_miso_bytes(const std::vector<uint8_t>& bytes);
// A function that answers every status read; replaces the two above while set.
void recorder_set_status_source(std::function<uint8_t()> source);

// The simulated board answers status reads and sees every access (end-to-end tests in one
// process); the trace is still kept.
void recorder_attach_board(bool attached);

// Turns trace keeping off for benchmarks; counting goes on.
void recorder_set_recording(bool recording);

// Base address of a port, 0 for none.
void recorder_set_lpt_base(uint8_t lpt_number, uint16_t base);
// A port that exists or not, with the base to show (0 for a port without a legacy base).
void recorder_set_lpt(uint8_t lpt_number, bool exists, uint16_t base);
// Makes platform_port_open fail with this text; empty for success.
void recorder_fail_port_open(const std::string& error);

// Virtual milliseconds waited so far.
uint64_t recorder_now_ms();

// The time each port access takes on the recorder's clock (platform_now_ns): 1000 ns, an ISA
// port, unless set. With the board attached the board's clock is used instead.
void recorder_set_access_ns(uint32_t ns);

// Makes platform_interrupted answer true from the n-th port access on (0: never).
void recorder_interrupt_after(uint64_t accesses);
// Makes platform_interrupted answer true from now on, as a Ctrl-C does: for a run whose
// accesses are not the port's (a GPIO chip's stand-in calls it).
void recorder_interrupt_now();

// Makes port access number n (1 = the first, counted as recorder_port_accesses counts them)
// and every later one fail, as a device that has gone away does, with error as the text of
// platform_error (0: no failure). A failed access reaches no board and shows in the trace as
// its line with " failed" after it: "Wd 0c failed", "Wc 04 failed", "Rs failed".
void recorder_fail_accesses_from(uint64_t n, const std::string& error);
// The installed data folder that platform_data_folder gives; empty: none (the default).
void recorder_set_data_folder(const std::string& folder);
// The source tree's database that platform_source_database gives; empty: none (the default).
void recorder_set_source_database(const std::string& path);
// A device node that platform_find_lpt_device takes for port lpt_number; any other is refused.
void recorder_set_lpt_device(const std::string& path, uint8_t lpt_number);

// True from a platform_port_open that succeeded until the next platform_port_close.
bool recorder_port_open();
