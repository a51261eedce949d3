// The reader of adapter definition files: lines, items, pins, and the faults it names.
#include "adapter/adapter_file.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "adapter/validation.h"

namespace {

// A fault shows at most this much of a word of the file.
constexpr size_t shown_chars = 24;
constexpr size_t longest_name = 32;
// A chip's label is at most 31 characters; a path may be longer.
constexpr size_t longest_chip = 100;
// Five digits hold any connection number; more are no pin.
constexpr unsigned largest_number = 65535;

// A word of the file as a fault shows it: quoted, a byte outside printable ASCII as \xNN, and
// cut short after shown_chars characters.
std::string shown(std::string_view word)
{
    std::string text = "'";
    for (size_t i = 0; i < word.size() && i < shown_chars; ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if (c > ' ' && c < 0x7f) {
            text += static_cast<char>(c);
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            text += escape;
        }
    }
    return text + (word.size() > shown_chars ? "...'" : "'");
}

// Blanks part the words of a line, and commas the pins of a list.
bool is_separator(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == ',';
}

std::vector<std::string_view> words_of(std::string_view line)
{
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && is_separator(line[at]))
            ++at;
        size_t end = at;
        while (end < line.size() && !is_separator(line[end]))
            ++end;
        if (end > at)
            words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

bool is_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '_' || c == '.' || c == '+';
}

// A reading in progress: the definition so far and the line each item came from. Whether the
// file names a GPIO chip is known before its first item is read, so that every fault speaks of
// the adapter's own connections: DB-25 pins, or lines of the chip.
struct reader {
    adapter_reading reading;
    unsigned long line = 0;
    unsigned long line_of[adapter_item_count] = {};
    bool gpio = false;
};

// "pin" or "line": what one connection of the adapter is called.
const char* connection_word(const reader& r)
{
    return r.gpio ? "line" : "pin";
}

unsigned long& line_of(reader& r, adapter_item item)
{
    return r.line_of[static_cast<unsigned>(item)];
}

[[gnu::format(printf, 3, 4)]] bool fail_at(reader& r, unsigned long line, const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    r.reading.fault.line = line;
    r.reading.fault.reason = text;
    return false;
}

// "9" or "~9": a connection number and whether the cable inverts it.
bool read_pin(reader& r, adapter_item item, std::string_view word, adapter_line* line)
{
    const bool inverted = !word.empty() && word[0] == '~';
    std::string_view digits = inverted ? word.substr(1) : word;
    unsigned number = 0;
    bool is_number = !digits.empty();
    for (char c : digits) {
        if (c < '0' || c > '9') {
            is_number = false;
            break;
        }
        number = number * 10 + static_cast<unsigned>(c - '0');
        if (number > largest_number) {
            is_number = false;
            break;
        }
    }
    if (!is_number && r.gpio)
        return fail_at(r, r.line,
                       "%s of %s is not a line: a line is its offset on the GPIO chip, with a '~' "
                       "before it where the wiring inverts the signal",
                       shown(word).c_str(), adapter_item_word(item));
    if (!is_number)
        return fail_at(r, r.line,
                       "%s of %s is not a pin: a pin is its DB-25 number, with a '~' before it "
                       "where the cable inverts the signal",
                       shown(word).c_str(), adapter_item_word(item));
    *line = adapter_line{number, inverted};
    return true;
}

bool read_name(reader& r, std::string_view name)
{
    if (name.size() > longest_name)
        return fail_at(r, r.line, "the name %s is longer than %zu characters",
                       shown(name).c_str(), longest_name);
    for (char c : name)
        if (!is_name_char(c))
            return fail_at(r, r.line,
                           "the name %s holds a character other than letters, digits and "
                           "'-', '_', '.', '+'",
                           shown(name).c_str());
    r.reading.definition.name = std::string(name);
    return true;
}

// The chip as the user names it; gpio_open finds it by name, number, path or label.
bool read_chip(reader& r, std::string_view chip)
{
    if (chip.size() > longest_chip)
        return fail_at(r, r.line, "the chip %s is longer than %zu characters", shown(chip).c_str(),
                       longest_chip);
    for (char c : chip)
        if (static_cast<unsigned char>(c) >= 0x7f)
            return fail_at(r, r.line,
                           "the chip %s holds a character beyond ASCII: give its name "
                           "(gpiochip0), its path or its label as the kernel reports it",
                           shown(chip).c_str());
    r.reading.definition.transport = adapter_transport::gpio;
    r.reading.definition.gpio_chip = std::string(chip);
    return true;
}

