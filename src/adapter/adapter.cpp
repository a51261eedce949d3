// The items of an adapter definition: their words and the connections they name.
#include "adapter/adapter.h"

#include <cstdlib>

const char* adapter_item_word(adapter_item item)
{
    switch (item) {
    case adapter_item::name: return "name";
    case adapter_item::gpio: return "gpio";
    case adapter_item::reset: return "reset";
    case adapter_item::sck: return "sck";
    case adapter_item::mosi: return "mosi";
    case adapter_item::miso: return "miso";
    case adapter_item::buffer: return "buffer";
    case adapter_item::supply: return "supply";
    case adapter_item::led_error: return "led-error";
    case adapter_item::led_ready: return "led-ready";
    case adapter_item::led_programming: return "led-programming";
    case adapter_item::led_verifying: return "led-verifying";
    case adapter_item::at_end: return "at-end";
    }
    return "?";
}

bool same_word_any_case(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

const std::optional<adapter_line>& adapter_single_line(const adapter_definition& definition,
                                                       adapter_item item)
{
    switch (item) {
    case adapter_item::reset: return definition.reset;
    case adapter_item::sck: return definition.sck;
    case adapter_item::mosi: return definition.mosi;
    case adapter_item::miso: return definition.miso;
    case adapter_item::led_error: return definition.led_error;
    case adapter_item::led_ready: return definition.led_ready;
    case adapter_item::led_programming: return definition.led_programming;
    case adapter_item::led_verifying: return definition.led_verifying;
    default: break;
    }
    // A name, a list or the end is no single line: asking for one is the caller's fault.
    std::abort();
}

std::optional<adapter_line>& adapter_single_line(adapter_definition& definition,
                                                 adapter_item item)
{
    return const_cast<std::optional<adapter_line>&>(
        adapter_single_line(static_cast<const adapter_definition&>(definition), item));
}

std::vector<adapter_connection> adapter_connections(const adapter_definition& definition)
{
    std::vector<adapter_connection> connections;
    for (adapter_item item : adapter_signal_items)
        if (const std::optional<adapter_line>& line = adapter_single_line(definition, item))
            connections.push_back({item, *line});
    for (const adapter_line& line : definition.buffer)
        connections.push_back({adapter_item::buffer, line});
    for (unsigned pin : definition.supply)
        connections.push_back({adapter_item::supply, adapter_line{pin, false}});
    for (adapter_item item : adapter_led_items)
        if (const std::optional<adapter_line>& line = adapter_single_line(definition, item))
            connections.push_back({item, *line});
    return connections;
}
