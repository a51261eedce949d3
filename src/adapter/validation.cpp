// Checking an adapter definition against the port it is for.
#include "adapter/validation.h"

#include <cstdarg>
#include <cstdio>

#include "adapter/parallel_port.h"

namespace {

[[gnu::format(printf, 3, 4)]] adapter_problem problem(adapter_item item, adapter_item other,
                                                      const char* format, ...)
{
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return adapter_problem{item, other, false, text};
}

// The fault of one connection on the parallel port, if it has one: a pin that exists, an
// input for MISO, an output for everything else.
bool check_port_pin(const adapter_connection& connection, std::vector<adapter_problem>* problems)
{
    const char* word = adapter_item_word(connection.item);
    const unsigned number = connection.line.number;
    const port_pin pin = parallel_port_pin(number);
    if (number == 0 || number > db25_pin_count) {
        problems->push_back(problem(connection.item, connection.item,
                                    "%s on pin %u: a DB-25 connector has pins 1 to 25", word,
                                    number));
        return false;
    }
    if (!pin.exists) {
        problems->push_back(problem(connection.item, connection.item,
                                    "%s on pin %u: pins 18 to 25 are ground", word, number));
        return false;
    }
    const bool input = connection.item == adapter_item::miso;
    if (input && port_pin_is_output(pin)) {
        problems->push_back(problem(connection.item, connection.item,
                                    "miso on pin %u: pin %u is an output of the port (%s bit "
                                    "%u); miso needs an input, a status pin (10, 11, 12, 13 or "
                                    "15)",
                                    number, number, port_register_name(pin.reg), pin.bit));
        return false;
    }
    if (!input && !port_pin_is_output(pin)) {
        problems->push_back(problem(connection.item, connection.item,
                                    "%s on pin %u: pin %u is an input of the port (status bit "
                                    "%u); %s needs an output, a data pin (2 to 9) or a control "
                                    "pin (1, 14, 16 or 17)",
                                    word, number, number, pin.bit, word));
        return false;
    }
    return true;
}

// A connection is named once; its second naming is the fault ("pin" or "line" as the
// transport calls them).
void check_named_once(const std::vector<adapter_connection>& connections, size_t i,
                      const char* connection_word, std::vector<adapter_problem>* problems)
{
    const adapter_connection& connection = connections[i];
    for (size_t j = 0; j < i; ++j) {
        const adapter_connection& earlier = connections[j];
        if (earlier.line.number != connection.line.number)
            continue;
        const char* word = adapter_item_word(connection.item);
        if (earlier.item == connection.item)
            problems->push_back(problem(connection.item, connection.item,
                                        "%s %u is given twice to %s", connection_word,
                                        connection.line.number, word));
        else
            problems->push_back(problem(connection.item, earlier.item,
                                        "%s %u is given to both %s and %s", connection_word,
                                        connection.line.number, adapter_item_word(earlier.item),
                                        word));
        return;
    }
}

// What a GPIO adapter cannot have: the items of a parallel-port cable that draws its supply
// from the port, lights LEDs or keeps the chip in reset after the run (the lines are given
// back, and the target's pull-up takes RESET high), and more than one buffer enable.
void check_gpio_items(const adapter_definition& definition,
                      std::vector<adapter_problem>* problems)
{
    if (definition.gpio_chip.empty()) {
        adapter_problem absent = problem(adapter_item::gpio, adapter_item::gpio,
                                         "no gpio chip is given: a GPIO adapter names its chip");
        absent.missing = true;
        problems->push_back(absent);
    }
    if (definition.buffer.size() > 1)
        problems->push_back(problem(adapter_item::buffer, adapter_item::buffer,
                                    "buffer takes one line on a GPIO adapter, not %zu",
                                    definition.buffer.size()));
    const char* only_port = "is for a parallel-port cable: a GPIO adapter takes gpio, reset, "
                            "sck, mosi, miso and buffer";
    if (!definition.supply.empty())
        problems->push_back(problem(adapter_item::supply, adapter_item::supply, "supply %s",
                                    only_port));
    for (adapter_item item : adapter_led_items)
        if (adapter_single_line(definition, item))
            problems->push_back(problem(item, item, "%s %s", adapter_item_word(item), only_port));
    if (definition.at_end == adapter_end::reset)
        problems->push_back(problem(adapter_item::at_end, adapter_item::at_end,
                                    "at-end reset is for a parallel-port cable: a GPIO adapter's "
                                    "lines are given back when the run ends, and the target's "
                                    "pull-up takes RESET high"));
}

}  // namespace

std::vector<adapter_problem> adapter_problems(const adapter_definition& definition)
{
    std::vector<adapter_problem> problems;
    const bool gpio = definition.transport == adapter_transport::gpio;
    for (adapter_item item : adapter_signal_items)
        if (!adapter_single_line(definition, item)) {
            adapter_problem absent =
                gpio ? problem(item, item, "no %s line is given: a GPIO adapter needs reset, sck, "
                                           "mosi and miso",
                               adapter_item_word(item))
                     : problem(item, item, "no %s pin is given: an adapter needs reset, sck, mosi "
                                           "and miso",
                               adapter_item_word(item));
            absent.missing = true;
            problems.push_back(absent);
        }

    const std::vector<adapter_connection> connections = adapter_connections(definition);
    switch (definition.transport) {
    case adapter_transport::parallel_port:
        for (size_t i = 0; i < connections.size(); ++i)
            if (check_port_pin(connections[i], &problems))
                check_named_once(connections, i, "pin", &problems);
        break;
    case adapter_transport::gpio:
        // Which offsets exist is the chip's to say, when it is opened.
        check_gpio_items(definition, &problems);
        for (size_t i = 0; i < connections.size(); ++i)
            check_named_once(connections, i, "line", &problems);
        break;
    }
    return problems;
}
