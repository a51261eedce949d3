// Standard output that refuses every write (a full disk under a redirection, a closed
// descriptor): no signal says the console has gone, yet the run must not go on blind. It ends
// as an interrupt does, before it reaches the chip.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/run_state.h"

namespace {

struct refused_output {
    const char* name;
    const char* target;   // nullptr: standard output closed
};

class console_refused : public ::testing::TestWithParam<refused_output> {};

TEST_P(console_refused, ends_the_job_as_an_interrupt_before_the_chip_is_touched)
{
    const refused_output& c = GetParam();
    if (c.target != nullptr && access(c.target, W_OK) != 0)
        GTEST_SKIP() << c.target << " is not here";
    const std::string image = temp_path("refused-console.bin");
    const std::string command_file = temp_path("refused-console.cmd");
    const std::string summary = temp_path("refused-console.err");
    write_file(image, random_bytes(600, 7));
    write_file(command_file, "Begin -CFG " KESTREL_SOURCE_DIR "/db/avr.cfg -Erase -Ff " + image +
                                 " -Vf End\n");

    const pid_t child = fork();
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int err = open(summary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || err < 0 || dup2(in, 0) < 0 || dup2(err, 2) < 0)
            _exit(125);
        if (c.target == nullptr) {
            close(1);
        } else {
            const int out = open(c.target, O_WRONLY);
            if (out < 0 || dup2(out, 1) < 0)
                _exit(125);
        }
        execl(KESTREL_SIM_PATH, KESTREL_SIM_PATH, command_file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    // The lines were set up and released again, with no instruction between and nothing the
    // chip would not tolerate.
    const std::string err = read_file(summary);
    EXPECT_NE(err.find("instructions: none; protocol violations: none"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(outputs, console_refused,
                         ::testing::Values(refused_output{"full_disk", "/dev/full"},
                                           refused_output{"closed", nullptr}),
                         [](const auto& entry) { return std::string(entry.param.name); });

}  // namespace
