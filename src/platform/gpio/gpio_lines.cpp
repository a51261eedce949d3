// The GPIO transport's bookkeeping: the chip, the lines requested, the levels the outputs
// hold and which lines are inverted, and the texts of the faults of lines and of a chip that
// goes away. The library calls themselves are behind gpiod_calls.h.
#include "platform/gpio/gpio_lines.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/gpio/gpio_chips.h"
#include "platform/gpio/gpiod_calls.h"

namespace {

constexpr const char* consumer_name = "kestrel";

// The lines of one request, in the order requested: bit i of a mask is the i-th line.
struct line_set {
    int request = -1;
    unsigned count = 0;
    unsigned offsets[gpio_max_lines] = {};
    uint64_t inverted = 0;
};

bool chip_open = false;
gpiod_chip_facts chip;
line_set outputs;
line_set inputs;
uint64_t output_levels = 0;   // the signals' levels, before inversion
bool chip_failed = false;     // a set or read failed: no further call on the chip
std::string error_text;

std::string line_text(unsigned offset)
{
    return "line " + std::to_string(offset) + " of " + chip.name;
}

std::string lines_text(const line_set& lines)
{
    if (lines.count == 1)
        return line_text(lines.offsets[0]);
    std::string text = "lines ";
    for (unsigned i = 0; i < lines.count; ++i) {
        if (i > 0)
            text += i + 1 == lines.count ? " and " : ", ";
        text += std::to_string(lines.offsets[i]);
    }
    return text + " of " + chip.name;
}

// A call on the chip failed. The kernel answers ENODEV once the chip has been removed (a USB
// GPIO adapter unplugged, its driver unloaded) while its lines were held.
void call_fault(const std::string& what, int error)
{
    if (error == ENODEV)
        error_text =
            chip.name + " has gone away: cannot " + what + " (" + std::strerror(error) + ")";
    else
        error_text = "cannot " + what + ": " + std::strerror(error);
}

// Another consumer holds the line: the kernel names it (a driver such as spi0, or the
// consumer another program gave), unless it was given none.
void used_fault(unsigned offset, const std::string& consumer)
{
    error_text = line_text(offset) + (consumer.empty() ? " is in use (the kernel names no consumer)"
                                                       : " is used by " + consumer);
}

// Every line on the chip, asked for once, and free, before any is requested.
bool lines_can_be_requested(const gpio_line* outputs_asked, unsigned output_count,
                            const gpio_line* inputs_asked, unsigned input_count)
{
    if (output_count > gpio_max_lines || input_count > gpio_max_lines) {
        error_text = std::to_string(output_count > gpio_max_lines ? output_count : input_count) +
                     " lines of one kind asked of " + chip.name + ": one request holds at most " +
                     std::to_string(gpio_max_lines);
        return false;
    }
    unsigned offsets[2 * gpio_max_lines];
    unsigned count = 0;
    for (unsigned i = 0; i < output_count; ++i)
        offsets[count++] = outputs_asked[i].offset;
    for (unsigned i = 0; i < input_count; ++i)
        offsets[count++] = inputs_asked[i].offset;
    for (unsigned i = 0; i < count; ++i) {
        if (offsets[i] >= chip.lines) {
            error_text = line_text(offsets[i]) + " does not exist: " + chip.name +
                         (chip.lines == 0 ? " has no lines"
                                          : " has " + std::to_string(chip.lines) + " lines, 0 to " +
                                                std::to_string(chip.lines - 1));
            return false;
        }
        for (unsigned j = 0; j < i; ++j) {
            if (offsets[j] == offsets[i]) {
                error_text = line_text(offsets[i]) + " is asked for twice";
                return false;
            }
        }
    }
    for (unsigned i = 0; i < count; ++i) {
        bool used = false;
        std::string consumer;
        if (!gpiod_calls_line_user(offsets[i], &used, &consumer)) {
            const int error = errno;
            call_fault("read the state of " + line_text(offsets[i]), error);
            return false;
        }
        if (used) {
            used_fault(offsets[i], consumer);
            return false;
        }
    }
    return true;
}

void take(line_set* lines, const gpio_line* asked, unsigned count)
{
    *lines = {};
    lines->count = count;
    for (unsigned i = 0; i < count; ++i) {
        lines->offsets[i] = asked[i].offset;
        if (asked[i].active_low)
            lines->inverted |= uint64_t{1} << i;
    }
}

// The physical levels of the outputs for these signal levels.
void physical_levels(uint64_t levels, int* physical)
{
    const uint64_t wire = levels ^ outputs.inverted;
    for (unsigned i = 0; i < outputs.count; ++i)
        physical[i] = static_cast<int>((wire >> i) & 1);
}

// One request to the kernel. Refused as busy, the line another consumer took since the check
// is named.
bool request(line_set* lines, bool output, const int* levels)
{
    lines->request =
        gpiod_calls_request(lines->offsets, lines->count, output, levels, consumer_name);
    if (lines->request >= 0)
        return true;
    const int error = errno;
    if (error == EBUSY) {
        for (unsigned i = 0; i < lines->count; ++i) {
            bool used = false;
            std::string consumer;
            if (gpiod_calls_line_user(lines->offsets[i], &used, &consumer) && used) {
                used_fault(lines->offsets[i], consumer);
                return false;
            }
        }
    }
    call_fault("request " + lines_text(*lines), error);
    return false;
}

bool usable(const line_set& lines, const char* kind)
{
    if (chip_failed)
        return false;   // the text of the failure stands
    if (lines.request < 0) {
        error_text = std::string("no ") + kind + " of a GPIO chip are requested";
        return false;
    }
    return true;
}

}  // namespace

