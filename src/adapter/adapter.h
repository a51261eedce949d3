// An adapter: which connection of the PC carries RESET, SCK, MOSI and MISO to the target, which
// enable a buffer, power the cable or light its LEDs, and what the lines do when the run ends.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How the PC reaches the adapter's connections. A definition's connection numbers mean what
// its transport says: on the parallel port, DB-25 pin numbers (parallel_port.h); on a GPIO
// chip of Linux's GPIO character device, line offsets on the chip the definition names.
enum class adapter_transport { parallel_port, gpio };

// One connection: its number and whether the cable inverts what passes through it, so that the
// target sees the complement of the level at the connector.
struct adapter_line {
    unsigned number = 0;
    bool inverted = false;
    bool operator==(const adapter_line&) const = default;
};

// What the lines do when the run ends: released (the buffer lets go of the target, RESET
// high, the chip runs), or the chip held in reset.
enum class adapter_end { released, reset };

struct adapter_definition {
    std::string name;
    adapter_transport transport = adapter_transport::parallel_port;
    // The GPIO chip of a GPIO adapter as the user names it: its kernel name (gpiochip0), its
    // number, its device path (/dev/gpiochip0) or its label (pinctrl-bcm2711). Empty on the
    // parallel port.
    std::string gpio_chip;
    // Required: a definition without one is refused (validation.h).
    std::optional<adapter_line> reset;
    std::optional<adapter_line> sck;
    std::optional<adapter_line> mosi;
    std::optional<adapter_line> miso;
    // Enables of a buffer between the PC and the target: low while the target lines are
    // driven, high otherwise (inverted: the other way round). A GPIO adapter has one at most.
    std::vector<adapter_line> buffer;
    // Driven high for as long as the port is in use: the cable draws its supply from them.
    // The supply pins, the LEDs and the end in reset are the parallel port's alone: a GPIO
    // adapter's lines are given back at the end, and the target's pull-up takes RESET high.
    std::vector<unsigned> supply;
    // LEDs, lit by a high level (inverted: by a low one); none where the cable has none.
    std::optional<adapter_line> led_error;
    std::optional<adapter_line> led_ready;
    std::optional<adapter_line> led_programming;
    std::optional<adapter_line> led_verifying;
    adapter_end at_end = adapter_end::released;
    bool operator==(const adapter_definition&) const = default;
};

// The items of a definition, in the order a definition file lists them. Each has one word in
// the file ("reset", "led-error", "at-end").
enum class adapter_item {
    name,
    gpio,
    reset,
    sck,
    mosi,
    miso,
    buffer,
    supply,
    led_error,
    led_ready,
    led_programming,
    led_verifying,
    at_end,
};
constexpr unsigned adapter_item_count = 13;

const char* adapter_item_word(adapter_item item);

// Whether two words are the same, ASCII letters taken in either case: item words, the words
// of at-end and the built-in names are.
bool same_word_any_case(std::string_view a, std::string_view b);

// The signal items to the target and from it, and the LEDs, in file order.
constexpr adapter_item adapter_signal_items[] = {adapter_item::reset, adapter_item::sck,
                                                 adapter_item::mosi, adapter_item::miso};
constexpr adapter_item adapter_led_items[] = {adapter_item::led_error, adapter_item::led_ready,
                                              adapter_item::led_programming,
                                              adapter_item::led_verifying};

// The line of a signal or LED item (reset to miso, led_error to led_verifying).
const std::optional<adapter_line>& adapter_single_line(const adapter_definition& definition,
                                                       adapter_item item);
std::optional<adapter_line>& adapter_single_line(adapter_definition& definition,
                                                 adapter_item item);

// Every connection the definition uses, each with the item it belongs to, in item order (a
// buffer or supply item once per pin): what validation checks for pins given twice, and what
// a line driver sets up.
struct adapter_connection {
    adapter_item item;
    adapter_line line;
};
std::vector<adapter_connection> adapter_connections(const adapter_definition& definition);
