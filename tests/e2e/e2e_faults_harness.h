// The fault matrix's view of a kestrel-sim run from outside: a directory of the user's files,
// the run itself (optionally as an unprivileged user, or interrupted by a signal once the
// console shows a text), the trace of the port's lines and the peak memory of the tool.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace faults {

// The shipped chip database.
std::string shipped_db();

// A fresh directory under /tmp that every user may enter and write (an unprivileged child
// must reach it), removed by remove_tree.
std::string open_directory(const std::string& tag);
void remove_tree(const std::string& path);

void write_file_mode(const std::string& path, const std::string& contents, unsigned mode);
std::string file_text(const std::string& path);

// Every file and directory below root, by path relative to root, with the contents of each
// file ("<dir>" for a directory): a before-and-after picture of the user's files.
std::map<std::string, std::string> snapshot(const std::string& root);
// What differs between two pictures, one entry a line ("old.bin changed", "x added",
// "y removed"), or empty.
std::string changes(const std::map<std::string, std::string>& before,
                    const std::map<std::string, std::string>& after);

// Bytes that never read 0xFF, different for each seed, so every byte programs a change.
std::string pattern(size_t length, unsigned seed);

struct sim_job {
    std::vector<std::string> options;   // board options, before the command file
    std::string block;                  // the keys between "Begin" and "End"
    std::string command_file;           // when not empty, this path is the argument instead
    bool unprivileged = false;          // give up root's rights before the run
    std::string interrupt_when;         // send interrupt_signal once the console shows this
    int interrupt_signal = 0;
    bool trace = true;                  // write the VCD of the lines (release_fault needs it)
    bool measure_peak = false;          // find the peak resident memory of the tool
};

struct sim_outcome {
    int status = -1;        // exit status, or 128 + signal
    std::string out;        // the console
    std::string err;        // the simulator's summary
    std::string trace;      // the VCD of the port's lines
    long peak_rss_kib = -1; // the tool's peak resident memory in KiB, when measured; -1
                            // when the system does not let the tool be traced
    bool signalled = false; // the interrupt was sent
};

// Runs kestrel-sim on the job in directory (which holds the command file, the trace and the
// captured output). The unprivileged run is the nobody user when the tests run as root.
sim_outcome run_sim(const sim_job& job, const std::string& directory);

// Empty when the trace ends with the adapter let go as a stop or the end of a run leaves it:
// the lines were driven (D7 low at some time), then D3 rose, then RESET, then D7, all end
// high, and nothing moved on any line after D7 rose; the summary counts no port access after
// it. Otherwise what is wrong.
std::string release_fault(const sim_outcome& run);

// The instruction counts of the summary line ("1 enable, 3 signature read").
std::string instructions_of(const std::string& summary);
// Whether the summary shows an instruction that changes the chip's memories or lock bits.
bool chip_written(const std::string& summary);
// Whether the summary shows a flash or EEPROM read.
bool memory_read(const std::string& summary);

bool contains(const std::string& text, const std::string& part);

}  // namespace faults
