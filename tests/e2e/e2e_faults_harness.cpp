#include "e2e_faults_harness.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace faults {

namespace {

// The child's status when the system does not let it be traced.
constexpr int exit_cannot_trace = 124;

// The user a root test run gives its rights up to.
constexpr uid_t nobody = 65534;

// Gives up root's right to read and write any file; nothing to give up for another user.
bool drop_privileges()
{
    if (geteuid() != 0)
        return true;
    return setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0;
}

[[noreturn]] void exec_child(const std::vector<std::string>& arguments, const std::string& directory,
                             const sim_job& job)
{
    const int in = open("/dev/null", O_RDONLY);
    const int out = open((directory + "/console.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((directory + "/summary.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
        _exit(125);
    if (chdir(directory.c_str()) != 0 || (job.unprivileged && !drop_privileges()))
        _exit(125);
    if (job.measure_peak) {
        // The leak check at exit attaches to the process itself, which a traced process
        // cannot allow.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(exit_cannot_trace);
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// The trace of a whole dump runs to a hundred megabytes: it comes through a FIFO, and only its
// head (the line names) and its tail (the release) are kept.
constexpr size_t trace_head_bytes = 4096;
constexpr size_t trace_tail_bytes = 1 << 18;
const std::string trace_cut = "$comment cut $end";

struct trace_keeper {
    std::string head;
    std::string tail;
    bool cut = false;

    void take(const char* data, size_t n)
    {
        if (head.size() < trace_head_bytes) {
            const size_t k = std::min(n, trace_head_bytes - head.size());
            head.append(data, k);
            data += k;
            n -= k;
        }
        tail.append(data, n);
        if (tail.size() > 2 * trace_tail_bytes) {
            tail.erase(0, tail.size() - trace_tail_bytes);
            cut = true;
        }
    }

    // Reads what the FIFO holds now; false once the writer has closed it.
    bool drain(int fd)
    {
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0)
                take(buffer, static_cast<size_t>(n));
            else
                return n < 0 && errno == EAGAIN;
        }
    }

    // The whole trace, or its head and the tail from its first whole line, with the cut marked.
    std::string text() const
    {
        if (!cut)
            return head + tail;
        return head.substr(0, head.rfind('\n') + 1) + trace_cut + tail.substr(tail.find('\n'));
    }
};

// Waits for the child while reading its trace; sends the signal once the console file shows
// the text.
int wait_for(pid_t child, const sim_job& job, const std::string& console, int trace_fd, trace_keeper& trace,
             bool& signalled)
{
    using namespace std::chrono;
    const auto give_up = steady_clock::now() + seconds(120);
    int status = 0;
    for (;;) {
        trace.drain(trace_fd);
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            while (trace.drain(trace_fd))
                std::this_thread::sleep_for(milliseconds(1));
            return status;
        }
        if (done < 0)
            return -1;
        const bool due = !job.interrupt_when.empty() && !signalled &&
                         file_text(console).find(job.interrupt_when) != std::string::npos;
        if (due || steady_clock::now() > give_up) {
            kill(child, due ? job.interrupt_signal : SIGKILL);
            signalled = signalled || due;
        }
        pollfd wake = {trace_fd, POLLIN, 0};
        poll(&wake, 1, 5);
    }
}

// The peak resident memory of the process's own image, in KiB, from /proc; -1 when unknown.
long high_water_kib(pid_t pid)
{
    std::istringstream status(file_text("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Waits for a traced child, reading its peak memory when it stops on its way out. The
// rusage of wait4 would not do: its peak includes the copy of this test process that the
// child was before it ran the tool.
int wait_measuring(pid_t child, long& peak_kib)
{
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status))   // stopped at its exec
        return status;
    ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
    ptrace(PTRACE_CONT, child, nullptr, nullptr);
    for (;;) {
        if (waitpid(child, &status, 0) != child)
            return -1;
        if (!WIFSTOPPED(status))
            return status;
        int pass_on = 0;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8)))
            peak_kib = high_water_kib(child);
        else if (WSTOPSIG(status) != SIGTRAP)
            pass_on = WSTOPSIG(status);
        ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<long>(pass_on)));
    }
}

uint64_t last_change(const std::map<char, uint64_t>& changes, char id)
{
    auto it = changes.find(id);
    return it == changes.end() ? 0 : it->second;
}

}  // namespace

std::string shipped_db()
{
    return std::string(KESTREL_SOURCE_DIR) + "/db/avr.cfg";
}

std::string open_directory(const std::string& tag)
{
    std::string pattern = "/tmp/kestrel-faults-" + tag + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        return "";
    chmod(pattern.c_str(), 0777);
    return pattern;
}

void remove_tree(const std::string& path)
{
    std::error_code ignored;
    // A directory closed to writing keeps its entries: open it up first.
    for (const auto& entry : fs::recursive_directory_iterator(path, ignored))
        if (entry.is_directory(ignored))
            chmod(entry.path().c_str(), 0777);
    fs::remove_all(path, ignored);
}

void write_file_mode(const std::string& path, const std::string& contents, unsigned mode)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(contents.data(),
                                                                 static_cast<std::streamsize>(contents.size()));
    chmod(path.c_str(), mode);
}

std::string file_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::map<std::string, std::string> snapshot(const std::string& root)
{
    std::map<std::string, std::string> picture;
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(root, ignored)) {
        const std::string name = fs::relative(entry.path(), root).string();
        struct stat status;
        lstat(entry.path().c_str(), &status);
        char mode[16];
        std::snprintf(mode, sizeof mode, "%04o ", static_cast<unsigned>(status.st_mode & 07777));
        picture[name] = mode + (S_ISDIR(status.st_mode) ? std::string("<dir>") : file_text(entry.path()));
    }
    return picture;
}

