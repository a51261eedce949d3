// A stand-in for the ppdev driver behind ppdev_ioctl: it records every request with the
// value passed in, answers status reads, and fails a request with a chosen errno.
#pragma once

#include <cstdint>
#include <vector>

struct ioctl_call {
    int fd;
    unsigned long request;
    int value;   // the byte or int passed in; -1 for requests without an argument or reads
};

// Forgets the calls and the failures; status reads answer 0.
void stand_in_reset();
std::vector<ioctl_call> stand_in_calls();
// Every later call with this request fails with errno set to error.
void stand_in_fail(unsigned long request, int error);
void stand_in_set_status(uint8_t value);
