// The run order: every run walks the same stages; a key only decides whether its stage runs.
#include "run/run_sequence.h"

#include "base/fatal_stop.h"
#include "base/open_files.h"
#include "chipdb/identify.h"
#include "cli/command_line.h"
#include "command/command_file.h"
#include "command/key_typos.h"
#include "command/stray_files.h"
#include "help/usage.h"
#include "isp/instructions.h"
#include "lines/lines.h"
#include "lines/probe.h"
#include "memops/pass_files.h"
#include "memops/passes.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "run/adapter_stages.h"
#include "run/command_line_run.h"
#include "run/fuse_stages.h"
#include "run/input_files.h"
#include "run/job_check.h"
#include "run/key_stages.h"
#include "run/stages.h"

namespace {

// The LED a stage lights while it runs: programming for what writes the chip, verifying for
// what compares it with what it should hold.
bool lights_led(const run_stage& stage, led* which)
{
    switch (stage.kind) {
    case stage_kind::erase_chip:
    case stage_kind::program_memory:
    case stage_kind::write_lock_fuse:
        *which = led::programming;
        return true;
    case stage_kind::check_erased:
        *which = led::verifying;
        return true;
    case stage_kind::verify_memory:
        *which = led::verifying;
        return verification_file(*stage.memory) != nullptr;
    default:
        return false;
    }
}

void perform_stage(const run_stage& stage)
{
    switch (stage.kind) {
    case stage_kind::choose_adapter:
        choose_adapter_of_keys();
        return;
    case stage_kind::read_inputs:
        read_input_files();
        return;
    case stage_kind::select_port:
        select_port_of_keys();
        return;
    case stage_kind::read_timing:
        choose_wire_of_keys();
        return;
    case stage_kind::search_adapter:
        search_adapter();
        return;
    case stage_kind::probe_lines:
        probe_lines();
        return;
    case stage_kind::enable_programming:
        programming_enable();
        return;
    case stage_kind::read_lock_fuse:
        read_lock_fuse_key(find_key(stage.keys[0]));
        return;
    case stage_kind::identify_chip:
        identify_chip();
        return;
    case stage_kind::check_job:
        check_job();
        return;
    case stage_kind::read_fuses:
        show_fuses();
        return;
    case stage_kind::save_memory:
        save_memory(*stage.memory, argument_of(stage.keys[0]));
        return;
    case stage_kind::erase_chip:
        chip_erase();
        programming_enable();
        return;
    case stage_kind::check_erased:
        check_memory_erased(*stage.memory);
        return;
    case stage_kind::enable_programming_again:
        programming_enable_again();
        return;
    case stage_kind::program_memory:
        program_memory(*stage.memory);
        return;
    case stage_kind::verify_memory:
        verify_memory(*stage.memory);
        return;
    case stage_kind::write_lock_fuse:
        write_lock_fuse_key(find_key(stage.keys[0]));
        return;
    case stage_kind::release_lines:
        release_lines_at_end();
        if (const std::string failure = close_lines(); !failure.empty())
            fatal_stop("The lines could not be released: %s", failure.c_str());
        return;
    case stage_kind::close_files:
        // A file that cannot be closed may not have been written out completely.
        if (close_all_files() < 0)
            fatal_stop("Cannot close file!");
        return;
    }
}

}  // namespace

int run_sequence(int argc, char** argv)
{
    // Answered before anything else: no screen clear, no banner, no port.
    if (const int status = answer_before_the_run(argc, argv); status >= 0)
        return status;
    // A first word that is an option is the command line's.
    if (interface_of(argc, argv) == tool_interface::command_line)
        return run_command_line(argc, argv);

    platform_tone_off();
    platform_clear_screen();
    console_print("\n*** ISP device for Atmel AVR v3.0 ***");
    console_print("\n*** Vek's firmware  02/12/99***");

    read_command_file(argc, argv);
    warn_of_unknown_keys();
    warn_of_stray_file_names();
    for (const run_stage& stage : run_stages) {
        if (!stage_runs(stage))
            continue;
        led lit = led::ready;
        const bool lighting = lights_led(stage, &lit);
        if (lighting)
            light_led(lit, true);
        perform_stage(stage);
        if (lighting)
            light_led(lit, false);
    }
    return verify_differences_found ? exit_verify_differences : exit_complete;
}