std::string changes(const std::map<std::string, std::string>& before,
                    const std::map<std::string, std::string>& after)
{
    std::string text;
    auto note = [&](const std::string& name, const char* what) {
        text += (text.empty() ? "" : "\n") + name + " " + what;
    };
    for (const auto& [name, contents] : before) {
        auto it = after.find(name);
        if (it == after.end())
            note(name, "removed");
        else if (it->second != contents)
            note(name, "changed");
    }
    for (const auto& entry : after)
        if (before.count(entry.first) == 0)
            note(entry.first, "added");
    return text;
}

std::string pattern(size_t length, unsigned seed)
{
    std::string bytes;
    for (size_t i = 0; i < length; ++i)
        bytes += static_cast<char>((i * 29 + seed * 71 + (i >> 9)) % 255);
    return bytes;
}

sim_outcome run_sim(const sim_job& job, const std::string& directory)
{
    std::string command_file = job.command_file;
    if (command_file.empty()) {
        command_file = directory + "/job.cmd";
        write_file_mode(command_file, "Begin\n" + job.block + "\nEnd\n", 0644);
    }
    const std::string trace = directory + "/lines.vcd";
    mkfifo(trace.c_str(), 0666);
    chmod(trace.c_str(), 0666);
    // Opened before the child starts, without waiting for a writer, so the simulator's fopen
    // finds a reader; a run that never opens its trace leaves it empty.
    const int trace_fd = open(trace.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    std::vector<std::string> arguments = {KESTREL_SIM_PATH};
    if (job.trace)
        arguments.insert(arguments.end(), {"--trace", trace});
    arguments.insert(arguments.end(), job.options.begin(), job.options.end());
    arguments.push_back(command_file);

    sim_outcome outcome;
    const pid_t child = fork();
    if (child == 0)
        exec_child(arguments, directory, job);
    trace_keeper kept;
    const int status = job.measure_peak ? wait_measuring(child, outcome.peak_rss_kib)
                                        : wait_for(child, job, directory + "/console.out", trace_fd, kept,
                                                   outcome.signalled);
    close(trace_fd);
    unlink(trace.c_str());
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.out = file_text(directory + "/console.out");
    outcome.err = file_text(directory + "/summary.err");
    outcome.trace = kept.text();
    return outcome;
}

std::string release_fault(const sim_outcome& run)
{
    if (contains(run.err, "port access after release"))
        return "the port was written after the release: " + run.err;
    // The lines by name ("$var wire 1 r RESET $end"); changes are taken in the order the
    // trace lists them, which holds even where two share a time stamp. Where the middle of a
    // long trace was cut out, the levels before the cut are unknown: the trace lists only
    // changes, so any line after it is one.
    std::map<std::string, char> id_of;
    std::map<char, int> level;
    std::map<char, uint64_t> changed;   // the place of each line's last change
    uint64_t sequence = 0;
    bool driven = false, after_cut = false;
    std::istringstream lines(run.trace);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string var, wire, width, id, name;
        if (words >> var >> wire >> width >> id >> name && var == "$var" && id.size() == 1) {
            id_of[name] = id[0];
        } else if (line == trace_cut) {
            level.clear();
            // D7 changes after the cut: each rise came from a low, the lines were driven.
            after_cut = true;
        } else if (line.size() == 2 && (line[0] == '0' || line[0] == '1')) {
            const int value = line[0] - '0';
            auto it = level.find(line[1]);
            if (it != level.end() && it->second == value)
                continue;
            level[line[1]] = value;
            changed[line[1]] = ++sequence;
            driven = driven || (line[1] == id_of["D7"] && (value == 0 || after_cut));
        }
    }
    for (const char* name : {"RESET", "SCK", "MOSI", "MISO", "D3", "D7"})
        if (id_of.count(name) == 0)
            return std::string("the trace has no line ") + name;
    if (!driven)
        return "the lines were never driven";
    for (const char* name : {"D3", "RESET", "D7"})
        if (level[id_of[name]] != 1)
            return std::string(name) + " ends low";
    const uint64_t d3 = last_change(changed, id_of["D3"]), reset = last_change(changed, id_of["RESET"]),
                   d7 = last_change(changed, id_of["D7"]);
    if (!(d3 < reset && reset < d7))
        return "not released as D3, RESET, D7: their last changes come " + std::to_string(d3) + ", " +
               std::to_string(reset) + ", " + std::to_string(d7) + " in the trace";
    for (const char* name : {"SCK", "MOSI", "MISO"})
        if (last_change(changed, id_of[name]) > d7)
            return std::string(name) + " moved after the release";
    return "";
}

std::string instructions_of(const std::string& summary)
{
    const size_t from = summary.find("instructions: ");
    if (from == std::string::npos)
        return "";
    const size_t start = from + 14;
    return summary.substr(start, summary.find(';', start) - start);
}

bool chip_written(const std::string& summary)
{
    const std::string done = instructions_of(summary);
    for (const char* kind : {"erase", "flash load", "page write", "EEPROM write", "lock/fuse write"})
        if (contains(done, kind))
            return true;
    return false;
}

bool memory_read(const std::string& summary)
{
    const std::string done = instructions_of(summary);
    return contains(done, "flash read") || contains(done, "EEPROM read");
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace faults