bool read_end(reader& r, std::string_view word)
{
    if (same_word_any_case(word, "released"))
        r.reading.definition.at_end = adapter_end::released;
    else if (same_word_any_case(word, "reset"))
        r.reading.definition.at_end = adapter_end::reset;
    else
        return fail_at(r, r.line, "at-end is released or reset, not %s", shown(word).c_str());
    return true;
}

bool read_list(reader& r, adapter_item item, const std::vector<std::string_view>& pins)
{
    adapter_definition& definition = r.reading.definition;
    for (std::string_view word : pins) {
        adapter_line line;
        if (!read_pin(r, item, word, &line))
            return false;
        if (item == adapter_item::buffer) {
            definition.buffer.push_back(line);
        } else if (line.inverted) {
            return fail_at(r, r.line,
                           "supply pin %s takes no '~': the supply pins are driven high",
                           shown(word).c_str());
        } else {
            definition.supply.push_back(line.number);
        }
    }
    return true;
}

// The arguments of one item, the words after its own.
bool read_item(reader& r, adapter_item item, const std::vector<std::string_view>& arguments)
{
    const char* word = adapter_item_word(item);
    const bool list = item == adapter_item::buffer || item == adapter_item::supply;
    if (arguments.empty()) {
        if (item == adapter_item::gpio)
            return fail_at(r, r.line,
                           "gpio is given nothing: it takes the chip, by its name (gpiochip0), "
                           "its path (/dev/gpiochip0) or its label");
        const char* wanted = item == adapter_item::name     ? "a name"
                             : item == adapter_item::at_end ? "released or reset"
                             : r.gpio                       ? "a line"
                             : list                         ? "one pin or more"
                                                            : "a pin";
        return fail_at(r, r.line, "%s is given nothing: it takes %s", word, wanted);
    }
    if (list)
        return read_list(r, item, arguments);
    if (arguments.size() > 1)
        return fail_at(r, r.line, "%s takes one %s, but %s follows it", word,
                       item == adapter_item::name     ? "name"
                       : item == adapter_item::gpio   ? "chip"
                       : item == adapter_item::at_end ? "word"
                                                      : connection_word(r),
                       shown(arguments[1]).c_str());
    if (item == adapter_item::name)
        return read_name(r, arguments[0]);
    if (item == adapter_item::gpio)
        return read_chip(r, arguments[0]);
    if (item == adapter_item::at_end)
        return read_end(r, arguments[0]);
    adapter_line line;
    if (!read_pin(r, item, arguments[0], &line))
        return false;
    adapter_single_line(r.reading.definition, item) = line;
    return true;
}

bool read_line(reader& r, std::string_view line)
{
    if (line.size() > adapter_line_max_chars)
        return fail_at(r, r.line, "the line is longer than %zu characters", adapter_line_max_chars);
    // Checked before the comment is cut off: a byte of no text anywhere means the file is no
    // definition at all, and characters beyond ASCII are welcome in comments only.
    for (char c : line) {
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u < ' ' && c != '\t' && c != '\r') || u == 0x7f)
            return fail_at(r, r.line, "byte 0x%02x is not text: this is no adapter definition",
                           u);
    }
    const std::vector<std::string_view> words = words_of(line.substr(0, line.find('#')));
    if (words.empty())
        return true;

    unsigned index = 0;
    while (index < adapter_item_count &&
           !same_word_any_case(words[0], adapter_item_word(static_cast<adapter_item>(index))))
        ++index;
    if (index == adapter_item_count)
        return fail_at(r, r.line,
                       "unknown item %s: the items are name, gpio, reset, sck, mosi, miso, "
                       "buffer, supply, led-error, led-ready, led-programming, led-verifying and "
                       "at-end",
                       shown(words[0]).c_str());
    const adapter_item item = static_cast<adapter_item>(index);
    if (line_of(r, item) != 0)
        return fail_at(r, r.line, "%s is given twice (first on line %lu)", adapter_item_word(item),
                       line_of(r, item));
    line_of(r, item) = r.line;
    return read_item(r, item, std::vector<std::string_view>(words.begin() + 1, words.end()));
}

// Where the first line of the text ends: at LF, at CR LF, or at a CR alone, as editors of
// old Macs and some serial terminals leave them. Gives the line's length and sets *next to
// the length with its end.
size_t first_line(std::string_view text, size_t* next)
{
    const size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) {
        *next = text.size();
        return text.size();
    }
    *next = end + 1;
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
        *next = end + 2;
    return end;
}

