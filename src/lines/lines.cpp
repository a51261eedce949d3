// The line sequences of any adapter: its lines found from its definition, the set-up and the
// releases, and the LEDs. Every change of a line is one whole write of its register; SCK is
// written clk_num times per level.
#include "lines/lines.h"

#include "adapter/lookup.h"
#include "adapter/parallel_port.h"
#include "lines/gpio_chip.h"
#include "lines/wait.h"

bool lines_prepared = false;
uint16_t clk_num = 0;

namespace {

// The lines of a GPIO adapter: RESET, SCK, MOSI and the buffer's one enable among the chip's
// outputs, in the order they are requested, MISO its input.
adapter_lines gpio_lines_of(const adapter_definition& adapter)
{
    adapter_lines lines;
    lines.transport = adapter_transport::gpio;
    lines.reset = gpio_output_line(gpio_reset_output);
    lines.sck = gpio_output_line(gpio_sck_output);
    lines.mosi = gpio_output_line(gpio_mosi_output);
    lines.miso = gpio_input_line(0);
    if (!adapter.buffer.empty())
        add_line(&lines.enable_2, gpio_output_line(gpio_buffer_output));
    lines.outputs = joined(joined(lines_of_line(lines.reset), lines_of_line(lines.sck)),
                           joined(lines_of_line(lines.mosi), lines.enable_2));
    return lines;
}

// The lines of an adapter: its connections by item, and the data and control pins it leaves
// alone.
adapter_lines lines_of(const adapter_definition& adapter)
{
    if (adapter.transport == adapter_transport::gpio)
        return gpio_lines_of(adapter);
    adapter_lines lines;
    lines.reset = port_line_of(*adapter.reset);
    lines.sck = port_line_of(*adapter.sck);
    lines.mosi = port_line_of(*adapter.mosi);
    lines.miso = port_line_of(*adapter.miso);
    for (size_t i = 0; i < adapter.buffer.size(); ++i)
        add_port_line(i + 1 < adapter.buffer.size() ? &lines.enable_1 : &lines.enable_2,
                      adapter.buffer[i]);
    for (unsigned pin : adapter.supply)
        add_port_line(&lines.supply, adapter_line{pin, false});
    for (unsigned i = 0; i < 4; ++i)
        if (const std::optional<adapter_line>& led = adapter_single_line(adapter, adapter_led_items[i])) {
            add_port_line(&lines.leds[i], *led);
            add_port_line(&lines.every_led, *led);
        }
    bool used[db25_pin_count + 1] = {};
    for (const adapter_connection& connection : adapter_connections(adapter))
        if (connection.line.number <= db25_pin_count)
            used[connection.line.number] = true;
    for (unsigned pin = 1; pin <= db25_pin_count; ++pin)
        if (!used[pin] && port_pin_is_output(parallel_port_pin(pin)))
            add_port_line(&lines.unused, adapter_line{pin, false});
    lines.outputs = joined(joined(lines_of_line(lines.reset), lines_of_line(lines.sck)),
                           joined(lines_of_line(lines.mosi), joined(lines.enable_1, lines.enable_2)));
    lines.outputs = joined(lines.outputs, joined(lines.supply, lines.every_led));
    lines.at_end = adapter.at_end;
    return lines;
}

// The tool's own board until the run chooses: a test or a benchmark that drives the lines
// without a run has it too.
adapter_definition chosen = *builtin_adapter("kestrel");
unused_pins unused_level = unused_pins::low;

}  // namespace

adapter_lines active_lines = lines_of(chosen);

namespace {

// The pins a set-up leaves as they are: the supply pins, which keep the cable powered, and the
// LEDs, which show what the run does across the set-ups of its programming enables.
port_lines kept_pins()
{
    return joined(active_lines.supply, active_lines.every_led);
}

// The supply pins and the ready LED: what shows that the port is in use.
port_lines power_pins()
{
    return joined(active_lines.supply, active_lines.leds[static_cast<unsigned>(led::ready)]);
}

// Every LED but the error LED: what goes dark when the lines are given back.
port_lines activity_leds()
{
    port_lines leds = active_lines.every_led;
    const port_lines& error = active_lines.leds[static_cast<unsigned>(led::error)];
    leds.data_mask = static_cast<uint8_t>(leds.data_mask & ~error.data_mask);
    leds.control_mask = static_cast<uint8_t>(leds.control_mask & ~error.control_mask);
    return leds;
}

// The registers of the first set that the second does not reach.
port_lines registers_left(const port_lines& registers, const port_lines& reached)
{
    port_lines left;
    left.data_mask = reached.data_mask != 0 ? 0 : registers.data_mask;
    left.control_mask = reached.control_mask != 0 ? 0 : registers.control_mask;
    left.gpio_mask = reached.gpio_mask != 0 ? 0 : registers.gpio_mask;
    return left;
}

bool on_gpio()
{
    return active_lines.transport == adapter_transport::gpio;
}

}  // namespace

