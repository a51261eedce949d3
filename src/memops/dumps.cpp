// The dump passes: the whole flash or EEPROM, byte for byte, into a memory image file.
#include "chipdb/identify.h"
#include "isp/instructions.h"
#include "memops/dump_file.h"
#include "memops/pass_common.h"
#include "memops/passes.h"
#include "platform/console.h"
#include "run/fatal_stop.h"

namespace {

void open_dump(const char* file_name)
{
    console_print("\n");
    dump_file = create_dump_file(file_name);
    if (dump_file == nullptr)
        fatal_stop("Cannot open file!");
}

}  // namespace

void save_flash(const char* file_name)
{
    require_flash_in_reach();
    open_dump(file_name);
    const char* label = "Save flash in";
    uint32_t counter = 0;
    for (; counter < chip_record.size_Flash; ++counter) {
        write_dump_byte(dump_file, file_name, read_flash_at(counter));
        if (is_progress_point(counter))
            show_progress(label, file_name, counter);
    }
    show_progress(label, file_name, counter);
    commit_dump_file(dump_file, file_name);
}

void save_eeprom(const char* file_name)
{
    open_dump(file_name);
    const char* label = "Save EEPROM in";
    uint32_t counter = 0;
    for (; counter < chip_record.size_EEPROM; ++counter) {
        write_dump_byte(dump_file, file_name, read_eeprom_byte(static_cast<uint16_t>(counter)));
        if (is_progress_point(counter))
            show_progress(label, file_name, counter);
    }
    show_progress(label, file_name, counter);
    commit_dump_file(dump_file, file_name);
}
