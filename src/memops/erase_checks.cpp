// The erase checks: every byte of the flash or EEPROM must read 0xFF. The whole memory is
// read before the check decides, so the closing progress line always shows its full size.
#include "chipdb/identify.h"
#include "isp/instructions.h"
#include "memops/pass_common.h"
#include "memops/passes.h"
#include "platform/console.h"
#include "run/fatal_stop.h"

namespace {

constexpr uint8_t erased = 0xFF;

void finish_check(const char* label, uint32_t size, uint32_t not_erased, const char* message)
{
    show_progress(label, "", size);
    if (not_erased != 0)
        fatal_stop("%s", message);
    console_print(" OK!");
}

}  // namespace

void check_flash_erased()
{
    require_flash_in_reach();
    const char* label = "Check flash";
    uint32_t not_erased = 0;
    console_print("\n");
    for (uint32_t counter = 0; counter < chip_record.size_Flash; ++counter) {
        if (read_flash_at(counter) != erased)
            ++not_erased;
        if (is_progress_point(counter))
            show_progress(label, "", counter);
    }
    finish_check(label, chip_record.size_Flash, not_erased, "Flash not erase");
}

void check_eeprom_erased()
{
    const char* label = "Check EEPROM";
    uint32_t not_erased = 0;
    console_print("\n");
    for (uint32_t counter = 0; counter < chip_record.size_EEPROM; ++counter) {
        if (read_eeprom_byte(static_cast<uint16_t>(counter)) != erased)
            ++not_erased;
        if (is_progress_point(counter))
            show_progress(label, "", counter);
    }
    finish_check(label, chip_record.size_EEPROM, not_erased, "EEPROM not erase");
}
