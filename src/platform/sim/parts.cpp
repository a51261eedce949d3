// Looking a part up by name in the generated table.
#include "platform/sim/parts.h"

#include <strings.h>

const part_info* find_part(const char* name)
{
    for (unsigned i = 0; i < part_count; ++i)
        if (strcasecmp(part_table[i].name, name) == 0)
            return &part_table[i];
    return nullptr;
}
