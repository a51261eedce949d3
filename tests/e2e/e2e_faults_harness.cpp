#include "e2e_faults_harness.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
                             bool unprivileged)
{
    const int in = open("/dev/null", O_RDONLY);
    const int out = open((directory + "/console.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((directory + "/summary.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
        _exit(125);
    if (chdir(directory.c_str()) != 0 || (unprivileged && !drop_privileges()))
        _exit(125);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// Waits for the child; sends the signal once the console file shows the text.
int wait_for(pid_t child, const sim_job& job, const std::string& console, rusage& usage, bool& signalled)
{
    using namespace std::chrono;
    const auto give_up = steady_clock::now() + seconds(120);
    int status = 0;
    for (;;) {
        const int flags = job.interrupt_when.empty() || signalled ? 0 : WNOHANG;
        const pid_t done = wait4(child, &status, flags, &usage);
        if (done == child)
            return status;
        if (done < 0)
            return -1;
        if (file_text(console).find(job.interrupt_when) != std::string::npos || steady_clock::now() > give_up) {
            kill(child, job.interrupt_signal);
            signalled = true;
        } else {
            std::this_thread::sleep_for(milliseconds(5));
        }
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
    std::vector<std::string> arguments = {KESTREL_SIM_PATH, "--trace", trace};
    arguments.insert(arguments.end(), job.options.begin(), job.options.end());
    arguments.push_back(command_file);

    sim_outcome outcome;
    const pid_t child = fork();
    if (child == 0)
        exec_child(arguments, directory, job.unprivileged);
    rusage usage{};
    const int status = wait_for(child, job, directory + "/console.out", usage, outcome.signalled);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.peak_rss_kib = usage.ru_maxrss;
    outcome.out = file_text(directory + "/console.out");
    outcome.err = file_text(directory + "/summary.err");
    outcome.trace = file_text(trace);
    return outcome;
}

std::string release_fault(const sim_outcome& run)
{
    if (contains(run.err, "port access after release"))
        return "the port was written after the release: " + run.err;
    // The lines by name ("$var wire 1 r RESET $end"); changes are taken in the order the
    // trace lists them, which holds even where two share a time stamp.
    std::map<std::string, char> id_of;
    std::map<char, int> level;
    std::map<char, uint64_t> changed;   // the place of each line's last change
    uint64_t sequence = 0;
    bool driven = false;
    std::istringstream lines(run.trace);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string var, wire, width, id, name;
        if (words >> var >> wire >> width >> id >> name && var == "$var" && id.size() == 1) {
            id_of[name] = id[0];
        } else if (line.size() == 2 && (line[0] == '0' || line[0] == '1')) {
            const int value = line[0] - '0';
            auto it = level.find(line[1]);
            if (it != level.end() && it->second == value)
                continue;
            level[line[1]] = value;
            changed[line[1]] = ++sequence;
            driven = driven || (line[1] == id_of["D7"] && value == 0);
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
