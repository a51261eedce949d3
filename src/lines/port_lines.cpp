// The registers' lines: a definition's pins or GPIO lines as register bits, and the writes of
// sets of them.
#include "lines/port_lines.h"

#include "adapter/parallel_port.h"

uint8_t line_image = 0;
uint8_t control_image = 0;
uint8_t gpio_image = 0;

namespace {

uint8_t* shadow_of(port_register reg)
{
    switch (reg) {
    case port_register::data: return &line_image;
    case port_register::control: return &control_image;
    case port_register::status: break;
    }
    return nullptr;
}

uint8_t with_level(uint8_t shadow, uint8_t mask, uint8_t high, int level)
{
    const uint8_t wanted = level ? high : static_cast<uint8_t>(~high);
    return static_cast<uint8_t>((shadow & ~mask) | (wanted & mask));
}

}  // namespace

port_line port_line_of(const adapter_line& line)
{
    const port_pin pin = parallel_port_pin(line.number);
    port_line result;
    result.shadow = shadow_of(pin.reg);
    result.offset = static_cast<uint8_t>(pin.reg);
    result.mask = port_pin_mask(pin);
    const bool high_bit = register_bit_for_level(line, true);
    result.when_high = high_bit ? result.mask : 0;
    result.when_low = high_bit ? 0 : result.mask;
    return result;
}

void add_port_line(port_lines* lines, const adapter_line& line)
{
    add_line(lines, port_line_of(line));
}

// A GPIO line is its bit: the transport inverts where the wiring does.
port_line gpio_output_line(unsigned output)
{
    const uint8_t bit = static_cast<uint8_t>(1u << output);
    return {&gpio_image, gpio_outputs_register, bit, bit, 0};
}

port_line gpio_input_line(unsigned input)
{
    const uint8_t bit = static_cast<uint8_t>(1u << input);
    return {nullptr, gpio_inputs_register, bit, bit, 0};
}

void add_line(port_lines* lines, const port_line& bit)
{
    if (bit.offset == port_offset_data) {
        lines->data_mask = static_cast<uint8_t>(lines->data_mask | bit.mask);
        lines->data_high = static_cast<uint8_t>(lines->data_high | bit.when_high);
    } else if (bit.offset == port_offset_control) {
        lines->control_mask = static_cast<uint8_t>(lines->control_mask | bit.mask);
        lines->control_high = static_cast<uint8_t>(lines->control_high | bit.when_high);
    } else if (bit.offset == gpio_outputs_register) {
        lines->gpio_mask = static_cast<uint8_t>(lines->gpio_mask | bit.mask);
        lines->gpio_high = static_cast<uint8_t>(lines->gpio_high | bit.when_high);
    }
}

void drive_port_lines(const port_lines& lines, int level)
{
    if (lines.data_mask != 0) {
        line_image = with_level(line_image, lines.data_mask, lines.data_high, level);
        write_port_register(port_offset_data, line_image);
    }
    if (lines.control_mask != 0) {
        control_image = with_level(control_image, lines.control_mask, lines.control_high, level);
        write_port_register(port_offset_control, control_image);
    }
    if (lines.gpio_mask != 0) {
        gpio_image = with_level(gpio_image, lines.gpio_mask, lines.gpio_high, level);
        set_gpio_outputs(gpio_image);
    }
}

namespace {

bool write_line_register_at_stop(unsigned offset, uint8_t value, std::string* failure)
{
    if (offset == gpio_outputs_register)
        return set_gpio_outputs_at_stop(value, failure);
    return write_register_at_stop(offset, value, failure);
}

}  // namespace

bool drive_port_lines_at_stop(const port_lines& lines, int level, std::string* failure)
{
    if (lines.data_mask != 0) {
        line_image = with_level(line_image, lines.data_mask, lines.data_high, level);
        if (!write_register_at_stop(port_offset_data, line_image, failure))
            return false;
    }
    if (lines.control_mask != 0) {
        control_image = with_level(control_image, lines.control_mask, lines.control_high, level);
        if (!write_register_at_stop(port_offset_control, control_image, failure))
            return false;
    }
    if (lines.gpio_mask != 0) {
        gpio_image = with_level(gpio_image, lines.gpio_mask, lines.gpio_high, level);
        if (!set_gpio_outputs_at_stop(gpio_image, failure))
            return false;
    }
    return true;
}

bool drive_port_line_at_stop(const port_line& line, int level, std::string* failure)
{
    *line.shadow = shadow_with_level(line, level);
    return write_line_register_at_stop(line.offset, *line.shadow, failure);
}

void reset_port_shadows(const port_lines& registers, const port_lines& keep, const port_lines& high_lines)
{
    if (registers.data_mask != 0)
        line_image = static_cast<uint8_t>((line_image & keep.data_mask) | (high_lines.data_high & ~keep.data_mask));
    if (registers.control_mask != 0)
        control_image = static_cast<uint8_t>((control_image & keep.control_mask) |
                                             (high_lines.control_high & ~keep.control_mask));
}

void set_port_shadows(const port_lines& lines, int level)
{
    line_image = with_level(line_image, lines.data_mask, lines.data_high, level);
    control_image = with_level(control_image, lines.control_mask, lines.control_high, level);
    gpio_image = with_level(gpio_image, lines.gpio_mask, lines.gpio_high, level);
}

void write_port_shadows(const port_lines& registers)
{
    if (registers.data_mask != 0)
        write_port_register(port_offset_data, line_image);
    if (registers.control_mask != 0)
        write_port_register(port_offset_control, control_image);
    if (registers.gpio_mask != 0)
        set_gpio_outputs(gpio_image);
}

port_lines joined(const port_lines& a, const port_lines& b)
{
    return {static_cast<uint8_t>(a.data_mask | b.data_mask), static_cast<uint8_t>(a.data_high | b.data_high),
            static_cast<uint8_t>(a.control_mask | b.control_mask),
            static_cast<uint8_t>(a.control_high | b.control_high),
            static_cast<uint8_t>(a.gpio_mask | b.gpio_mask), static_cast<uint8_t>(a.gpio_high | b.gpio_high)};
}

port_lines lines_of_line(const port_line& line)
{
    port_lines lines;
    add_line(&lines, line);
    return lines;
}
