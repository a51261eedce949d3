// The tool on a terminal: its last line (here "Not EEPROM verify") has no line end of its own,
// so one is added for the shell's prompt; output to a pipe stays exactly as written.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/run_tool.h"

namespace {

std::string run_on_terminal(const char* command_file)
{
    int terminal = -1;
    pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        if (chdir(KESTREL_SOURCE_DIR) != 0)
            _exit(126);
        execl(KESTREL_SIM_PATH, KESTREL_SIM_PATH, command_file, static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string output;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n > 0)
            output.append(buffer, static_cast<size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;   // EIO once the child has closed the terminal
    }
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    return output;
}

TEST(terminal, the_last_line_gets_a_line_end_before_the_prompt)
{
    std::string output = run_on_terminal("examples/identify.cmd");
    // The terminal turns each line end into CR LF; the simulator's summary follows on a line
    // of its own, with no empty line between.
    EXPECT_NE(output.find("\r\nNot EEPROM verify\r\nkestrel-sim: "), std::string::npos) << output;
}

TEST(terminal, output_to_a_pipe_ends_as_the_tool_wrote_it)
{
    tool_result r = run_tool(KESTREL_SIM_PATH, {"examples/identify.cmd"}, "", KESTREL_SOURCE_DIR);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(r.out.size() - 18), "\nNot EEPROM verify");
}

}  // namespace