// Whether a line of the text begins with the gpio item: the definition is a GPIO adapter's.
bool names_a_gpio_chip(std::string_view text)
{
    while (!text.empty()) {
        size_t next = 0;
        const std::string_view line = text.substr(0, first_line(text, &next));
        const std::vector<std::string_view> words = words_of(line.substr(0, line.find('#')));
        if (!words.empty() && same_word_any_case(words[0], adapter_item_word(adapter_item::gpio)))
            return true;
        text.remove_prefix(next);
    }
    return false;
}

// A definition without a name item is named after its file, without folder and extension.
std::string name_of_file(const std::string& file)
{
    const size_t slash = file.find_last_of('/');
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

// The rules of the whole definition, each fault shown at the line of its item. Of several,
// the first in the file is named, and a missing item only when no line is at fault.
void check_definition(reader& r)
{
    const adapter_problem* shown_problem = nullptr;
    unsigned long shown_line = 0;
    const std::vector<adapter_problem> problems = adapter_problems(r.reading.definition);
    for (const adapter_problem& problem : problems) {
        unsigned long line = 0;
        if (!problem.missing) {
            line = line_of(r, problem.item);
            if (line_of(r, problem.other) > line)
                line = line_of(r, problem.other);
        }
        if (shown_problem == nullptr ||
            (line != 0 && (shown_line == 0 || line < shown_line))) {
            shown_problem = &problem;
            shown_line = line;
        }
    }
    if (shown_problem != nullptr)
        fail_at(r, shown_line, "%s", shown_problem->reason.c_str());
}

}  // namespace

std::string adapter_fault_message(const adapter_fault& fault)
{
    if (fault.file.empty())
        return fault.reason;
    if (fault.line == 0)
        return fault.file + ": " + fault.reason;
    return fault.file + ", line " + std::to_string(fault.line) + ": " + fault.reason;
}

adapter_reading read_adapter_text(std::string_view text, const std::string& file)
{
    reader r;
    r.reading.fault.file = file;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    text = text.substr(0, text.find('\x1a'));
    if (text.size() > adapter_file_max_bytes) {
        fail_at(r, 0, "longer than %zu bytes: this is no adapter definition",
                adapter_file_max_bytes);
        return r.reading;
    }
    r.gpio = names_a_gpio_chip(text);
    while (!text.empty()) {
        ++r.line;
        size_t next = 0;
        if (!read_line(r, text.substr(0, first_line(text, &next))))
            return r.reading;
        text.remove_prefix(next);
    }
    if (line_of(r, adapter_item::name) == 0)
        r.reading.definition.name = name_of_file(file);
    check_definition(r);
    return r.reading;
}

adapter_reading read_adapter_file(const std::string& path)
{
    adapter_reading failed;
    failed.fault.file = path;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        failed.fault.reason = std::string("cannot be read: ") + std::strerror(errno);
        return failed;
    }
    // One byte past the longest definition tells a longer file from one of that length.
    std::string text(adapter_file_max_bytes + 1, '\0');
    const size_t size = std::fread(text.data(), 1, text.size(), file);
    const bool read_failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (read_failed) {
        // A read that fails without a value is an I/O error.
        failed.fault.reason =
            std::string("cannot be read: ") + std::strerror(error != 0 ? error : EIO);
        return failed;
    }
    text.resize(size);
    return read_adapter_text(text, path);
}

std::string adapter_file_text(const adapter_definition& definition)
{
    auto pin = [](const adapter_line& line) {
        return (line.inverted ? "~" : "") + std::to_string(line.number);
    };
    std::string text = "name " + definition.name + "\n";
    const bool gpio = definition.transport == adapter_transport::gpio;
    if (gpio)
        text += "gpio " + definition.gpio_chip + "\n";
    for (adapter_item item : adapter_signal_items)
        if (const std::optional<adapter_line>& line = adapter_single_line(definition, item))
            text += std::string(adapter_item_word(item)) + " " + pin(*line) + "\n";
    if (!definition.buffer.empty()) {
        text += "buffer";
        for (const adapter_line& line : definition.buffer)
            text += " " + pin(line);
        text += "\n";
    }
    if (!definition.supply.empty()) {
        text += "supply";
        for (unsigned number : definition.supply)
            text += " " + std::to_string(number);
        text += "\n";
    }
    for (adapter_item item : adapter_led_items)
        if (const std::optional<adapter_line>& line = adapter_single_line(definition, item))
            text += std::string(adapter_item_word(item)) + " " + pin(*line) + "\n";
    // A GPIO adapter always gives its lines back at the end: it has no end to write.
    if (!gpio)
        text += definition.at_end == adapter_end::reset ? "at-end reset\n" : "at-end released\n";
    return text;
}
