#include "ioctl_stand_in.h"

#include <cerrno>
#include <map>

#include "platform/ppdev/ppdev_ioctl.h"

namespace {

std::vector<ioctl_call> calls;
std::map<unsigned long, int> failures;
uint8_t status = 0;

}  // namespace

void stand_in_reset()
{
    calls.clear();
    failures.clear();
    status = 0;
}

std::vector<ioctl_call> stand_in_calls() { return calls; }
void stand_in_fail(unsigned long request, int error) { failures[request] = error; }
void stand_in_set_status(uint8_t value) { status = value; }

int ppdev_ioctl(int fd, unsigned long request, void* argument)
{
    int value = -1;
    if (request == ppdev_wdata || request == ppdev_wcontrol)
        value = *static_cast<unsigned char*>(argument);
    else if (request == ppdev_datadir)
        value = *static_cast<int*>(argument);
    calls.push_back({fd, request, value});
    auto failure = failures.find(request);
    if (failure != failures.end()) {
        errno = failure->second;
        return -1;
    }
    if (request == ppdev_rstatus)
        *static_cast<unsigned char*>(argument) = status;
    return 0;
}