bool gpio_open(const char* name)
{
    gpio_release();
    if (!gpio_find_chip(name, &chip, &error_text)) {
        chip = {};
        return false;
    }
    chip_open = true;
    return true;
}

const char* gpio_chip_name() { return chip_open ? chip.name.c_str() : ""; }
const char* gpio_chip_label() { return chip_open ? chip.label.c_str() : ""; }

bool gpio_check(const gpio_line* outputs_asked, unsigned output_count,
                const gpio_line* inputs_asked, unsigned input_count)
{
    if (!chip_open) {
        error_text = "no GPIO chip is open";
        return false;
    }
    return lines_can_be_requested(outputs_asked, output_count, inputs_asked, input_count);
}

bool gpio_request(const gpio_line* outputs_asked, unsigned output_count,
                  const gpio_line* inputs_asked, unsigned input_count)
{
    if (!chip_open) {
        error_text = "no GPIO chip is open";
        return false;
    }
    if (outputs.request >= 0 || inputs.request >= 0) {
        error_text = "the lines of " + chip.name + " are requested already";
        return false;
    }
    if (!lines_can_be_requested(outputs_asked, output_count, inputs_asked, input_count))
        return false;
    take(&inputs, inputs_asked, input_count);
    take(&outputs, outputs_asked, output_count);
    // The inputs first: turning a line into an input changes nothing the target sees, so a
    // refusal of the outputs after them leaves the target as it was.
    if (input_count > 0 && !request(&inputs, false, nullptr))
        return false;
    output_levels = 0;
    for (unsigned i = 0; i < output_count; ++i)
        if (outputs_asked[i].level)
            output_levels |= uint64_t{1} << i;
    if (output_count > 0) {
        int levels[gpio_max_lines];
        physical_levels(output_levels, levels);
        if (!request(&outputs, true, levels)) {
            gpiod_calls_release(inputs.request);
            inputs.request = -1;
            return false;
        }
    }
    return true;
}

bool gpio_set(uint64_t which, uint64_t levels)
{
    if (!usable(outputs, "outputs"))
        return false;
    output_levels = (output_levels & ~which) | (levels & which);
    int physical[gpio_max_lines];
    physical_levels(output_levels, physical);
    if (gpiod_calls_set(outputs.request, physical))
        return true;
    const int error = errno;
    chip_failed = true;
    call_fault("set " + lines_text(outputs), error);
    return false;
}

bool gpio_get(unsigned input, bool* level)
{
    if (!usable(inputs, "inputs"))
        return false;
    if (input >= inputs.count) {
        error_text = "input " + std::to_string(input) + " of " + chip.name + " was not requested";
        return false;
    }
    int levels[gpio_max_lines];
    if (!gpiod_calls_get(inputs.request, levels)) {
        const int error = errno;
        chip_failed = true;
        call_fault("read " + lines_text(inputs), error);
        return false;
    }
    *level = (levels[input] != 0) != (((inputs.inverted >> input) & 1) != 0);
    return true;
}

bool gpio_release()
{
    bool turned = true;
    if (outputs.request >= 0) {
        gpiod_calls_release(outputs.request);
        // Requested again as inputs and given back: the lines stop driving whatever the chip's
        // driver does with a released output. A chip that has gone away has no lines to turn.
        if (!chip_failed) {
            const int back = gpiod_calls_request(outputs.offsets, outputs.count, false, nullptr,
                                                 consumer_name);
            if (back >= 0) {
                gpiod_calls_release(back);
            } else {
                const int error = errno;
                call_fault("turn " + lines_text(outputs) + " back into inputs", error);
                turned = false;
            }
        }
    }
    if (inputs.request >= 0)
        gpiod_calls_release(inputs.request);
    if (chip_open)
        gpiod_calls_close();
    chip_open = false;
    chip = {};
    outputs = {};
    inputs = {};
    output_levels = 0;
    chip_failed = false;
    return turned;
}

const char* gpio_error() { return error_text.c_str(); }
