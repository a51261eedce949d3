// The help in the real tool: keys typed on a pseudo-terminal as a terminal sends them, and
// standard input from a pipe under several locales. Each run ends in the fatal stop of a
// missing command file, whose offer leads into the help.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "expected_text.h"
#include "support/run_state.h"

extern char** environ;

namespace {

const std::string offer = "Press Enter for HELP or any key for exit...";
const std::string clear_screen = "\x1b[H\x1b[2J";
const std::string continue_prompt = "Press any key for continue...\r\n";

// The environment of the test with the locale replaced: the sanitizer settings stay.
std::vector<std::string> environment_with(const std::vector<std::string>& locale)
{
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string e = *entry;
        if (e.rfind("LC_", 0) != 0 && e.rfind("LANG", 0) != 0 && e.rfind("LOCPATH=", 0) != 0)
            env.push_back(e);
    }
    env.insert(env.end(), locale.begin(), locale.end());
    return env;
}

// Starts the tool without arguments; in the child, stdin_fd and stdout_fd become its standard
// streams (on a terminal the controlling terminal is opened by name after setsid).
pid_t start_tool(const std::vector<std::string>& env, const char* tty_name, int stdin_fd, int stdout_fd)
{
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (tty_name != nullptr) {
            setsid();
            stdin_fd = stdout_fd = open(tty_name, O_RDWR);
        }
        dup2(stdin_fd, STDIN_FILENO);
        dup2(stdout_fd, STDOUT_FILENO);
        dup2(stdout_fd, STDERR_FILENO);
        char* argv[] = {const_cast<char*>(KESTREL_PATH), nullptr};
        execve(KESTREL_PATH, argv, envp.data());
        _exit(127);
    }
    return pid;
}

int exit_code(int wait_status)
{
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

// The tool on a pseudo-terminal. The test keeps the terminal's own end open too: it shows the
// terminal's mode (raw while the tool waits for a key) and the input nobody has read.
struct terminal_run {
    int master = -1;
    int terminal = -1;
    pid_t pid = -1;
    std::string output;

    explicit terminal_run(const std::vector<std::string>& locale)
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return;
        std::string name = ptsname(master);
        terminal = open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        winsize size = {25, 80, 0, 0};
        ioctl(terminal, TIOCSWINSZ, &size);
        pid = start_tool(environment_with(locale), name.c_str(), -1, -1);
    }

    ~terminal_run()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(terminal);
        close(master);
    }

    void read_output(int timeout_ms)
    {
        pollfd in = {master, POLLIN, 0};
        if (poll(&in, 1, timeout_ms) <= 0)
            return;
        char buffer[4096];
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0)
            output.append(buffer, static_cast<size_t>(n));
    }

    bool waiting_for_a_key()
    {
        termios mode;
        return tcgetattr(terminal, &mode) == 0 && (mode.c_lflag & ICANON) == 0;
    }

    // Waits until the output from position from ends with tail and the tool waits for a key.
    bool wait_for_key_read_after(size_t from, const std::string& tail)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            read_output(10);
            bool shown = output.size() >= from + tail.size() &&
                         output.compare(output.size() - tail.size(), tail.size(), tail) == 0;
            if (shown && waiting_for_a_key())
                return true;
        }
        return false;
    }

    void type(const std::string& keys) { ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

    // Waits for the tool to end and gives its exit status.
    int wait_exit()
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            read_output(10);
            int status;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                read_output(10);
                return exit_code(status);
            }
        }
        return -1;
    }

    int unread_input_bytes()
    {
        int count = -1;
        ioctl(terminal, FIONREAD, &count);
        return count;
    }
};

// The terminal turns each line end into CR LF.
std::string on_terminal(const std::string& text)
{
    std::string result;
    for (char c : text) {
        if (c == '\n')
            result += '\r';
        result += c;
    }
    return result;
}

