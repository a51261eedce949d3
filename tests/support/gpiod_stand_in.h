// A stand-in for the GPIO chips behind gpiod_calls.h: fake chips at device paths, with their
// lines, labels, lines held by other consumers, permission faults and a chip that goes away.
// It records every call with the simulated board's time, and the lines wired to the board
// drive its RESET, SCK and MOSI and read its MISO. Like the kernel, it leaves a released line
// as it was (an output goes on driving) until it is requested again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class fake_call_kind { open, close, line_user, request, set, get, release };

struct fake_call {
    fake_call_kind kind;
    std::string chip;               // the chip's device path
    int request;                    // the request's number, -1 for calls on the chip
    bool output;                    // a request for outputs
    std::vector<unsigned> offsets;  // the lines requested, or the one asked about
    std::vector<int> levels;        // the levels requested, set or read
    uint64_t time_ns;               // the board's clock when the call was made
};

struct fake_line {
    bool requested;   // by the tool
    bool output;
    int level;        // the level an output drives
};

// No chips, no calls, nothing wired.
void fake_gpio_reset();
// A chip at this device path (whose file the test makes, for the listing of the folder).
void fake_gpio_add_chip(const std::string& path, const std::string& name, const std::string& label,
                        unsigned lines);
// The line is held by another consumer; "" for one the kernel gives no name.
void fake_gpio_use_line(const std::string& path, unsigned offset, const std::string& consumer);
// Another consumer takes the line just before the tool's next request is made (after any
// check of the line the tool made).
void fake_gpio_take_at_next_request(const std::string& path, unsigned offset,
                                    const std::string& consumer);
// Opening the chip fails with this errno (EACCES: the user may not open the device).
void fake_gpio_deny(const std::string& path, int error);
// The chip goes away after this many more requests, sets and reads: from then on every call
// on it fails with ENODEV and it can no longer be opened.
void fake_gpio_vanish_after(const std::string& path, unsigned calls);
// These lines of the chip carry the target's signals on the simulated board: the board is
// driven while RESET, SCK and MOSI are all outputs, and MISO reads the chip's answer.
void fake_gpio_wire_board(const std::string& path, unsigned reset, unsigned sck, unsigned mosi,
                          unsigned miso);
// And the board's lines follow the host's only while this output is low: a buffer's enable.
void fake_gpio_wire_buffer(const std::string& path, unsigned enable);
// Ctrl-C comes (recorder_interrupt_now) once this many more sets and reads have been made.
void fake_gpio_interrupt_after(unsigned calls);

fake_line fake_gpio_line(const std::string& path, unsigned offset);
std::vector<fake_call> fake_gpio_calls();
std::vector<fake_call> fake_gpio_calls_of(fake_call_kind kind);
