// The GPIO chip of the run: its opening with the check of the adapter's lines, their request
// at the first set-up, the failure stop of an access, and the lines given back.
#include "lines/gpio_chip.h"

#include "base/fatal_stop.h"
#include "lines/lines.h"
#include "lines/port_lines.h"
#include "platform/console.h"

bool gpio_selected = false;
uint64_t gpio_outputs_mask = 0;

namespace {

// Requested already in this run: a later set-up keeps the lines it has.
bool lines_taken = false;

struct requested_lines {
    gpio_line outputs[4];
    unsigned output_count = 0;
    gpio_line input;
};

// The adapter's lines as the transport requests them, each output at the level of lines given
// back: RESET high, SCK and MOSI low, the buffer off (its enable's level 1).
requested_lines lines_of(const adapter_definition& adapter)
{
    requested_lines lines;
    auto line = [](const adapter_line& wired, bool level) {
        return gpio_line{wired.number, wired.inverted, level};
    };
    lines.outputs[gpio_reset_output] = line(*adapter.reset, true);
    lines.outputs[gpio_sck_output] = line(*adapter.sck, false);
    lines.outputs[gpio_mosi_output] = line(*adapter.mosi, false);
    lines.output_count = 3;
    if (!adapter.buffer.empty())
        lines.outputs[lines.output_count++] = line(adapter.buffer[0], true);
    lines.input = line(*adapter.miso, false);
    return lines;
}

// "RESET 25", "MISO ~9": a signal and its line as the definition gives it.
std::string shown(const char* signal, const adapter_line& line)
{
    return std::string(signal) + " " + (line.inverted ? "~" : "") + std::to_string(line.number);
}

// The transport's text of a failure, the lines given back without a call on the chip (the
// transport makes none after a failed set or read), and no chip selected from now on.
std::string give_up_gpio()
{
    const std::string reason = gpio_error();
    gpio_release();
    gpio_selected = false;
    lines_taken = false;
    return reason;
}

}  // namespace

std::string gpio_lines_text()
{
    const adapter_definition& adapter = chosen_adapter();
    std::string text = shown("RESET", *adapter.reset) + ", " + shown("SCK", *adapter.sck) + ", " +
                       shown("MOSI", *adapter.mosi) + ", " + shown("MISO", *adapter.miso);
    if (!adapter.buffer.empty())
        text += ", " + shown("buffer", adapter.buffer[0]);
    return text;
}

void select_gpio_chip()
{
    const adapter_definition& adapter = chosen_adapter();
    if (!gpio_open(adapter.gpio_chip.c_str()))
        fatal_stop("%s", gpio_error());
    gpio_selected = true;
    console_print("\n\nGPIO: %s [%s], lines %s", gpio_chip_name(), gpio_chip_label(), gpio_lines_text().c_str());
    const requested_lines lines = lines_of(adapter);
    if (!gpio_check(lines.outputs, lines.output_count, &lines.input, 1))
        fatal_stop("%s", gpio_error());
    gpio_outputs_mask = (uint64_t{1} << lines.output_count) - 1;
}

void take_gpio_lines()
{
    if (lines_taken)
        return;
    const requested_lines lines = lines_of(chosen_adapter());
    if (!gpio_request(lines.outputs, lines.output_count, &lines.input, 1))
        fatal_stop("%s", gpio_error());
    lines_taken = true;
    gpio_image = 0;
    for (unsigned i = 0; i < lines.output_count; ++i)
        if (lines.outputs[i].level)
            gpio_image = static_cast<uint8_t>(gpio_image | (1u << i));
}

void gpio_failed()
{
    const std::string reason = give_up_gpio();
    fatal_stop("%s", reason.c_str());
}

bool set_gpio_outputs_at_stop(uint8_t levels, std::string* reason)
{
    if (gpio_set(gpio_outputs_mask, levels))
        return true;
    *reason = give_up_gpio();
    return false;
}

std::string close_gpio_chip()
{
    if (!gpio_selected)
        return "";
    gpio_selected = false;
    lines_taken = false;
    return gpio_release() ? "" : gpio_error();
}

void reset_gpio_chip_state()
{
    gpio_selected = false;
    lines_taken = false;
    gpio_outputs_mask = 0;
    gpio_image = 0;
}
