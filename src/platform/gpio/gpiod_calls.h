// The few calls the GPIO transport makes on a chip of the kernel's GPIO character device. The
// tool links gpiod_v1.cpp (libgpiod's version 1 API) and gpiod_device_nodes.cpp; the
// transport's tests link a stand-in, and kestrel-sim the simulated host's chip. One chip is
// open at a time. Failures return false (or -1) with errno set.
#pragma once

#include <string>
#include <vector>

// What the kernel tells of an open chip: its name ("gpiochip0"), its label
// ("pinctrl-bcm2711") and how many lines it has.
struct gpiod_chip_facts {
    std::string name;
    std::string label;
    unsigned lines;
};

// The names of the entries of the folder of device nodes (/dev), as the system lists them;
// none where it cannot be listed. The chips' nodes are those named gpiochipN. A simulated host
// lists its own.
std::vector<std::string> gpiod_calls_device_nodes(const std::string& folder);

// Opens the chip behind a device path (/dev/gpiochip0); a path that is not a GPIO chip fails
// with ENOTTY or ENODEV.
bool gpiod_calls_open(const char* path, gpiod_chip_facts* facts);
// Closes the open chip; its requests must have been released.
void gpiod_calls_close();

// Whether a line of the open chip is in use, and by whom as the kernel names the consumer
// (empty when it gives none).
bool gpiod_calls_line_user(unsigned offset, bool* used, std::string* consumer);

// Requests lines of the open chip under one handle, as outputs at the given physical levels
// (0 or 1) or as inputs (levels is then ignored). Returns the request's number, or -1.
int gpiod_calls_request(const unsigned* offsets, unsigned count, bool output, const int* levels,
                        const char* consumer);
// Sets every line of an output request at once, in the order they were requested: one
// system call.
bool gpiod_calls_set(int request, const int* levels);
// Reads every line of a request, in the order they were requested.
bool gpiod_calls_get(int request, int* levels);
// Gives the lines of a request back to the kernel. The lines keep the direction they had:
// many chips go on driving a released output.
void gpiod_calls_release(int request);
