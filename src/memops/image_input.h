// Memory image files read by the programming and verification passes.
#pragma once

#include <cstdio>

// Opens name for reading in binary mode, registered with the run's open files, after writing
// out what a file of the same name still open from an earlier pass buffers. nullptr, with
// errno saying why, when it cannot be opened or is a directory.
FILE* open_image_file(const char* name);

[[noreturn]] void image_read_failed(const char* name);

// The next byte (0..255), or EOF at the end of the file. A read error stops the run: taken
// for the end of the file it would program or verify a part of the memory and report the
// whole as done.
inline int read_image_byte(FILE* file, const char* name)
{
    int byte = std::getc(file);
    if (byte == EOF && std::ferror(file))
        image_read_failed(name);
    return byte;
}
