// kestrel-sim's board options, which may stand before and after the command file: one table
// gives each option's name, value, help and what it sets, and the parser and the usage read it.
// Every value is checked here, before anything is opened or written, so that a mistyped option
// stops the run touching no file.
#include "platform/sim_backend/sim_options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "adapter/lookup.h"
#include "platform/sim/parts.h"

namespace {

const char usage_head[] =
    "usage: kestrel-sim [board options] CMDFILE [board options]\n"
    "       kestrel-sim [board options] [options] -U memory:op:file[:format] ...\n"
    "       kestrel-sim --help | --version | --list-parts | --adapters\n"
    "       kestrel-sim --fuses PART [NAME=VALUE ...]\n"
    "\n"
    "Runs the Kestrel ISP programmer on a simulated parallel-port board (LPT1, 0x378), or\n"
    "behind a GPIO chip's lines for a GPIO adapter, with an AVR on it, decoded from the\n"
    "pins on a virtual clock. CMDFILE is the tool's command file; a file named like an\n"
    "option is given with its folder, as ./--help. The tool's command line (below) takes\n"
    "the board options anywhere among its own.\n"
    "\n";

const char usage_tail[] =
    "\n"
    "At the end a summary line on standard error gives the time the job would take on real\n"
    "hardware, the port accesses, the instructions by kind and any protocol violations.\n";

// The simulator's own exit status, after the tool's.
const char sim_status_note[] = "  2  also: a bad board option or board file (nothing is run)\n";

// How an option's value is read, and so what it sets.
enum class option_kind {
    flag,         // no value: sets its flag
    file,         // a file name, kept as given
    part,         // a part of the board's table, by its name in any case
    adapter,      // a built-in adapter or a definition file
    signature,    // six hex digits
    stuck,        // ADDR[:MASK]: a stuck byte in its memory
    number,       // a decimal or 0x number from 1 to its most
    answer,       // no value: answered at once (--help, --version, --list-parts, --adapters)
};

// One board option: its name and value as the usage shows them, its help (a second line after
// "\n"), the heading of the usage's group it begins, and what it sets.
struct board_option {
    const char* name;
    const char* argument;          // the value's name in the usage; nullptr: it takes none
    const char* help;
    option_kind kind;
    const char* heading = nullptr;
    bool sim_options::*flag = nullptr;            // flag
    std::string sim_options::*file = nullptr;     // file
    board_memory memory = memory_flash;           // stuck
    uint32_t sim_options::*number = nullptr;      // number, when it fits 32 bits
    uint64_t sim_options::*count = nullptr;       // number, otherwise
    uint64_t most = 0;                            // number
    const char* wants = nullptr;                  // number: the range, as a refusal gives it
    options_outcome answer = options_run;         // answer
};

const board_option board_options[] = {
    {.name = "--part", .argument = "NAME", .help = "the chip on the board (default ATmega103; --list-parts)",
     .kind = option_kind::part, .heading = "Board options (before or after the command file):"},
    {.name = "--adapter", .argument = "NAME|FILE",
     .help = "wire the board as this adapter: a built-in one (--adapters) or a\n"
             "definition file, a GPIO adapter's too (default kestrel, the tool's\n"
             "own board)",
     .kind = option_kind::adapter},
    {.name = "--board", .argument = "FILE",
     .help = "keep the chip in FILE: loaded at the start, saved at the end\n"
             "(without it the chip starts erased and is forgotten)",
     .kind = option_kind::file, .file = &sim_options::board_file},
    {.name = "--trace", .argument = "FILE.vcd",
     .help = "write the adapter's pins (RESET, SCK, MOSI, MISO, the buffer's\n"
             "enables, supply pins and LEDs) as a Value Change Dump",
     .kind = option_kind::file, .file = &sim_options::trace_file},
    {.name = "--realtime", .argument = nullptr,
     .help = "run on the real clock: waits and port accesses take their time",
     .kind = option_kind::flag, .flag = &sim_options::realtime},
    {.name = "--clock-khz", .argument = "N", .help = "the target's clock, for the SCK level check (default 1000)",
     .kind = option_kind::number, .number = &sim_options::target_khz, .most = 1000000, .wants = "1 to 1000000"},
    {.name = "--access-ns", .argument = "N", .help = "the time a port or GPIO line access takes (default 1000, an ISA port)",
     .kind = option_kind::number, .number = &sim_options::access_ns, .most = 1000000, .wants = "1 to 1000000"},
    {.name = "--fast-writes", .argument = nullptr, .help = "the chip takes its fastest write times, not its slowest",
     .kind = option_kind::flag, .flag = &sim_options::fastest_writes},
    {.name = "--crystal", .argument = nullptr, .help = "a crystal across XTAL1 and XTAL2 (the board has none)",
     .kind = option_kind::flag,
     .heading = "Clocks and fuses (a chip whose fuses cut it off from serial programming does not answer):",
     .flag = &sim_options::crystal},
    {.name = "--external-clock", .argument = nullptr,
     .help = "a clock signal into XTAL1 (also drives crystal and RC settings)", .kind = option_kind::flag,
     .flag = &sim_options::external_clock},
    {.name = "--hv-rescue", .argument = nullptr,
     .help = "a high-voltage programmer first writes the factory fuses back\n"
             "(for RSTDISBL, DWEN or a clock the board cannot supply)",
     .kind = option_kind::flag, .flag = &sim_options::hv_rescue},
    {.name = "--no-chip", .argument = nullptr, .help = "nothing answers on MISO", .kind = option_kind::flag,
     .heading = "Faults:", .flag = &sim_options::no_chip},
    {.name = "--signature", .argument = "XXYYZZ", .help = "the chip answers this signature (hex, e.g. 1e9702)",
     .kind = option_kind::signature},
    {.name = "--stuck-flash", .argument = "ADDR[:MASK]", .help = "bits of MASK (default ff) in this flash byte stay 1",
     .kind = option_kind::stuck, .memory = memory_flash},
    {.name = "--stuck-eeprom", .argument = "ADDR[:MASK]", .help = "the same in the EEPROM",
     .kind = option_kind::stuck, .memory = memory_eeprom},
    {.name = "--lose-sync", .argument = "N", .help = "the chip misses an SCK edge after its N-th instruction",
     .kind = option_kind::number, .count = &sim_options::lose_sync_after, .most = UINT64_MAX,
     .wants = "an instruction count from 1"},
    {.name = "--stuck-busy", .argument = "N",
     .help = "the chip's N-th write or erase never ends: it stays busy",
     .kind = option_kind::number, .count = &sim_options::stuck_busy_at, .most = UINT64_MAX,
     .wants = "a write count from 1"},
    {.name = "--miss-short-levels", .argument = nullptr,
     .help = "the chip misses every SCK edge that ends a level shorter than\n"
             "its clock allows (--clock-khz), as a real chip may",
     .kind = option_kind::flag, .flag = &sim_options::miss_short_levels},
    {.name = "--list-parts", .argument = nullptr, .help = "the parts the board can carry",
     .kind = option_kind::answer, .heading = "Other:", .answer = options_list_parts},
    {.name = "--adapters", .argument = nullptr, .help = "the built-in adapters with their pins",
     .kind = option_kind::answer, .answer = options_adapters},
    {.name = "--help", .argument = nullptr, .help = "this text", .kind = option_kind::answer, .answer = options_help},
    {.name = "--version", .argument = nullptr, .help = "the version", .kind = option_kind::answer,
     .answer = options_version},
};

const board_option* find_option(const std::string& name)
{
    for (const board_option& option : board_options)
        if (name == option.name)
            return &option;
    return nullptr;
}

// One of the tool's long options, alone or with "=" and its value.
bool is_tool_option(const char* word, const char* const* tool_options)
{
    for (const char* const* option = tool_options; option && *option; ++option) {
        const size_t length = std::strlen(*option);
        if (std::strncmp(word, *option, length) == 0 && (word[length] == '\0' || word[length] == '='))
            return true;
    }
    return false;
}

bool parse_unsigned(const char* text, uint64_t max, uint64_t& value)
{
    if (!*text || *text == '-' || *text == '+')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 0);
    if (errno != 0 || *end != '\0' || v > max)
        return false;
    value = v;
    return true;
}

