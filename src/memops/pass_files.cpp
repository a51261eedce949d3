// Choosing the files of the programming and verification passes from the keys.
#include "memops/pass_files.h"

#include "command/command_file.h"

const char* programming_file(const memory_description& memory)
{
    int position = find_key(memory.program_key);
    return position == key_absent ? nullptr : require_argument(position, 1);
}

const char* verification_file(const memory_description& memory)
{
    int position = find_key(memory.verify_key);
    if (position != key_absent)
        return require_argument(position, 1);
    if (find_key(memory.verify_programmed_key) == key_absent)
        return nullptr;
    return programming_file(memory);
}