void use_adapter(const adapter_definition& adapter, unused_pins unused)
{
    chosen = adapter;
    // Driven high, the pins left alone include the LEDs: a search lights none on purpose.
    adapter_definition driven = adapter;
    if (unused == unused_pins::high)
        for (adapter_item item : adapter_led_items)
            adapter_single_line(driven, item).reset();
    active_lines = lines_of(driven);
    unused_level = unused;
    // Nothing written yet: the first set-up writes every register whole. The LEDs start dark,
    // which on a pin the port inverts is a 1.
    line_image = 0;
    control_image = 0;
    set_port_shadows(active_lines.every_led, 0);
}

void use_default_adapter()
{
    use_adapter(*builtin_adapter("kestrel"));
}

const adapter_definition& chosen_adapter()
{
    return chosen;
}

bool lines_selected()
{
    return port_selected || gpio_selected;
}

std::string close_lines()
{
    close_port();
    return close_gpio_chip();
}

const char* access_name()
{
    return on_gpio() ? "line change" : "port access";
}

const char* accesses_name()
{
    return on_gpio() ? "line changes" : "accesses";
}

void light_led(led which, bool lit)
{
    drive_port_lines(active_lines.leds[static_cast<unsigned>(which)], lit ? 1 : 0);
}

void prepare_lines()
{
    // A GPIO chip's lines are requested at the first set-up, at their levels of lines given
    // back: the steps below then move them as on the port.
    if (on_gpio())
        take_gpio_lines();
    lines_prepared = true;
    const bool unused_high = unused_level == unused_pins::high;
    const port_lines registers = unused_high ? joined(active_lines.outputs, active_lines.unused) : active_lines.outputs;
    reset_port_shadows(registers, kept_pins(), unused_high ? active_lines.unused : port_lines{});
    drive_port_lines(power_pins(), 1);
    set_buffer_enable_2(1);
    set_sck(0);
    set_reset(1);
    // Every register made anew is written in the set-up, so that each shadow holds what the port
    // does: one that no step reaches gets a write of its own, once RESET is high and the chip
    // does not listen to a MOSI that may change with it.
    const port_lines steps = joined(joined(power_pins(), joined(active_lines.enable_1, active_lines.enable_2)),
                                    joined(lines_of_line(active_lines.sck), lines_of_line(active_lines.reset)));
    write_port_shadows(registers_left(registers, steps));
    set_buffer_enable_1(0);
    set_buffer_enable_2(0);
}

void release_lines(uint32_t settle_ms)
{
    if (active_lines.at_end == adapter_end::reset) {
        // The chip stays in reset: RESET low with SCK low, through the buffer, which stays on.
        write_sck(0);
        set_reset(0);
        wait_ms(settle_ms);
        drive_port_lines(activity_leds(), 0);
    } else {
        // The LEDs go dark while the buffer still drives: after the last enable nothing is
        // written.
        set_buffer_enable_1(1);
        set_reset(1);
        wait_ms(settle_ms);
        drive_port_lines(activity_leds(), 0);
        set_buffer_enable_2(1);
    }
}

std::string release_lines_at_stop()
{
    // Each write goes out only when every one before it did. The error LED is lit while the
    // buffer still drives, as in the release at the end.
    std::string failure;
    const port_lines& error = active_lines.leds[static_cast<unsigned>(led::error)];
    if (active_lines.at_end == adapter_end::reset) {
        if (drive_port_line_at_stop(active_lines.sck, 0, &failure) &&
            drive_port_line_at_stop(active_lines.reset, 0, &failure) &&
            drive_port_lines_at_stop(activity_leds(), 0, &failure))
            drive_port_lines_at_stop(error, 1, &failure);
        return failure;
    }
    if (drive_port_lines_at_stop(active_lines.enable_1, 1, &failure) &&
        drive_port_line_at_stop(active_lines.reset, 1, &failure) &&
        drive_port_lines_at_stop(activity_leds(), 0, &failure) && drive_port_lines_at_stop(error, 1, &failure))
        drive_port_lines_at_stop(active_lines.enable_2, 1, &failure);
    return failure;
}

void reset_lines_state()
{
    lines_prepared = false;
    clk_num = 0;
    use_default_adapter();
}
