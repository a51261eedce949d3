// The fatal stop: release, close, report, beep, offer the help, exit 1.
#include "base/fatal_stop.h"

#include <cstdarg>
#include <string>

#include "base/formatted_text.h"
#include "base/open_files.h"
#include "command/command_file.h"
#include "help/help.h"
#include "lines/lines.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "run/command_line_report.h"
#include "run/run_sequence.h"

bool stop_in_progress = false;

namespace {

// Puts the target back into its released state without the settling wait: the transceiver
// stays disabled (both enables high) and the chip runs (RESET high). Returns why the release
// could not be finished, empty when it was (or when there was nothing to release).
std::string release_and_close()
{
    std::string failure;
    if (lines_selected()) {
        // A stop between port selection and the first line set-up (a timing key without its
        // number) finds the port as the tool found it: a release would be its first access,
        // and on Linux the claim that goes with it raises SCK. A GPIO chip's lines are not
        // requested before that set-up.
        if (lines_prepared)
            failure = release_lines_at_stop();
        const std::string closing = close_lines();
        if (failure.empty())
            failure = closing;
    }
    close_all_files();
    return failure;
}

// A release that failed leaves the chip as the port last drove it, perhaps held in reset with
// the transceiver on: the user has to know, after the stop's own message.
void report_release_failure(const std::string& failure)
{
    if (!failure.empty())
        console_print("\nThe lines could not be released: %s", failure.c_str());
}

// A stop entered while one is already under way (nothing the stop calls should do this): no
// second release, no second report; the files are closed all the same, then the status the
// first stop already earned.
[[noreturn]] void end_second_stop()
{
    close_all_files();
    platform_exit(exit_fatal);
}

void beep()
{
    platform_wait_ms(500);
    platform_tone_on(500);
    platform_wait_ms(500);
    platform_tone_off();
}

}  // namespace

void fatal_stop(const char* format, ...)
{
    // Ctrl-C while a stage waited in the system (the open of a FIFO that has no other end, the
    // read of an adapter file from one) ends that call with EINTR, and the stage stops on it:
    // what the user did is the interrupt, and that is how the run ends.
    if (platform_interrupted())
        interrupted_stop();
    if (stop_in_progress)
        end_second_stop();
    stop_in_progress = true;

    // Formatted first: the arguments may be tokens, which the next step gives back.
    va_list args;
    va_start(args, format);
    const std::string message = formatted_text_va(format, args);
    va_end(args);

    free_command_tokens();
    const std::string release_failure = release_and_close();
    // The command line's run waits for nobody: its error and last line, and the status.
    if (command_line_style())
        stop_command_line_report(message, release_failure);
    console_print("\nError: %s", message.c_str());
    report_release_failure(release_failure);
    beep();
    beep();
    console_print("\nPress Enter for HELP or any key for exit...");
    if (platform_read_key() == 13)
        show_help();
    platform_exit(exit_fatal);
}

void interrupted_stop()
{
    if (stop_in_progress)
        end_second_stop();
    stop_in_progress = true;

    free_command_tokens();
    const std::string release_failure = release_and_close();
    if (command_line_style())
        stop_command_line_report("interrupted", release_failure);
    console_print("\nError: Interrupted");
    report_release_failure(release_failure);
    platform_exit(exit_fatal);
}

void reset_fatal_stop_state()
{
    stop_in_progress = false;
}
