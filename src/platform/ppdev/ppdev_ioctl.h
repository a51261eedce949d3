// The one system call of the ppdev backend, and the requests it makes. The kestrel binary
// links ppdev_ioctl.cpp (the real ioctl); the backend's tests link a stand-in instead.
#pragma once

#include <sys/ioctl.h>

// The requests of Linux's user-space parallel port driver, from their documented encodings:
// type 'p', with the size of the argument the driver copies in or out. The _IO macros come
// from the C library, so the numbers are right for the machine the tool is built for.
constexpr unsigned long ppdev_rstatus = _IOR('p', 0x81, unsigned char);   // read status
constexpr unsigned long ppdev_wcontrol = _IOW('p', 0x84, unsigned char);  // write control
constexpr unsigned long ppdev_wdata = _IOW('p', 0x86, unsigned char);     // write data
constexpr unsigned long ppdev_claim = _IO('p', 0x8B);                     // take the port
constexpr unsigned long ppdev_release = _IO('p', 0x8C);                   // give it back
constexpr unsigned long ppdev_datadir = _IOW('p', 0x90, int);             // 0: drive data lines

// ioctl(fd, request, argument): 0 or more on success, -1 with errno set on failure.
int ppdev_ioctl(int fd, unsigned long request, void* argument);
