// The GPIO transport of a kestrel built without libgpiod: there is no way to a GPIO chip, and
// every call says so, naming what the build lacked. No line of any chip is ever touched.
#include "platform/gpio/gpio_lines.h"

namespace {

constexpr const char* absent_text =
    "this kestrel was built without the GPIO transport: libgpiod was not found when it was "
    "built (Debian: apt-get install libgpiod-dev, then build it again)";

}  // namespace

bool gpio_open(const char*) { return false; }
const char* gpio_chip_name() { return ""; }
const char* gpio_chip_label() { return ""; }
bool gpio_check(const gpio_line*, unsigned, const gpio_line*, unsigned) { return false; }
bool gpio_request(const gpio_line*, unsigned, const gpio_line*, unsigned) { return false; }
bool gpio_set(uint64_t, uint64_t) { return false; }
bool gpio_get(unsigned, bool*) { return false; }
bool gpio_release() { return true; }
const char* gpio_error() { return absent_text; }
void gpio_set_device_folder(const char*) {}
