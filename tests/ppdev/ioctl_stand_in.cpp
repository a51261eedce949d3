#include "ioctl_stand_in.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "platform/ppdev/ppdev_ioctl.h"

namespace {

struct failure {
    unsigned from;   // the first call that fails, 1 = the first of its request
    int error;
};

std::vector<ioctl_call> calls;
std::map<unsigned long, failure> failures;
std::map<unsigned long, unsigned> counts;
uint8_t status = 0;
enum class claim_mode { at_once, after_a_wait, until_a_signal };
claim_mode claim_waits = claim_mode::at_once;
unsigned claim_wait_ms = 0;

// The driver's sleep in PPCLAIM while another driver holds the port.
int wait_in_the_claim()
{
    if (claim_waits == claim_mode::until_a_signal) {
        pause();
        errno = EINTR;
        return -1;
    }
    timespec wait = {static_cast<time_t>(claim_wait_ms / 1000), static_cast<long>(claim_wait_ms % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
    return 0;
}

}  // namespace

void stand_in_reset()
{
    calls.clear();
    failures.clear();
    counts.clear();
    status = 0;
    claim_waits = claim_mode::at_once;
    claim_wait_ms = 0;
}

std::vector<ioctl_call> stand_in_calls() { return calls; }
void stand_in_fail(unsigned long request, int error) { stand_in_fail_from(request, 1, error); }
void stand_in_fail_from(unsigned long request, unsigned n, int error) { failures[request] = {n, error}; }
void stand_in_set_status(uint8_t value) { status = value; }

void stand_in_claim_waits(unsigned ms)
{
    claim_waits = claim_mode::after_a_wait;
    claim_wait_ms = ms;
}

void stand_in_claim_waits_for_a_signal() { claim_waits = claim_mode::until_a_signal; }

int ppdev_ioctl(int fd, unsigned long request, void* argument)
{
    int value = -1;
    if (request == ppdev_wdata || request == ppdev_wcontrol)
        value = *static_cast<unsigned char*>(argument);
    else if (request == ppdev_datadir)
        value = *static_cast<int*>(argument);
    calls.push_back({fd, request, value});
    auto failure = failures.find(request);
    if (failure != failures.end() && ++counts[request] >= failure->second.from) {
        errno = failure->second.error;
        return -1;
    }
    if (request == ppdev_claim && claim_waits != claim_mode::at_once)
        return wait_in_the_claim();
    if (request == ppdev_rstatus)
        *static_cast<unsigned char*>(argument) = status;
    return 0;
}
