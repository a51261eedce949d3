// Choosing the files of the programming and verification passes from the keys.
#include "memops/pass_files.h"

#include "command/command_file.h"

const char* programming_file(const memory_description& memory)
{
    return argument_of(memory.program_key);
}

const char* verification_file(const memory_description& memory)
{
    if (key_present(memory.verify_key))
        return argument_of(memory.verify_key);
    return key_present(memory.verify_programmed_key) ? programming_file(memory) : nullptr;
}
