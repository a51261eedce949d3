// Reading an adapter definition file: one item a line, '#' to the end of a line a comment.
//
//   name stk200-clone        # the name the run shows (default: the file's name)
//   reset 9                  # a DB-25 pin; "~9": the cable inverts the signal
//   sck 6
//   mosi 7
//   miso 10
//   buffer 4 5               # held low while the target lines are driven
//   supply 2 3               # driven high while the port is in use
//   led-programming 8        # also led-error, led-ready, led-verifying
//   at-end released          # or "reset": the chip is held in reset when the run ends
//
// A GPIO adapter names its chip, and gives each signal as a line offset on it:
//
//   gpio pinctrl-bcm2711     # the chip's name (gpiochip0), path (/dev/gpiochip0) or label
//   reset 25                 # "~25": the wiring inverts the signal
//   sck 11
//   mosi 10
//   miso 9
//   buffer 24                # one line, held low while the target lines are driven
//
// Items and words are taken in either case; pins in a list are parted by blanks or commas.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "adapter/adapter.h"

// What is wrong with a definition: its file as the user named it, the line (counted from 1;
// 0 when the fault is the whole file's, such as a missing item) and why, for the user.
struct adapter_fault {
    std::string file;
    unsigned long line = 0;
    std::string reason;
};

// "FILE, line L: reason", or "FILE: reason" for the whole file ("reason" without a file).
std::string adapter_fault_message(const adapter_fault& fault);

struct adapter_reading {
    adapter_definition definition;
    adapter_fault fault;
    bool ok() const { return fault.reason.empty(); }
};

// No definition comes near these: a longer file or line is not one.
constexpr size_t adapter_file_max_bytes = 65536;
constexpr size_t adapter_line_max_chars = 200;

// Reads the text of a definition file named file and checks the definition (validation.h).
// A UTF-8 byte-order mark at the start is skipped, and a Ctrl-Z ends the text, as DOS editors
// wrote it.
adapter_reading read_adapter_text(std::string_view text, const std::string& file);
// The same for the file at path, named by path in its faults.
adapter_reading read_adapter_file(const std::string& path);

// The definition as a file gives it, one item a line, in the order of adapter_item (no line
// for an LED or list the adapter lacks): read back, the same definition. A start for the
// definition of a cable that is wired like a built-in one but not quite.
std::string adapter_file_text(const adapter_definition& definition);
