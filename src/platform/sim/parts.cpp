// Looking a part up by name in the generated table, and what its instructions reach.
#include "platform/sim/parts.h"

#include <strings.h>

const part_info* find_part(const char* name)
{
    for (unsigned i = 0; i < part_count; ++i)
        if (strcasecmp(part_table[i].name, name) == 0)
            return &part_table[i];
    return nullptr;
}

bool has_extended_fuse(const part_info& part)
{
    for (unsigned i = 0; i < part.write_count; ++i)
        if (part.writes[i].reg == reg_efuse)
            return true;
    for (unsigned i = 0; i < part.read_count; ++i)
        for (int8_t source : part.reads[i].source)
            if (source >= 0 && static_cast<unsigned>(source >> 3) == reg_efuse)
                return true;
    return false;
}
