// The last line of a command-line run: what was done, operation by operation, and how it
// ended, e.g. "ATmega328P: flash 11636 bytes written and verified, eeprom 19 bytes written and
// verified (2.3 s)".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class outcome_action : uint8_t { erase, write, verify, read };

enum class outcome_end : uint8_t {
    done,       // the operation went through (a verification may have found differences)
    dry_run,    // -n: a write or erase that was checked and not done
    stopped,    // an error stopped the run in this operation
};

struct operation_outcome {
    outcome_action action = outcome_action::write;
    outcome_end end = outcome_end::done;
    std::string memory;             // "flash", "lfuse"; none for an erase
    uint64_t bytes = 0;             // the operation's bytes; for a stopped one, those done
    uint64_t total = 0;             // a stopped operation's bytes in all
    std::vector<uint8_t> values;    // the bytes of a fuse, lock, signature or calibration
                                    // operation, shown in place of the count
    bool verified = false;          // a write that was read back
    uint64_t differing = 0;         // the bytes a verification found different
    std::string file;               // a read's target; "-" for standard output
    std::optional<bool> eeprom_kept;   // an erase of -n: whether EESAVE keeps the EEPROM, when
                                       // the chip was asked
};

// The line, without its line end. Each outcome in order, separated by commas:
//   chip erased / chip would be erased [(and its eeprom) | (its eeprom kept: EESAVE
//   programmed)] / chip erase stopped
//   flash 11636 bytes written [and verified | , verification failed: 3 bytes differ]
//   lfuse 0xe2 written and verified / flash 11636 bytes would be written
//   flash 11636 bytes verified / flash verification failed: 3 of 11636 bytes differ
//   flash 32768 bytes read into dump.hex / signature 0x1e 0x95 0x0f read to standard output
//   flash write stopped after 4096 of 11636 bytes
// then "; nothing written: -n" for a dry run, then the time: " (2.3 s)". No outcomes make
// "identified, nothing else to do". chip is the part's name; without one the line begins
// with what was done.
std::string last_line(const std::string& chip, const std::vector<operation_outcome>& outcomes, bool dry_run,
                      uint64_t elapsed_ms);

// The exit status the outcomes tell: 1 when one stopped, else 2 when a verification found
// differences, else 0; the same story as the last line.
int outcomes_status(const std::vector<operation_outcome>& outcomes);