// A lone Esc leaves, any escape sequence is one key that redraws the menu, Ctrl-C is a key
// and not a signal, page 6 waits at its stops, and the terminal is left as it was found with
// nothing of the typed keys left over for the shell.
TEST(help_terminal, keys_as_a_terminal_sends_them)
{
    terminal_run run({"LC_ALL=C.UTF-8", "TERM=xterm"});
    if (run.terminal < 0)
        GTEST_SKIP() << "no pseudo-terminal here";
    ASSERT_GT(run.pid, 0);
    termios before;
    ASSERT_EQ(tcgetattr(run.terminal, &before), 0);
    const std::string menu = on_terminal(printed(expected_menu));

    ASSERT_TRUE(run.wait_for_key_read_after(0, offer)) << run.output;
    size_t from = run.output.size();
    run.type("\r");
    ASSERT_TRUE(run.wait_for_key_read_after(from, menu)) << run.output.substr(from);
    EXPECT_EQ(run.output.substr(from), menu);

    // Cursor up, F1 and F5 of xterm, F1 of the Linux console, Ctrl-Right, Alt-x, Ctrl-C.
    const char* const other_keys[] = {"\x1b[A", "\x1bOP", "\x1b[15~", "\x1b[[A", "\x1b[1;5C", "\x1bx", "\x03"};
    for (const char* key : other_keys) {
        SCOPED_TRACE(testing::PrintToString(std::string(key)));
        from = run.output.size();
        run.type(key);
        ASSERT_TRUE(run.wait_for_key_read_after(from, menu)) << run.output.substr(from);
        EXPECT_EQ(run.output.substr(from), clear_screen + menu);
    }

    // Page 6: Esc at the first stop, a cursor key at the second, then the menu.
    from = run.output.size();
    run.type("6");
    ASSERT_TRUE(run.wait_for_key_read_after(from, continue_prompt));
    EXPECT_EQ(run.output.substr(from), clear_screen + on_terminal(printed(first_lines(expected_page_6, 9))));
    from = run.output.size();
    run.type("\x1b");
    ASSERT_TRUE(run.wait_for_key_read_after(from, continue_prompt));
    from = run.output.size();
    run.type("\x1b[B");
    ASSERT_TRUE(run.wait_for_key_read_after(from, menu));

    run.type("\x1b");
    EXPECT_EQ(run.wait_exit(), 1);
    EXPECT_EQ(run.unread_input_bytes(), 0);
    termios after;
    ASSERT_EQ(tcgetattr(run.terminal, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
}

// A cursor key at the offer is not Enter: the run ends at once, and none of the sequence's
// bytes is left for the shell to read as typed text.
TEST(help_terminal, cursor_key_at_the_offer_ends_the_run_without_leftovers)
{
    terminal_run run({"LC_ALL=C.UTF-8", "TERM=xterm"});
    if (run.terminal < 0)
        GTEST_SKIP() << "no pseudo-terminal here";
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(run.wait_for_key_read_after(0, offer)) << run.output;
    size_t from = run.output.size();
    run.type("\x1b[A");
    EXPECT_EQ(run.wait_exit(), 1);
    EXPECT_EQ(run.output.find("Командная", from), std::string::npos);
    EXPECT_EQ(run.unread_input_bytes(), 0);
}

// The tool with keys from a pipe: Enter opens the help, the end of the input leaves it.
std::string output_with_piped_enter(const std::vector<std::string>& locale, int* status)
{
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        return "";
    pid_t pid = start_tool(environment_with(locale), nullptr, in[0], out[1]);
    close(in[0]);
    close(out[1]);
    if (write(in[1], "\r", 1) != 1)
        ADD_FAILURE() << "cannot write the key";
    close(in[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    *status = exit_code(wait_status);
    return output;
}

// The locale decides the bytes: UTF-8 as stored, and the ASCII of the unconfigured "C"
// locale too, where converting would leave only question marks.
TEST(help_terminal, piped_keys_and_the_locales_character_set)
{
    const char* const locales[] = {"LC_ALL=C.UTF-8", "LC_ALL=C", "LANG=C.UTF-8"};
    for (const char* locale : locales) {
        SCOPED_TRACE(locale);
        int status = -1;
        std::string output = output_with_piped_enter({locale}, &status);
        EXPECT_EQ(status, 1);
        std::string expected = offer + printed(expected_menu);
        ASSERT_GE(output.size(), expected.size()) << output;
        EXPECT_EQ(output.substr(output.size() - expected.size()), expected);
    }
}

// A Russian locale in code page 866, built for this test with localedef: the menu comes out in
// CP866.
TEST(help_terminal, cp866_locale_gets_cp866_bytes)
{
    std::string locales = temp_path("locales");
    mkdir(locales.c_str(), 0700);
    std::string build = "localedef -i ru_RU -f IBM866 " + locales + "/ru_RU.CP866 >/dev/null 2>&1";
    if (std::system(build.c_str()) != 0)
        GTEST_SKIP() << "localedef cannot build ru_RU.CP866 here";
    int status = -1;
    std::string output = output_with_piped_enter({"LOCPATH=" + locales, "LC_ALL=ru_RU.CP866"}, &status);
    EXPECT_EQ(status, 1);
    std::string expected = offer + cp866_of(printed(expected_menu));
    ASSERT_GE(output.size(), expected.size()) << output;
    EXPECT_EQ(output.substr(output.size() - expected.size()), expected);
}

}  // namespace
