// Fuzzes the adapter definition reader with whole definition files. Each input is read from a
// byte buffer and from a file of the same bytes, and the two readings must agree. A plain
// model of the line rules runs beside it: a UTF-8 byte-order mark at the very start is
// skipped, a Ctrl-Z ends the text, a line ends at LF, CR LF or a CR alone, a text over the
// size limit is refused as a whole, and a line that is too long or holds a byte of no text is
// refused at that line unless an earlier line was. A fault names a line the text has, and one
// that holds an item unless the fault is in the line's bytes; every fault shows only printable
// text. A definition read without a fault keeps every rule of validation.h, has each item at
// most once, and written back as a file (adapter_file_text) reads as the same definition.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "adapter/adapter_file.h"
#include "adapter/validation.h"
#include "memory_file.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail = {})
{
    std::fprintf(stderr, "adapter file fuzz: %s%s%s\n", what, detail.empty() ? "" : ": ",
                 detail.c_str());
    std::abort();
}

void expect(bool condition, const char* what, const std::string& detail = {})
{
    if (!condition)
        fail(what, detail);
}

// The lines of the text as the rules see it, and the first one whose bytes break them.
struct line_model {
    std::vector<std::string_view> lines;
    unsigned long first_bad_line = 0;   // 0: none
    bool too_long = false;              // the whole text is over the limit
};

bool is_bad_byte(unsigned char c)
{
    return (c < ' ' && c != '\t' && c != '\r') || c == 0x7f;
}

line_model model_of(std::string_view text)
{
    line_model model;
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    text = text.substr(0, text.find('\x1a'));
    if (text.size() > adapter_file_max_bytes) {
        model.too_long = true;
        return model;
    }
    while (!text.empty()) {
        // A line ends at LF, at CR LF, or at a CR alone.
        const size_t end = text.find_first_of("\r\n");
        size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end != std::string_view::npos && text[end] == '\r' && next < text.size() && text[next] == '\n')
            ++next;
        const std::string_view line = text.substr(0, end);
        model.lines.push_back(line);
        bool bad = line.size() > adapter_line_max_chars;
        for (char c : line)
            bad = bad || is_bad_byte(static_cast<unsigned char>(c));
        if (bad && model.first_bad_line == 0)
            model.first_bad_line = model.lines.size();
        text.remove_prefix(next);
    }
    return model;
}

// The first word of a line, before any comment; empty for a blank or comment line.
std::string first_word(std::string_view line)
{
    line = line.substr(0, line.find('#'));
    size_t at = 0;
    while (at < line.size() && std::strchr(" \t\r,", line[at]) != nullptr)
        ++at;
    size_t end = at;
    while (end < line.size() && std::strchr(" \t\r,", line[end]) == nullptr)
        ++end;
    std::string word(line.substr(at, end - at));
    for (char& c : word)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return word;
}

bool printable(const std::string& text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) >= 0x7f)
            return false;
    return true;
}

void check_fault(const adapter_reading& reading, const line_model& model)
{
    const adapter_fault& fault = reading.fault;
    expect(printable(fault.reason), "a fault shows a byte that is no printable text",
           fault.reason);
    if (model.too_long) {
        expect(fault.line == 0, "a text over the limit refused at a line");
        return;
    }
    expect(fault.line <= model.lines.size(), "a fault names a line past the text",
           std::to_string(fault.line));
    if (model.first_bad_line != 0)
        expect(fault.line != 0 && fault.line <= model.first_bad_line,
               "a line of bad bytes passed", std::to_string(model.first_bad_line));
    if (fault.line != 0 && fault.line != model.first_bad_line)
        expect(!first_word(model.lines[fault.line - 1]).empty(),
               "a fault at a line that holds no item", std::to_string(fault.line));
}

void check_definition(const adapter_reading& reading, const line_model& model, const char* name)
{
    expect(!model.too_long && model.first_bad_line == 0,
           "a text that breaks the line rules was read");
    const std::vector<adapter_problem> problems = adapter_problems(reading.definition);
    expect(problems.empty(), "a definition that breaks a rule was read",
           problems.empty() ? "" : problems[0].reason);
    std::vector<std::string> items;
    for (std::string_view line : model.lines) {
        const std::string word = first_word(line);
        if (word.empty())
            continue;
        for (const std::string& earlier : items)
            expect(earlier != word, "an item given twice was read", word);
        items.push_back(word);
    }
    for (const char* required : {"reset", "sck", "mosi", "miso"}) {
        bool found = false;
        for (const std::string& item : items)
            found = found || item == required;
        expect(found, "a definition without a required item was read", required);
    }

    const std::string written = adapter_file_text(reading.definition);
    const adapter_reading again = read_adapter_text(written, name);
    expect(again.ok(), "a written definition does not read back",
           adapter_fault_message(again.fault) + "\n" + written);
    expect(again.definition == reading.definition, "a written definition reads back otherwise",
           written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* name = memory_file_holding(data, size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const adapter_reading reading = read_adapter_text(text, name);
    const adapter_reading from_file = read_adapter_file(name);

    expect(reading.ok() == from_file.ok(), "file and buffer disagree on the outcome");
    expect(reading.fault.file == name && from_file.fault.file == name,
           "a reading does not name its file");
    expect(reading.fault.line == from_file.fault.line &&
               reading.fault.reason == from_file.fault.reason,
           "file and buffer see different faults",
           adapter_fault_message(reading.fault) + " / " + adapter_fault_message(from_file.fault));
    expect(reading.definition == from_file.definition || !reading.ok(),
           "file and buffer read different definitions");

    const line_model model = model_of(text);
    if (reading.ok())
        check_definition(reading, model, name);
    else
        check_fault(reading, model);
    return 0;
}
