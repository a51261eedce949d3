// The table of the command file's keys.
#include "command/keys.h"

#include <cstring>

namespace {

// The table is indexed by key_id: each entry must stand at the place of its id.
constexpr bool table_in_id_order()
{
    for (unsigned i = 0; i < key_count; ++i)
        if (static_cast<unsigned>(key_table[i].id) != i)
            return false;
    return true;
}
static_assert(table_in_id_order(), "key_table must list the keys in key_id order");

}  // namespace

const key_spec& key_of(key_id id)
{
    return key_table[static_cast<unsigned>(id)];
}

const char* key_text(key_id id)
{
    return key_of(id).text;
}

const key_spec* key_named(const char* token)
{
    for (const key_spec& key : key_table)
        if (std::strcmp(key.text, token) == 0)
            return &key;
    return nullptr;
}
