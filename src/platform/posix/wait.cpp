// The waits of the tool on a real port: the monotonic clock of any POSIX system.
#include <time.h>

#include <cerrno>

#include "platform/platform.h"

// An absolute deadline on CLOCK_MONOTONIC: a signal that wakes the sleep early resumes it
// towards the same deadline, and a change of the wall clock cannot shorten it. Returns early
// only when the run is being interrupted.
void platform_wait_ms(uint32_t ms)
{
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(ms / 1000);
    deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_nsec -= 1000000000L;
        ++deadline.tv_sec;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR)
        if (platform_interrupted())
            return;
}

uint64_t platform_now_ns()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}
