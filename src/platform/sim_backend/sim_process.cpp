// Start and end of a kestrel-sim process: the board options, the board file and the trace at
// the start; the trace, the board file and the summary line at the end.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/posix/signals.h"
#include "platform/posix/console.h"
#include "platform/platform.h"
#include "platform/sim/board.h"
#include "platform/sim/parts.h"
#include "platform/sim_backend/board_file.h"
#include "platform/sim_backend/sim_options.h"
#include "platform/sim_backend/sim_clock.h"
#include "platform/sim_backend/sim_gpio.h"
#include "platform/sim_backend/summary.h"

namespace {

// A bad option or board file: the simulator's own failure, not the tool's.
constexpr int exit_board_problem = 2;

sim_options options;
std::FILE* trace_file = nullptr;
// The words are the tool's to answer before any run (--fuses): there is no board.
bool answer_only = false;

// A bad option or board file; a bad option gets the usage after it, ending with the tool's.
[[noreturn]] void refuse(const std::string& message, const char* tool_usage_end = nullptr)
{
    std::fprintf(stderr, "kestrel-sim: %s\n", message.c_str());
    if (tool_usage_end) {
        std::fputc('\n', stderr);
        print_sim_usage(stderr, tool_usage_end);
    }
    std::exit(exit_board_problem);
}

void list_parts()
{
    for (unsigned i = 0; i < part_count; ++i) {
        const part_info& p = part_table[i];
        std::printf("%-15s %02x %02x %02x  flash %6u  EEPROM %4u  page %3u\n", p.name, p.signature[0],
                    p.signature[1], p.signature[2], p.flash_bytes, unsigned{p.eeprom_bytes},
                    unsigned{p.page_bytes});
    }
}

// Everything that can refuse the run comes before the one file the start creates (the trace),
// so that a refused run touches no file.
void set_up_board()
{
    board_reset();
    board_set_access_ns(options.access_ns);
    board_set_target_khz(options.target_khz);
    board_set_fastest_writes(options.fastest_writes);
    board_fault_miss_short_levels(options.miss_short_levels);

    board_file_outcome loaded = board_file_absent;
    if (!options.board_file.empty()) {
        std::string error;
        loaded = load_board_file(options.board_file, options.part,
                                 options.adapter_given ? &options.adapter : nullptr, error);
        if (loaded == board_file_refused || !board_file_writable(options.board_file, error))
            refuse(error);
    }
    if (loaded != board_file_loaded) {
        board_select_part(options.part.empty() ? "ATmega103" : options.part.c_str());
        if (options.adapter_given)
            board_wire_as(options.adapter);
    }
    // A board wired to GPIO lines gives the host their chip.
    sim_gpio_wire_host(board_adapter());
    board_set_clock_sources(options.crystal, options.external_clock);
    if (options.hv_rescue)
        board_restore_factory_fuses();

    board_fault_no_chip(options.no_chip);
    if (options.wrong_signature)
        board_fault_signature(options.signature);
    for (const stuck_option& s : options.stuck) {
        if (!board_fault_stuck(s.memory, s.address, s.mask)) {
            char message[160];
            std::snprintf(message, sizeof message, "--stuck-%s address 0x%x is beyond the %s's %s of %u bytes",
                          s.memory == memory_flash ? "flash" : "eeprom", s.address, board_part().name,
                          s.memory == memory_flash ? "flash" : "EEPROM",
                          s.memory == memory_flash ? board_part().flash_bytes : unsigned{board_part().eeprom_bytes});
            refuse(message);
        }
    }
    board_fault_lose_sync(options.lose_sync_after);
    board_fault_stuck_busy(options.stuck_busy_at);

    if (!options.trace_file.empty()) {
        trace_file = std::fopen(options.trace_file.c_str(), "w");
        if (!trace_file)
            refuse("cannot write trace file " + options.trace_file);
        static char buffer[1 << 16];
        std::setvbuf(trace_file, buffer, _IOFBF, sizeof buffer);
        board_trace_to(trace_file);
    }
}

// Whether standard output and standard error are the same file (one terminal, or 2>&1): the
// console's last line has no line end, and the summary must not run on from it.
bool shares_stdout()
{
    struct stat out, err;
    return fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &err) == 0 &&
           out.st_dev == err.st_dev && out.st_ino == err.st_ino;
}

}  // namespace

const char* platform_tool_name()
{
    return "kestrel-sim";
}

void platform_start(int& argc, char**& argv, const tool_texts& tool)
{
    std::string error;
    switch (take_sim_options(argc, argv, options, error, tool.long_options)) {
    case options_help:
        print_sim_usage(stdout, tool.usage_end);
        std::exit(0);
    case options_version:
        std::printf("kestrel-sim %s\n", tool.version);
        std::exit(0);
    case options_list_parts:
        list_parts();
        std::exit(0);
    case options_adapters:
    case options_fuses:
        // The tool answers before any run: no board is set up, loaded, saved or summed up.
        answer_only = true;
        return;
    case options_bad:
        refuse(error, tool.usage_end);
    case options_run:
        break;
    }
    set_up_board();
    if (options.realtime)
        sim_run_in_real_time();
    install_interrupt_handlers();
}

void platform_exit(int status)
{
    console_end_line();
    std::fflush(stdout);
    if (answer_only)
        std::exit(status);
    if (trace_file) {
        board_trace_to(nullptr);
        if (std::fclose(trace_file) != 0) {
            std::fprintf(stderr, "kestrel-sim: cannot write trace file %s\n", options.trace_file.c_str());
            status = exit_board_problem;
        }
        trace_file = nullptr;
    }
    if (!options.board_file.empty()) {
        std::string error;
        if (!save_board_file(options.board_file, error)) {
            std::fprintf(stderr, "kestrel-sim: %s: the chip's state is lost\n", error.c_str());
            status = exit_board_problem;
        }
    }
    std::fprintf(stderr, "%s%s\n", shares_stdout() && !console_at_line_start() ? "\n" : "", board_summary().c_str());
    std::exit(status);
}
