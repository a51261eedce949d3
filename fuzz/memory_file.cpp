#include "memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

void expect(bool condition, const char* what)
{
    if (!condition) {
        std::perror(what);
        std::abort();
    }
}

}  // namespace

const char* memory_file_holding(const uint8_t* data, size_t size)
{
    static int fd = -1;
    static char name[64];
    if (fd < 0) {
        fd = memfd_create("kestrel-fuzz-input", 0);
        expect(fd >= 0, "memfd_create");
        std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
    }
    expect(ftruncate(fd, 0) == 0, "ftruncate");
    size_t written = 0;
    while (written < size) {
        ssize_t n = pwrite(fd, data + written, size - written, static_cast<off_t>(written));
        expect(n > 0, "pwrite");
        written += static_cast<size_t>(n);
    }
    return name;
}
