// The device node and /proc entry of each parallel port.
#include "platform/ppdev/ppdev_paths.h"

namespace {

std::string device_prefix = "/dev/parport";
std::string proc_prefix = "/proc/sys/dev/parport/parport";

}  // namespace

void ppdev_set_paths(const char* device, const char* proc)
{
    device_prefix = device;
    proc_prefix = proc;
}

std::string ppdev_device_path(uint8_t lpt_number)
{
    return device_prefix + std::to_string(lpt_number - 1);
}

std::string ppdev_base_addr_path(uint8_t lpt_number)
{
    return proc_prefix + std::to_string(lpt_number - 1) + "/base-addr";
}

std::string ppdev_active_device_path(uint8_t lpt_number)
{
    return proc_prefix + std::to_string(lpt_number - 1) + "/devices/active";
}
