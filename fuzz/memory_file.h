// The fuzz input as a file with a name, as the tool is given its files: a memory file reached
// through /proc, made once per process and rewritten for every input.
#pragma once

#include <cstddef>
#include <cstdint>

// The name under which the file now holds exactly data[0] to data[size - 1]. Aborts when the
// memory file cannot be made or written.
const char* memory_file_holding(const uint8_t* data, size_t size);
