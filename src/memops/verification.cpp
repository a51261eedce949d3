// The verification passes: the flash or EEPROM against a memory image file, and the alarm
// that reports differing bytes. Both passes run in every run and pick their file from the
// keys themselves.
#include "command/command_file.h"
#include "isp/instructions.h"
#include "memops/image_input.h"
#include "memops/memory.h"
#include "memops/pass_common.h"
#include "memops/passes.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "run/fatal_stop.h"

namespace {

// The file of the memory's own verify key ("-Vfo", "-Veo") or else, with its key that reuses
// the programmed file ("-Vf", "-Ve"), the file of its programming key ("-Ff", "-Fe"); nullptr
// when there is none.
const char* chosen_file(const memory_description& memory)
{
    int position = find_key(memory.verify_key);
    if (position != key_absent)
        return require_argument(position, 1);
    if (find_key(memory.verify_programmed_key) == key_absent)
        return nullptr;
    position = find_key(memory.program_key);
    if (position == key_absent)
        return nullptr;
    return require_argument(position, 1);
}

void open_verify_file(const char* file_name, const char* message)
{
    image_file = open_image_file(file_name);
    if (image_file == nullptr)
        fatal_stop("%s", message);
    programming_enable_again();
    console_print("\n");
}

void finish_verification(uint32_t differences)
{
    if (differences == 0) {
        console_print(" OK!");
        return;
    }
    verify_differences_found = true;
    report_count_error(differences);
}

// The alarm must not leave the speaker sounding when Ctrl-C cuts it short.
void alarm_wait(uint32_t ms)
{
    platform_wait_ms(ms);
    if (platform_interrupted()) {
        platform_tone_off();
        interrupted_stop();
    }
}

// Each progress line comes before the byte at its address is compared. The chip is read
// before the file's end is known: a file shorter than the memory costs one chip read past
// its last byte, whose byte is dropped.
void verify_memory(const memory_description& memory)
{
    const char* file_name = chosen_file(memory);
    if (file_name == nullptr) {
        console_print("%s", memory.no_verification);
        return;
    }
    require_in_reach(memory);
    open_verify_file(file_name, memory.verify_open_failure);

    const uint32_t size = memory_size(memory);
    uint32_t differences = 0;
    uint32_t counter = 0;
    for (; counter < size; ++counter) {
        if (is_progress_point(counter))
            show_progress(memory.verify_label, file_name, counter);
        int file_byte = read_image_byte(image_file, file_name);
        uint8_t chip_byte = read_memory_byte(memory, counter);
        if (file_byte == EOF)
            break;
        if (chip_byte != file_byte) {
            if (memory.lists_differences)
                console_print("\n Adress/file/chip %05lX: %02X %02X",
                              static_cast<unsigned long>(counter),
                              static_cast<unsigned>(file_byte), static_cast<unsigned>(chip_byte));
            ++differences;
        }
    }
    show_progress(memory.verify_label, file_name, counter);
    finish_verification(differences);
}

}  // namespace

void verify_flash()
{
    verify_memory(flash_memory);
}

void verify_eeprom()
{
    verify_memory(eeprom_memory);
}

// Two rounds of 2 s silence and 2 s of 1000 Hz: fixed times, not scaled by wr_num.
void report_count_error(uint32_t count)
{
    console_print("\n Count error: %lu", static_cast<unsigned long>(count));
    for (int round = 0; round < 2; ++round) {
        alarm_wait(2000);
        platform_tone_on(1000);
        alarm_wait(2000);
        platform_tone_off();
    }
}
