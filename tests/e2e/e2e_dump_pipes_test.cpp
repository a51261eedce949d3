// A dump whose target is a FIFO, on the simulated board and the real clock: the dump goes to
// whatever program reads the FIFO; a run whose reader comes late says that it waits for one,
// and Ctrl-C ends a wait that nobody ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "support/faults_harness.h"
#include "support/memops_board.h"

namespace {

using namespace std::chrono_literals;

// Another program at the far end of the FIFO: after a delay it opens the FIFO for reading
// and keeps every byte until the writer closes it.
class fifo_reader {
public:
    fifo_reader(const std::string& path, std::chrono::milliseconds delay)
        : thread_([this, path, delay] { run(path, delay); })
    {
    }
    ~fifo_reader() { join(); }

    const std::string& join()
    {
        if (thread_.joinable())
            thread_.join();
        return data_;
    }

private:
    void run(const std::string& path, std::chrono::milliseconds delay)
    {
        std::this_thread::sleep_for(delay);
        // Opened without waiting for a writer, so that a tool that never writes cannot hang
        // the test; then read as a program's read waits.
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return;
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        const auto give_up = std::chrono::steady_clock::now() + 30s;
        char buffer[4096];
        while (std::chrono::steady_clock::now() < give_up) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got > 0)
                data_.append(buffer, static_cast<size_t>(got));
            else if (got == 0 && data_.empty())
                std::this_thread::sleep_for(10ms);   // no writer yet
            else
                break;
        }
        close(fd);
    }

    std::string data_;
    std::thread thread_;
};

std::string fresh_fifo(const std::string& name)
{
    const std::string path = temp_path(name);
    unlink(path.c_str());
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
    return path;
}

std::string waiting_line(const std::string& name)
{
    return "\nWaiting for a program to read " + name + " (Ctrl-C stops)";
}

TEST(dump_pipes, a_reader_that_comes_late_is_waited_for_in_sight_and_gets_the_whole_dump)
{
    board_image chip;
    const std::string board = filled_board("dump-fifo", "ATmega8", chip);
    const std::string fifo = fresh_fifo("dump.bin");
    sim_result run;
    std::string dumped;
    {
        fifo_reader reader(fifo, 1500ms);
        run = run_sim({.keys = {"-CFG " + shipped_db(), "-Sbf " + fifo},
                       .options = {"--part", "ATmega8", "--board", board}});
        dumped = reader.join();
    }
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const size_t waited = run.out.find(waiting_line(fifo));
    ASSERT_NE(waited, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(waiting_line(fifo), waited + 1), std::string::npos) << run.out;
    EXPECT_TRUE(dumped == chip.flash) << dumped.size() << " bytes read";
    unlink(fifo.c_str());
}

// No program ever reads the FIFO: the wait is said once, and Ctrl-C ends the run as every
// interrupt does, with the lines released.
TEST(dump_pipes, a_fifo_that_nobody_reads_is_waited_for_until_ctrl_c)
{
    board_image chip;
    const std::string board = filled_board("dump-fifo-unread", "ATmega8", chip);
    const std::string fifo = fresh_fifo("unread.bin");
    const sim_result run = run_sim({.keys = {"-CFG " + shipped_db(), "-Sbf " + fifo},
                                    .options = {"--part", "ATmega8", "--board", board},
                                    .interrupt_when = "Waiting for a program to read",
                                    .interrupt_signal = SIGINT});
    ASSERT_TRUE(run.signalled) << run.out;
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    const std::string end = waiting_line(fifo) + "\nError: Interrupted";
    EXPECT_NE(run.out.find(end), std::string::npos) << run.out;
    EXPECT_TRUE(read_board(board).flash == chip.flash);
    unlink(fifo.c_str());
}

}  // namespace
