// The real system call behind ppdev_ioctl.
#include "platform/ppdev/ppdev_ioctl.h"

int ppdev_ioctl(int fd, unsigned long request, void* argument)
{
    return ::ioctl(fd, request, argument);
}
