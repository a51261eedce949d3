// The console of a POSIX terminal when the system says no: standard output that cannot be
// written (the run ends as an interrupt, and no key is waited for), and a terminal that cannot
// be put back after a key was read (the user is told, on the error stream).
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "platform/posix/signals.h"

namespace {

struct output_case {
    const char* name;
    const char* target;   // where standard output goes; nullptr: it is closed
    bool lost;
};

class console_output : public ::testing::TestWithParam<output_case> {};

// A key is waiting on standard input. With the console gone, nobody sees the question it
// answers: the run is marked interrupted and the key is not read.
[[noreturn]] void write_then_ask_for_a_key(const output_case& c)
{
    int keys[2];
    if (pipe(keys) != 0 || write(keys[1], "x", 1) != 1 || dup2(keys[0], STDIN_FILENO) < 0)
        std::_Exit(3);
    if (c.target == nullptr) {
        close(STDOUT_FILENO);
    } else {
        const int out = open(c.target, O_WRONLY);
        if (out < 0 || dup2(out, STDOUT_FILENO) < 0)
            std::_Exit(3);
    }
    install_interrupt_handlers();
    platform_console_write("\nPress Enter for HELP or any key for exit...", 44);
    const bool interrupted = platform_interrupted();
    const int key = platform_read_key();
    const bool as_expected =
        interrupted == c.lost && key == (c.lost ? key_end_of_input : int{'x'});
    std::_Exit(as_expected ? 0 : 1);
}

TEST_P(console_output, that_cannot_be_written_ends_the_run_as_an_interrupt)
{
    if (GetParam().target != nullptr && access(GetParam().target, W_OK) != 0)
        GTEST_SKIP() << GetParam().target << " is not here";
    EXPECT_EXIT(write_then_ask_for_a_key(GetParam()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    outputs, console_output,
    ::testing::Values(output_case{"written", "/dev/null", false},
                      output_case{"full_disk", "/dev/full", true},
                      output_case{"closed", nullptr, true}),
    [](const auto& entry) { return std::string(entry.param.name); });

// The tool reads a key on a pseudo-terminal, which is hung up (its other end closed) while the
// tool waits in raw mode: the key read ends, the terminal cannot be restored, and the error
// stream says so, once.
TEST(console_terminal, that_cannot_be_restored_is_reported_once_on_the_error_stream)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        GTEST_SKIP() << "no pseudo-terminal here";
    const std::string name = ptsname(master);
    const int watch = open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(watch, 0);
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);

    const pid_t child = fork();
    if (child == 0) {
        // Only the test holds the terminal's other end: closing it hangs the terminal up.
        close(master);
        close(watch);
        close(errors[0]);
        setsid();
        const int terminal = open(name.c_str(), O_RDWR);
        const int out = open("/dev/null", O_WRONLY);
        if (terminal < 0 || out < 0 || dup2(terminal, STDIN_FILENO) < 0 ||
            dup2(out, STDOUT_FILENO) < 0 || dup2(errors[1], STDERR_FILENO) < 0)
            _exit(3);
        install_interrupt_handlers();   // the hang-up's SIGHUP only marks the run interrupted
        const bool ended = platform_read_key() == key_end_of_input;
        const bool again = platform_read_key() == key_end_of_input;
        _exit(ended && again ? 0 : 1);
    }
    close(errors[1]);

    // Hang up once the tool has put the terminal into raw mode to wait for its key.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    termios mode;
    while (std::chrono::steady_clock::now() < deadline &&
           !(tcgetattr(watch, &mode) == 0 && (mode.c_lflag & ICANON) == 0))
        poll(nullptr, 0, 5);
    close(master);

    std::string said;
    char buffer[512];
    ssize_t n;
    while ((n = read(errors[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, static_cast<size_t>(n));
    close(errors[0]);
    close(watch);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const std::string report = "the terminal's settings could not be restored";
    const size_t first = said.find(report);
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find(report, first + 1), std::string::npos) << said;
    EXPECT_NE(said.find("stty sane"), std::string::npos) << said;
}

}  // namespace
