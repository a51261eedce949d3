// The run order: every run walks the same stages; a key only decides whether its stage runs.
#include "run/run_sequence.h"

#include "chipdb/identify.h"
#include "command/command_file.h"
#include "isp/instructions.h"
#include "isp/port.h"
#include "memops/passes.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "run/fatal_stop.h"
#include "run/open_files.h"

namespace {

bool present(const char* key)
{
    return find_key(key) != key_absent;
}

void read_lock_fuse_if(const char* key)
{
    int position = find_key(key);
    if (position != key_absent)
        read_lock_fuse(position);
}

void write_lock_fuse_if(const char* key)
{
    int position = find_key(key);
    if (position != key_absent)
        write_lock_fuse(position);
}

void save_flash_if(const char* key)
{
    int position = find_key(key);
    if (position != key_absent)
        save_flash(require_argument(position, 1));
}

void save_eeprom_if(const char* key)
{
    int position = find_key(key);
    if (position != key_absent)
        save_eeprom(require_argument(position, 1));
}

}  // namespace

int run_sequence(int argc, char** argv)
{
    platform_tone_off();
    platform_clear_screen();
    console_print("\n*** ISP device for Atmel AVR v3.0 ***");
    console_print("\n*** Vek's firmware  02/12/99***");

    read_command_file(argc, argv);
    select_port();
    read_timing_keys();
    programming_enable();
    read_lock_fuse_if("-BF0");
    read_lock_fuse_if("-BF1");
    identify_chip();
    save_flash_if("-Sbf");
    save_eeprom_if("-Sbe");
    if (present("-Erase")) {
        chip_erase();
        programming_enable();
    }
    if (present("-Cf"))
        check_flash_erased();
    if (present("-Ce"))
        check_eeprom_erased();
    if (present("-Ff") || present("-Fe")) {
        programming_enable();
        program_flash();
        program_eeprom();
    }
    verify_flash();
    verify_eeprom();
    save_flash_if("-Saf");
    save_eeprom_if("-Sae");
    write_lock_fuse_if("-WF0");
    write_lock_fuse_if("-WF1");
    read_lock_fuse_if("-AF0");
    read_lock_fuse_if("-AF1");
    release_lines(true);
    close_port();

    // A file that cannot be closed may not have been written out completely.
    if (close_all_files() < 0)
        fatal_stop("Cannot close file!");
    return verify_differences_found ? exit_verify_differences : exit_complete;
}
