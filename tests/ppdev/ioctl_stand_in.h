// A stand-in for the ppdev driver behind ppdev_ioctl: it records every request with the
// value passed in, answers status reads, fails a request with a chosen errno, and lets a claim
// wait as the driver's does while another driver holds the port.
#pragma once

#include <cstdint>
#include <vector>

struct ioctl_call {
    int fd;
    unsigned long request;
    int value;   // the byte or int passed in; -1 for requests without an argument or reads
};

// Forgets the calls, the failures and the waits; status reads answer 0, claims succeed at once.
void stand_in_reset();
std::vector<ioctl_call> stand_in_calls();
// Every later call with this request fails with errno set to error.
void stand_in_fail(unsigned long request, int error);
// The n-th call with this request (1 = the next) and every one after it fail with errno set
// to error: a device that goes away in the middle of a run.
void stand_in_fail_from(unsigned long request, unsigned n, int error);
// Every claim waits ms milliseconds (signals do not shorten it), then succeeds: the holder
// let go.
void stand_in_claim_waits(unsigned ms);
// Every claim sleeps until a signal has been handled, then fails with EINTR, as the driver's
// sleep does when a signal arrives.
void stand_in_claim_waits_for_a_signal();
void stand_in_set_status(uint8_t value);
