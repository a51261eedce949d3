// The installed data folder, <prefix>/share/kestrel for the prefix the build installs into,
// compiled in (KESTREL_DATA_FOLDER).
#include "platform/platform.h"

const char* platform_data_folder()
{
    return KESTREL_DATA_FOLDER;
}
