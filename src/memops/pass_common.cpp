// The flash reach check and the stop on a failed file operation.
#include "memops/pass_common.h"

#include <cerrno>
#include <cstring>

#include "chipdb/identify.h"
#include "isp/instructions.h"
#include "run/fatal_stop.h"

void require_flash_in_reach()
{
    if (chip_record.size_Flash <= flash_reach)
        return;
    fatal_stop("Flash of %lu bytes is beyond the %lu bytes the instructions can address",
               static_cast<unsigned long>(chip_record.size_Flash),
               static_cast<unsigned long>(flash_reach));
}

void stop_on_file_error(const char* what, const char* name)
{
    const char* reason = errno != 0 ? std::strerror(errno) : "the system gave no reason";
    fatal_stop("%s %s: %s", what, name, reason);
}
