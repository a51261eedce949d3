// The wiring test: the table of the adapter's lines, then each output moved in turn.
#include "lines/probe.h"

#include <string>

#include "adapter/parallel_port.h"
#include "lines/lines.h"
#include "lines/wait.h"
#include "platform/console.h"
#include "platform/gpio/gpio_lines.h"

namespace {

constexpr unsigned cycles_per_line = 3;
// By led: the names the probe gives the LEDs.
constexpr const char* led_names[] = {"error LED", "ready LED", "programming LED", "verifying LED"};
constexpr uint32_t half_period_ms = 500;
constexpr uint32_t miso_poll_ms = 100;

bool on_gpio()
{
    return chosen_adapter().transport == adapter_transport::gpio;
}

// "pin 9" or "line 25": a connection as the adapter's transport numbers it.
std::string connection(unsigned number)
{
    return (on_gpio() ? "line " : "pin ") + std::to_string(number);
}

// "pin 9, data bit 7", with the inversions where the port or the cable has one; "line 25 of
// gpiochip0", with the wiring's inversion.
std::string where(const adapter_line& line)
{
    if (on_gpio())
        return connection(line.number) + " of " + gpio_chip_name() +
               (line.inverted ? ", inverted by the wiring" : "");
    const port_pin pin = parallel_port_pin(line.number);
    std::string text = "pin " + std::to_string(line.number) + ", " + port_register_name(pin.reg) + " bit " +
                       std::to_string(pin.bit);
    if (pin.port_inverts)
        text += ", inverted by the port";
    if (line.inverted)
        text += ", inverted by the cable";
    return text;
}

void show_line(const char* what, const adapter_line& line, const char* held = nullptr)
{
    console_print("\n  %-16s %s%s%s", what, where(line).c_str(), held ? ", " : "", held ? held : "");
}

void show_table(const adapter_definition& adapter)
{
    console_print("\nProbe of adapter %s: each output goes high and low %u times at 1 Hz; MISO is shown "
                  "whenever it changes. The chip is not programmed. Ctrl-C ends the probe.",
                  adapter.name.c_str(), cycles_per_line);
    show_line("RESET", *adapter.reset);
    show_line("SCK", *adapter.sck);
    show_line("MOSI", *adapter.mosi);
    show_line("MISO", *adapter.miso);
    // An enable the cable inverts is held high at its pin.
    for (const adapter_line& line : adapter.buffer)
        show_line("buffer enable", line, line.inverted ? "held high" : "held low");
    for (unsigned pin : adapter.supply)
        show_line("supply", adapter_line{pin, false}, "held high");
    for (unsigned i = 0; i < 4; ++i)
        if (const std::optional<adapter_line>& line = adapter_single_line(adapter, adapter_led_items[i]))
            show_line(led_names[i], *line);
}

// The level a signal's pin has for the level of the signal at the target.
const char* pin_level(const adapter_line& line, int level)
{
    return (level != 0) != line.inverted ? "high" : "low";
}

// "RESET, pin 9: high": the signal's level at the target, and the pin's own where the cable
// inverts it, which is what a meter at the port's connector shows.
void show_level(const char* name, const adapter_line& line, int level)
{
    const std::string at = connection(line.number);
    if (line.inverted)
        console_print("\n%s, %s: %s (the %s %s: the %s inverts)", name, at.c_str(),
                      level ? "high" : "low", on_gpio() ? "line" : "pin", pin_level(line, level),
                      on_gpio() ? "wiring" : "cable");
    else
        console_print("\n%s, %s: %s", name, at.c_str(), level ? "high" : "low");
}

int miso_shown = -1;

void show_miso_when_changed()
{
    const int level = read_miso();
    if (level == miso_shown)
        return;
    miso_shown = level;
    show_level("MISO", *chosen_adapter().miso, level);
}

// Half a period, with MISO read throughout.
void hold_half_period()
{
    for (uint32_t waited = 0; waited < half_period_ms; waited += miso_poll_ms) {
        wait_ms(miso_poll_ms);
        show_miso_when_changed();
    }
}

void move_signal(const char* name, const adapter_line& line, const port_line& bit)
{
    for (unsigned cycle = 0; cycle < cycles_per_line; ++cycle)
        for (int level : {1, 0}) {
            drive_port_line(bit, level);
            show_level(name, line, level);
            hold_half_period();
        }
}

void move_led(led which, const adapter_line& line)
{
    for (unsigned cycle = 0; cycle < cycles_per_line; ++cycle)
        for (bool lit : {true, false}) {
            light_led(which, lit);
            console_print("\n%s, pin %u: %s", led_names[static_cast<unsigned>(which)], line.number,
                          lit ? "lit" : "dark");
            hold_half_period();
        }
}

}  // namespace

void probe_lines()
{
    const adapter_definition& adapter = chosen_adapter();
    show_table(adapter);
    prepare_lines();
    miso_shown = -1;
    show_miso_when_changed();
    move_signal("RESET", *adapter.reset, active_lines.reset);
    move_signal("SCK", *adapter.sck, active_lines.sck);
    move_signal("MOSI", *adapter.mosi, active_lines.mosi);
    for (unsigned i = 0; i < 4; ++i)
        if (const std::optional<adapter_line>& line = adapter_single_line(adapter, adapter_led_items[i]))
            move_led(static_cast<led>(i), *line);
    light_led(led::ready, true);
    console_print("\nProbe done");
}
