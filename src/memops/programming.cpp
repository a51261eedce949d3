// The programming passes: a memory image file into the flash ("-Ff") or the EEPROM ("-Fe").
// Neither erases nor enables programming: the run has done both before this stage.
#include "chipdb/identify.h"
#include "command/command_file.h"
#include "isp/instructions.h"
#include "memops/image_input.h"
#include "memops/pass_common.h"
#include "memops/passes.h"
#include "platform/console.h"
#include "run/fatal_stop.h"
#include "run/open_files.h"

namespace {

void close_image()
{
    close_file(image_file);
    image_file = nullptr;
}

// In page mode a byte only goes into the chip's page buffer; the buffer is written to flash
// once its last byte has been loaded.
bool ends_page(uint32_t counter)
{
    uint32_t page = chip_record.size_Page;
    return page != 0 && counter % page == page - 1;
}

}  // namespace

void program_flash()
{
    int position = find_key(key_id::ff);
    if (position == key_absent)
        return;
    const char* file_name = require_argument(position, 1);
    require_flash_in_reach();
    image_file = open_image_file(file_name);
    if (image_file == nullptr)
        fatal_stop("Opening code file");
    console_print("\n");

    const char* label = "Programming flash from";
    uint32_t counter = 0;
    for (; counter < chip_record.size_Flash; ++counter) {
        int byte = read_image_byte(image_file, file_name);
        if (byte == EOF) {
            // The file ended first: write the page that holds its last byte (with page mode or
            // without, the pass always closes with one page write).
            write_flash_page(counter == 0 ? 0 : counter - 1);
            show_progress(label, file_name, counter);
            close_image();
            return;
        }
        if (!load_flash_byte(flash_high_flag(counter), flash_word_address(counter),
                             static_cast<uint8_t>(byte)))
            fatal_stop("Write flash abort!");
        if (ends_page(counter))
            write_flash_page(counter);
        if (is_progress_point(counter))
            show_progress(label, file_name, counter);
    }

    // The flash is full: write the page that holds its last byte once more. A flash of size 0
    // has no last byte, and the address before 0 belongs to no page.
    show_progress(label, file_name, counter);
    if (counter != 0)
        write_flash_page(counter - 1);
    close_image();
}

void program_eeprom()
{
    int position = find_key(key_id::fe);
    if (position == key_absent)
        return;
    const char* file_name = require_argument(position, 1);
    image_file = open_image_file(file_name);
    if (image_file == nullptr)
        fatal_stop("Opening data file");
    console_print("\n");

    const char* label = "Programming EEPROM from";
    uint32_t counter = 0;
    for (; counter < chip_record.size_EEPROM; ++counter) {
        int byte = read_image_byte(image_file, file_name);
        if (byte == EOF)
            break;
        if (!write_eeprom_byte(static_cast<uint16_t>(counter), static_cast<uint8_t>(byte)))
            fatal_stop("Write EEPROM abort!");
        if (is_progress_point(counter))
            show_progress(label, file_name, counter);
    }
    show_progress(label, file_name, counter);
    close_image();
}
