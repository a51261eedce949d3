#include "platform/console.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/platform.h"

void console_print(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length < 0) {
        va_end(copy);
        return;
    }
    if (static_cast<size_t>(length) < sizeof buffer) {
        platform_console_write(buffer, static_cast<size_t>(length));
    } else {
        std::vector<char> large(static_cast<size_t>(length) + 1);
        std::vsnprintf(large.data(), large.size(), format, copy);
        platform_console_write(large.data(), static_cast<size_t>(length));
    }
    va_end(copy);
}
