// What the backends on a POSIX terminal need from the console beyond platform.h.
#pragma once

// True when the last byte written to standard output was a line end (or nothing was written).
bool console_at_line_start();

// At the end of a run on a terminal: the tool's last line (a progress line, the help offer)
// has no line end, so one is added for the shell's prompt. Output sent to a file or a pipe is
// left exactly as the tool wrote it.
void console_end_line();
