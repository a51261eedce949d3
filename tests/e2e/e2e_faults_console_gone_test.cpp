// The console goes away in the middle of a job: the tool's output runs into a pipe whose
// reader has ended (`kestrel job.cmd | head`, a closed remote session). The run must still end
// as a stop does: the adapter released, the earlier dump kept and no part of the new one left.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "e2e_faults_stop.h"

namespace faults {
namespace {

TEST(fault_matrix, a_console_that_goes_away_mid_dump_still_releases_and_keeps_the_users_files)
{
    const case_directory where = make_case_directory("console-gone");
    const auto before = snapshot(where.user);
    const std::string command_file = where.root + "/job.cmd", trace = where.root + "/lines.vcd";
    write_file_mode(command_file, expand("Begin\n-CFG $DB -Sbf $U/old.bin -Erase -Ff $U/image.bin\nEnd\n", where),
                    0644);

    int console[2];
    ASSERT_EQ(pipe(console), 0);
    const pid_t child = fork();
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int err = open((where.root + "/summary.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || err < 0 || dup2(in, 0) < 0 || dup2(console[1], 1) < 0 || dup2(err, 2) < 0)
            _exit(125);
        close(console[0]);
        execl(KESTREL_SIM_PATH, KESTREL_SIM_PATH, "--realtime", "--trace", trace.c_str(), command_file.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(console[1]);
    // Read until the dump is under way, then go away as head(1) does.
    std::string seen;
    char buffer[512];
    while (seen.find("    1024 bytes") == std::string::npos) {
        const ssize_t n = read(console[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        seen.append(buffer, static_cast<size_t>(n));
    }
    close(console[0]);
    int status = 0;
    waitpid(child, &status, 0);

    ASSERT_TRUE(contains(seen, "Save flash in")) << seen;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1)
        << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                : "status " + std::to_string(WEXITSTATUS(status)));
    sim_outcome run;
    run.trace = file_text(trace);
    run.err = file_text(where.root + "/summary.err");
    EXPECT_EQ(release_fault(run), "");
    EXPECT_FALSE(chip_written(run.err)) << run.err;
    EXPECT_EQ(changes(before, snapshot(where.user)), "");
    remove_tree(where.root);
}

}  // namespace
}  // namespace faults
