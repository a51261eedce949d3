// Memory image files written by the dump passes. The bytes go into a temporary file beside
// the user's file, which is replaced only once every byte is on disk.
#pragma once

#include <cstdint>
#include <cstdio>

// Creates the dump for name, registered with the run's open files; nullptr when it cannot
// be created: the name is a directory, an existing file is not writable, or its directory
// takes no new file.
FILE* create_dump_file(const char* name);

[[noreturn]] void dump_write_failed(const char* name);

// One byte of the image. A failed write (a full disk shows when the buffer goes out) stops
// the run and removes the temporary file.
inline void write_dump_byte(FILE* file, const char* name, uint8_t byte)
{
    if (std::putc(byte, file) == EOF)
        dump_write_failed(name);
}

// Every byte has been written: flush, fsync, then rename onto name. Stops the run when any
// step fails. The file stays open (and registered) until the end of the run.
void commit_dump_file(FILE* file, const char* name);
