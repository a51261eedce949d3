// Formatted console output on top of the platform's console write.
#pragma once

[[gnu::format(printf, 1, 2)]] void console_print(const char* format, ...);