bool parse_signature(const char* text, uint8_t signature[3])
{
    if (std::strlen(text) != 6)
        return false;
    for (int i = 0; i < 3; ++i) {
        char pair[3] = {text[2 * i], text[2 * i + 1], '\0'};
        char* end = nullptr;
        if (!std::isxdigit(static_cast<unsigned char>(pair[0])) ||
            !std::isxdigit(static_cast<unsigned char>(pair[1])))
            return false;
        signature[i] = static_cast<uint8_t>(std::strtoul(pair, &end, 16));
    }
    return true;
}

bool parse_stuck(const char* text, board_memory memory, stuck_option& stuck)
{
    std::string address_text = text, mask_text = "0xff";
    const size_t colon = address_text.find(':');
    if (colon != std::string::npos) {
        mask_text = "0x" + address_text.substr(colon + 1);
        address_text.erase(colon);
    }
    uint64_t address = 0, mask = 0;
    if (!parse_unsigned(address_text.c_str(), UINT32_MAX, address) ||
        !parse_unsigned(mask_text.c_str(), 0xFF, mask) || mask == 0)
        return false;
    stuck = {memory, static_cast<uint32_t>(address), static_cast<uint8_t>(mask)};
    return true;
}

bool bad(std::string& error, const std::string& text)
{
    error = text;
    return false;
}

