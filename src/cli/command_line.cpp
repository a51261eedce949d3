// The command line's options: getopt's conventions for the one-letter options, two words or
// "=" for the long ones, and -U operations in the order given.
#include "cli/command_line.h"

#include <cstring>
#include <string_view>

#include "cli/memory_operation.h"

namespace {

bool is_option(const char* word)
{
    return word[0] == '-' && word[1] != '\0';
}

bool is_help_or_version(const char* word)
{
    return std::strcmp(word, "--help") == 0 || std::strcmp(word, "--version") == 0;
}

// What an option's argument is, for the fault that finds it missing.
struct option_argument {
    const char* option;
    const char* what;
    const char* example;
};

constexpr option_argument option_arguments[] = {
    {"-p", "a part", "-p m328p"},
    {"-c", "an adapter", "-c stk200"},
    {"-P", "a port", "-P 1 or -P /dev/parport0"},
    {"-C", "a chip database", "-C db/avr.cfg"},
    {"-U", "an operation", "-U flash:w:firmware.hex"},
    {"--target-clock", "the target's clock in kHz", "--target-clock 16000"},
};

struct reader {
    int argc;
    const char* const* argv;
    int next;                   // the word after the one being read
    std::string tool;
    command_line_reading reading;
};

bool fail(reader& r, const std::string& text)
{
    r.reading.outcome = command_line_outcome::fault;
    r.reading.fault = r.tool + ": " + text;
    return false;
}

bool missing_argument(reader& r, std::string_view option)
{
    for (const option_argument& a : option_arguments)
        if (option == a.option)
            return fail(r, std::string(option) + " needs " + a.what + ", as " + a.example);
    return fail(r, std::string(option) + " needs its argument");
}

// The argument of an option whose word holds nothing after it: the next word, unless there is
// none, it is empty, or it is an option itself (then the option before it lacks its argument).
bool next_argument(reader& r, std::string_view option, std::string& value)
{
    if (r.next >= r.argc || r.argv[r.next][0] == '\0' || is_option(r.argv[r.next]))
        return missing_argument(r, option);
    value = r.argv[r.next++];
    return true;
}

// 1 to 65535 in decimal digits, the clocks a fast wire can time.
bool target_clock(const std::string& text, unsigned& khz)
{
    if (text.empty() || text.size() > 5)
        return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value < 1 || value > 65535)
        return false;
    khz = value;
    return true;
}

bool add_operation(reader& r, const std::string& text)
{
    memory_operation operation;
    std::string fault;
    if (!read_memory_operation(text, operation, fault))
        return fail(r, fault);
    // Standard input gives its bytes once: a second operation would find it at its end.
    if (operation.op != cli_op::read && operation.file == standard_stream_name)
        for (const memory_operation& earlier : r.reading.job.operations)
            if (earlier.op != cli_op::read && earlier.file == standard_stream_name)
                return fail(r, "-U " + text + ": standard input is read by -U " + earlier.written_as + " already");
    r.reading.job.operations.push_back(std::move(operation));
    return true;
}

bool long_option(reader& r, const char* word)
{
    std::string name = word;
    std::string value;
    const size_t equals = name.find('=');
    const bool has_value = equals != std::string::npos;
    if (has_value) {
        value = name.substr(equals + 1);
        name.erase(equals);
    }
    cli_job& job = r.reading.job;
    if (name == "--target-clock") {
        if (has_value && value.empty())
            return missing_argument(r, name);
        if (!has_value && !next_argument(r, name, value))
            return false;
        if (!target_clock(value, job.target_khz))
            return fail(r, "--target-clock: \"" + value + "\" is not a number of kHz from 1 to 65535");
        job.target_clock_given = true;
        return true;
    }
    bool* flag = name == "--classic-timing" ? &job.classic_timing
                 : name == "--force-fuses"  ? &job.force_fuses
                                            : nullptr;
    if (!flag)
        return fail(r, "unknown option " + name + "; " + r.tool + " --help lists them");
    if (has_value)
        return fail(r, name + " takes no value");
    *flag = true;
    return true;
}

// One word of one-letter options: flags, and at most one option with an argument, which takes
// the rest of the word or the next word.
bool short_options(reader& r, const char* word)
{
    cli_job& job = r.reading.job;
    for (const char* c = word + 1; *c; ++c) {
        switch (*c) {
        case 'e': job.erase = true; continue;
        case 'D': job.no_auto_erase = true; continue;
        case 'V': job.no_verify = true; continue;
        case 'n': job.dry_run = true; continue;
        case 'F': job.force = true; continue;
        case 'q': ++job.quiet; continue;
        case 'v': ++job.verbose; continue;
        case 'p': case 'c': case 'P': case 'C': case 'U': break;
        default: return fail(r, std::string("unknown option -") + *c + "; " + r.tool + " --help lists them");
        }
        const char option[3] = {'-', *c, '\0'};
        std::string value = c + 1;
        if (value.empty() && !next_argument(r, option, value))
            return false;
        switch (*c) {
        case 'p': job.part = value; break;
        case 'c': job.adapter = value; break;
        case 'P': job.port = value; break;
        case 'C': job.database = value; break;
        default: return add_operation(r, value);
        }
        return true;
    }
    return true;
}

}  // namespace

const char* const command_line_long_options[] = {"--target-clock", "--classic-timing", "--force-fuses", nullptr};

tool_interface interface_of(int argc, const char* const* argv)
{
    if (argc >= 2 && is_option(argv[1]) && !is_help_or_version(argv[1]))
        return tool_interface::command_line;
    return tool_interface::command_file;
}

command_line_reading read_command_line(int argc, const char* const* argv, const char* tool)
{
    for (int i = 1; i < argc; ++i)
        if (is_help_or_version(argv[i])) {
            command_line_reading answer;
            answer.outcome = std::strcmp(argv[i], "--help") == 0 ? command_line_outcome::help
                                                                 : command_line_outcome::version;
            return answer;
        }
    reader r{argc, argv, 1, tool, {}};
    while (r.next < argc) {
        const char* word = argv[r.next++];
        if (!is_option(word)) {
            fail(r, "\"" + std::string(word) + "\" stands alone; a file goes with -U, as -U flash:w:" + word);
            break;
        }
        if (!(word[1] == '-' ? long_option(r, word) : short_options(r, word)))
            break;
    }
    // The command file's waits take no clock: a clock given with them would be dropped unsaid.
    const cli_job& job = r.reading.job;
    if (r.reading.outcome == command_line_outcome::run && job.classic_timing && job.target_clock_given)
        fail(r, "--classic-timing gives the command file's waits, which take no target clock; leave out "
                "--target-clock or --classic-timing");
    return r.reading;
}
