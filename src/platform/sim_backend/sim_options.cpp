// Parsing kestrel-sim's board options, which may stand before and after the command file. Every value is checked here, before anything is opened
// or written, so that a mistyped option stops the run touching no file.
#include "platform/sim_backend/sim_options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "help/usage.h"
#include "platform/sim/parts.h"

namespace {

const char usage_text[] =
    "usage: kestrel-sim [board options] CMDFILE [board options]\n"
    "       kestrel-sim --help | --version | --list-parts\n"
    "\n"
    "Runs the Kestrel ISP programmer on a simulated parallel-port board (LPT1, 0x378) with\n"
    "an AVR on it, decoded from the port's pins on a virtual clock. CMDFILE is the tool's\n"
    "command file; a file named like an option is given with its folder, as ./--help.\n"
    "\n"
    "Board options (before or after the command file):\n"
    "  --part NAME          the chip on the board (default ATmega103; --list-parts)\n"
    "  --board FILE         keep the chip in FILE: loaded at the start, saved at the end\n"
    "                       (without it the chip starts erased and is forgotten)\n"
    "  --trace FILE.vcd     write RESET, SCK, MOSI, MISO, D3 and D7 as a Value Change Dump\n"
    "  --realtime           run on the real clock: waits and port accesses take their time\n"
    "  --clock-khz N        the target's clock, for the SCK level check (default 1000)\n"
    "  --access-ns N        the time one port access takes (default 1000, an ISA port)\n"
    "  --fast-writes        the chip takes its fastest write times, not its slowest\n"
    "Clocks and fuses (a chip whose fuses cut it off from serial programming does not answer):\n"
    "  --crystal            a crystal across XTAL1 and XTAL2 (the board has none)\n"
    "  --external-clock     a clock signal into XTAL1 (also drives crystal and RC settings)\n"
    "  --hv-rescue          a high-voltage programmer first writes the factory fuses back\n"
    "                       (for RSTDISBL, DWEN or a clock the board cannot supply)\n"
    "Faults:\n"
    "  --no-chip            nothing answers on MISO\n"
    "  --signature XXYYZZ   the chip answers this signature (hex, e.g. 1e9702)\n"
    "  --stuck-flash ADDR[:MASK]   bits of MASK (default ff) in this flash byte stay 1\n"
    "  --stuck-eeprom ADDR[:MASK]  the same in the EEPROM\n"
    "  --lose-sync N        the chip misses an SCK edge after its N-th instruction\n"
    "  --miss-short-levels  the chip misses every SCK edge that ends a level shorter than\n"
    "                       its clock allows (--clock-khz), as a real chip may\n"
    "Other:\n"
    "  --list-parts         the parts the board can carry\n"
    "  --help               this text\n"
    "  --version            the version\n"
    "\n"
    "At the end a summary line on standard error gives the time the job would take on real\n"
    "hardware, the port accesses, the instructions by kind and any protocol violations.\n";

// The simulator's own exit status, after the tool's.
const char sim_status_note[] = "  2  also: a bad board option or board file (nothing is run)\n";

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

// One option with its value (value is nullptr for a flag). False with the reason in error.
bool apply_option(const std::string& name, const char* value, sim_options& o, std::string& error)
{
    uint64_t number = 0;
    if (name == "--part") {
        if (!find_part(value))
            return bad(error, std::string("no part is called \"") + value + "\" (see --list-parts)");
        o.part = find_part(value)->name;
    } else if (name == "--board") {
        o.board_file = value;
    } else if (name == "--trace") {
        o.trace_file = value;
    } else if (name == "--signature") {
        if (!parse_signature(value, o.signature))
            return bad(error, std::string("--signature wants six hex digits such as 1e9702, not \"") + value + "\"");
        o.wrong_signature = true;
    } else if (name == "--stuck-flash" || name == "--stuck-eeprom") {
        stuck_option stuck;
        if (!parse_stuck(value, name == "--stuck-flash" ? memory_flash : memory_eeprom, stuck))
            return bad(error, name + " wants ADDR or ADDR:MASK (a hex mask, not 0), not \"" + value + "\"");
        o.stuck.push_back(stuck);
    } else if (name == "--lose-sync") {
        if (!parse_unsigned(value, UINT64_MAX, number) || number == 0)
            return bad(error, std::string("--lose-sync wants an instruction count from 1, not \"") + value + "\"");
        o.lose_sync_after = number;
    } else if (name == "--clock-khz") {
        if (!parse_unsigned(value, 1000000, number) || number == 0)
            return bad(error, std::string("--clock-khz wants 1 to 1000000, not \"") + value + "\"");
        o.target_khz = static_cast<uint32_t>(number);
    } else if (name == "--access-ns") {
        if (!parse_unsigned(value, 1000000, number) || number == 0)
            return bad(error, std::string("--access-ns wants 1 to 1000000, not \"") + value + "\"");
        o.access_ns = static_cast<uint32_t>(number);
    } else if (name == "--no-chip") {
        o.no_chip = true;
    } else if (name == "--fast-writes") {
        o.fastest_writes = true;
    } else if (name == "--miss-short-levels") {
        o.miss_short_levels = true;
    } else if (name == "--realtime") {
        o.realtime = true;
    } else if (name == "--crystal") {
        o.crystal = true;
    } else if (name == "--external-clock") {
        o.external_clock = true;
    } else if (name == "--hv-rescue") {
        o.hv_rescue = true;
    }
    return true;
}

bool takes_value(const std::string& name)
{
    static const char* const valued[] = {"--part", "--board", "--trace", "--signature", "--stuck-flash",
                                         "--stuck-eeprom", "--lose-sync", "--clock-khz", "--access-ns"};
    for (const char* v : valued)
        if (name == v)
            return true;
    return false;
}

bool is_flag(const std::string& name)
{
    return name == "--no-chip" || name == "--fast-writes" || name == "--realtime" ||
           name == "--miss-short-levels" || name == "--crystal" || name == "--external-clock" ||
           name == "--hv-rescue";
}

}  // namespace

options_outcome take_sim_options(int& argc, char**& argv, sim_options& options, std::string& error)
{
    // The tool's words keep their order and move to the front, after its name; a word "--"
    // makes every later word the tool's.
    int kept = 1;
    bool options_ended = false;
    for (int next = 1; next < argc;) {
        if (options_ended || std::strncmp(argv[next], "--", 2) != 0) {
            argv[kept++] = argv[next++];
            continue;
        }
        std::string name = argv[next++];
        if (name == "--") {
            options_ended = true;
            continue;
        }
        if (name == "--help")
            return options_help;
        if (name == "--version")
            return options_version;
        if (name == "--list-parts")
            return options_list_parts;
        const char* value = nullptr;
        const size_t equals = name.find('=');
        if (equals != std::string::npos) {
            value = argv[next - 1] + equals + 1;
            name.erase(equals);
        }
        if (is_flag(name)) {
            if (value) {
                error = name + " takes no value";
                return options_bad;
            }
        } else if (takes_value(name)) {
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
        } else {
            error = "unknown option " + name;
            return options_bad;
        }
        if (!apply_option(name, value, options, error))
            return options_bad;
    }
    argv[kept] = nullptr;
    argc = kept;
    return options_run;
}

void print_sim_usage(std::FILE* to)
{
    std::fputs(usage_text, to);
    std::fputs(usage_notes, to);
    std::fputs(sim_status_note, to);
}