// Sets what the option sets from its value (nullptr for one that takes none). False with the
// reason in error.
bool apply_option(const board_option& option, const char* value, sim_options& o, std::string& error)
{
    const std::string name = option.name;
    switch (option.kind) {
    case option_kind::flag:
        o.*option.flag = true;
        break;
    case option_kind::file:
        o.*option.file = value;
        break;
    case option_kind::part:
        if (!find_part(value))
            return bad(error, std::string("no part is called \"") + value + "\" (see --list-parts)");
        o.part = find_part(value)->name;
        break;
    case option_kind::adapter: {
        const adapter_reading reading = find_adapter(value);
        if (!reading.ok())
            return bad(error, name + ": " + adapter_fault_message(reading.fault));
        o.adapter_given = true;
        o.adapter = reading.definition;
        break;
    }
    case option_kind::signature:
        if (!parse_signature(value, o.signature))
            return bad(error, name + " wants six hex digits such as 1e9702, not \"" + value + "\"");
        o.wrong_signature = true;
        break;
    case option_kind::stuck: {
        stuck_option stuck;
        if (!parse_stuck(value, option.memory, stuck))
            return bad(error, name + " wants ADDR or ADDR:MASK (a hex mask, not 0), not \"" + value + "\"");
        o.stuck.push_back(stuck);
        break;
    }
    case option_kind::number: {
        uint64_t number = 0;
        if (!parse_unsigned(value, option.most, number) || number == 0)
            return bad(error, name + " wants " + option.wants + ", not \"" + value + "\"");
        if (option.number)
            o.*option.number = static_cast<uint32_t>(number);
        else
            o.*option.count = number;
        break;
    }
    case option_kind::answer:
        break;
    }
    return true;
}

// The option's name and value as the usage's first column shows them.
std::string usage_label(const board_option& option)
{
    return option.argument ? std::string(option.name) + " " + option.argument : option.name;
}

// The usage's help column: after two spaces of indent and a column of 21 for the names; names
// too long for it line their help up with one another, two spaces after the longest.
constexpr size_t name_column = 21;

size_t long_name_column()
{
    size_t longest = 0;
    for (const board_option& option : board_options)
        if (usage_label(option).size() + 2 > name_column)
            longest = std::max(longest, usage_label(option).size() + 2);
    return longest;
}

}  // namespace

options_outcome take_sim_options(int& argc, char**& argv, sim_options& options, std::string& error,
                                 const char* const* tool_options)
{
    // The tool's words keep their order and move to the front, after its name; a word "--"
    // makes every later word the tool's.
    int kept = 1;
    bool options_ended = false;
    for (int next = 1; next < argc;) {
        if (options_ended || std::strncmp(argv[next], "--", 2) != 0 || is_tool_option(argv[next], tool_options)) {
            argv[kept++] = argv[next++];
            continue;
        }
        std::string name = argv[next++];
        if (name == "--") {
            options_ended = true;
            continue;
        }
        // The fuse calculator takes every word after it: they are its, not the board's.
        if (name == "--fuses") {
            int word = 1;
            for (int from = next - 1; from < argc; ++from)
                argv[word++] = argv[from];
            argv[word] = nullptr;
            argc = word;
            return options_fuses;
        }
        // An answering option is that word alone: "--help=x" is no option. The tool answers
        // "--adapters" itself: it is left to it alone.
        if (const board_option* answer = find_option(name); answer && answer->kind == option_kind::answer) {
            if (answer->answer == options_adapters) {
                argv[1] = argv[next - 1];
                argv[2] = nullptr;
                argc = 2;
            }
            return answer->answer;
        }
        const char* value = nullptr;
        const size_t equals = name.find('=');
        if (equals != std::string::npos) {
            value = argv[next - 1] + equals + 1;
            name.erase(equals);
        }
        const board_option* option = find_option(name);
        if (option == nullptr || option->kind == option_kind::answer) {
            error = "unknown option " + name;
            return options_bad;
        }
        if (!option->argument) {
            if (value) {
                error = name + " takes no value";
                return options_bad;
            }
        } else {
            if (!value) {
                if (next >= argc) {
                    error = name + " wants a value";
                    return options_bad;
                }
                value = argv[next++];
            }
            if (!*value) {
                error = name + " wants a value";
                return options_bad;
            }
        }
        if (!apply_option(*option, value, options, error))
            return options_bad;
    }
    argv[kept] = nullptr;
    argc = kept;
    return options_run;
}

void print_sim_usage(std::FILE* to, const char* tool_usage_end)
{
    std::fputs(usage_head, to);
    const size_t long_column = long_name_column();
    for (const board_option& option : board_options) {
        if (option.heading)
            std::fprintf(to, "%s\n", option.heading);
        const std::string label = usage_label(option);
        const size_t column = label.size() + 2 > name_column ? long_column : name_column;
        std::string line = "  " + label + std::string(column - label.size(), ' ');
        for (const char* c = option.help; *c; ++c)
            line += *c == '\n' ? "\n" + std::string(2 + name_column, ' ') : std::string(1, *c);
        std::fprintf(to, "%s\n", line.c_str());
    }
    std::fputs(usage_tail, to);
    std::fputc('\n', to);
    std::fputs(tool_usage_end, to);
    std::fputs(sim_status_note, to);
}
