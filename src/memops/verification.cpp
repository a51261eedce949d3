// The verification passes: the flash or EEPROM against a memory image file, and the alarm
// that reports differing bytes. Both passes run in every run and pick their file from the
// keys themselves.
#include "chipdb/identify.h"
#include "command/command_file.h"
#include "isp/instructions.h"
#include "memops/image_input.h"
#include "memops/pass_common.h"
#include "memops/passes.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "run/fatal_stop.h"

namespace {

// The file of own_key ("-Vfo", "-Veo") or else, with reuse_key ("-Vf", "-Ve"), the file that
// programmed_key ("-Ff", "-Fe") programmed; nullptr when there is none.
const char* chosen_file(key_id own_key, key_id reuse_key, key_id programmed_key)
{
    int position = find_key(own_key);
    if (position != key_absent)
        return require_argument(position, 1);
    if (find_key(reuse_key) == key_absent)
        return nullptr;
    position = find_key(programmed_key);
    if (position == key_absent)
        return nullptr;
    return require_argument(position, 1);
}

void open_verify_file(const char* file_name, const char* message)
{
    image_file = open_image_file(file_name);
    if (image_file == nullptr)
        fatal_stop("%s", message);
    programming_enable();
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

}  // namespace

void verify_flash()
{
    const char* file_name = chosen_file(key_id::vfo, key_id::vf, key_id::ff);
    if (file_name == nullptr) {
        console_print("\nNot flash verify");
        return;
    }
    require_flash_in_reach();
    open_verify_file(file_name, "Opening verify flash file");

    const char* label = "Verify flash from";
    uint32_t differences = 0;
    uint32_t counter = 0;
    for (; counter < chip_record.size_Flash; ++counter) {
        if (is_progress_point(counter))
            show_progress(label, file_name, counter);
        int file_byte = read_image_byte(image_file, file_name);
        uint8_t chip_byte = read_flash_at(counter);
        if (file_byte == EOF)
            break;
        if (chip_byte != file_byte)
            ++differences;
    }
    show_progress(label, file_name, counter);
    finish_verification(differences);
}

void verify_eeprom()
{
    const char* file_name = chosen_file(key_id::veo, key_id::ve, key_id::fe);
    if (file_name == nullptr) {
        console_print("\nNot EEPROM verify");
        return;
    }
    open_verify_file(file_name, "Opening verify data file");

    const char* label = "Verify EEPROM from";
    uint32_t differences = 0;
    uint32_t counter = 0;
    for (; counter < chip_record.size_EEPROM; ++counter) {
        if (is_progress_point(counter))
            show_progress(label, file_name, counter);
        int file_byte = read_image_byte(image_file, file_name);
        uint8_t chip_byte = read_eeprom_byte(static_cast<uint16_t>(counter));
        if (file_byte == EOF)
            break;
        if (chip_byte != file_byte) {
            console_print("\n Adress/file/chip %05lX: %02X %02X", static_cast<unsigned long>(counter),
                          static_cast<unsigned>(file_byte), static_cast<unsigned>(chip_byte));
            ++differences;
        }
    }
    show_progress(label, file_name, counter);
    finish_verification(differences);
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
