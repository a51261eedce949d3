// What the command line shows, exactly: on a pipe one line per operation when it ends and the
// last line, results alone on standard output; on a terminal each progress line redrawn in
// place; -q and -v; a stop that waits for nobody; the command line chosen by its first word,
// the simulator's board options among the tool's, and the database it takes without -C.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/image_files.h"
#include "support/memops_board.h"
#include "support/run_program.h"
#include "support/run_state.h"
#include "support/scratch_folder.h"
#include "support/sim_runner.h"
#include "support/text.h"

namespace {

namespace fs = std::filesystem;

std::string job_folder(const std::string& name)
{
    const std::string folder = temp_path(name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(fixture_path("atmega328p.hex"), folder + "/fw.hex");
    return folder;
}

sim_result cli(const std::vector<std::string>& words, const std::string& board, const std::string& folder,
               bool on_terminal = false)
{
    std::vector<std::string> options = {"--board", board, "-C", shipped_db()};
    options.insert(options.end(), words.begin(), words.end());
    return run_sim({.options = options, .directory = folder, .on_terminal = on_terminal});
}

// Standard error without the simulator's summary, which ends it.
std::string tool_errors(const sim_result& r)
{
    const size_t summary = r.err.rfind("kestrel-sim: ATmega");
    return summary == std::string::npos ? r.err : r.err.substr(0, summary);
}

const std::vector<std::string> job = {"-U", "flash:w:fw.hex", "-U", "lfuse:r:-:h"};

TEST(command_line_output, on_a_pipe_is_a_line_per_operation_and_the_last_line)
{
    const std::string folder = job_folder("cli-pipe");
    const sim_result r = cli(job, new_board("cli-pipe", "ATmega328P"), folder);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "0x62\n");
    EXPECT_EQ(tool_errors(r), "Writing flash  336 bytes  0.1 s\n"
                              "Verifying flash  336 bytes  0.0 s\n"
                              "Reading lfuse  1 byte  0.0 s\n"
                              "ATmega328P: flash 336 bytes written and verified, lfuse 0x62 read to standard output "
                              "(0.2 s)\n");
}

TEST(command_line_output, on_a_terminal_redraws_each_line_in_place)
{
    const std::string folder = job_folder("cli-terminal");
    const sim_result r = cli(job, new_board("cli-terminal", "ATmega328P"), folder, true);
    EXPECT_EQ(r.status, 0);
    // The terminal turns each line end into CR LF; no banner, screen clear or bell.
    EXPECT_EQ(r.out.substr(0, r.out.find("kestrel-sim: ATmega")),
              "\rWriting flash  0 of 336 bytes  0%\rWriting flash  336 of 336 bytes  100%  0.1 s\r\n"
              "\rVerifying flash  0 of 336 bytes  0%\rVerifying flash  336 of 336 bytes  100%  0.0 s\r\n"
              "\rReading lfuse  0 of 1 byte  0%\rReading lfuse  1 of 1 byte  100%  0.0 s\r\n"
              "0x62\r\n"
              "ATmega328P: flash 336 bytes written and verified, lfuse 0x62 read to standard output (0.2 s)\r\n");

    // A longer operation shows its count, its share and the time left as it goes, every 100 ms
    // (of the simulated clock), and its last drawing covers what a longer one left.
    const sim_result read = cli({"-U", "flash:r:dump.bin"}, new_board("cli-terminal", "ATmega328P"), folder, true);
    EXPECT_EQ(read.status, 0);
    EXPECT_TRUE(contains(read.out, "\rReading flash  7808 of 32768 bytes  23%  4 s left\r")) << read.out;
    EXPECT_TRUE(contains(read.out, "\rReading flash  32768 of 32768 bytes  100%  4.2 s  \r\n")) << read.out;
}

TEST(command_line_output, q_keeps_errors_and_the_last_line_and_v_adds_the_wire)
{
    const std::string folder = job_folder("cli-quiet");
    const std::string board = new_board("cli-quiet", "ATmega328P");
    sim_result r = cli({"-q", "-U", "flash:w:fw.hex", "-U", "lfuse:w:0x62:m"}, board, folder);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(tool_errors(r), "ATmega328P: flash 336 bytes written and verified, lfuse 0x62 written and verified "
                              "(0.2 s)\n");
    r = cli({"-qq", "-U", "lfuse:r:-:h"}, board, folder);
    EXPECT_EQ(r.out, "0x62\n");
    EXPECT_EQ(tool_errors(r), "");
    // -qq still says that a verification failed, in its last line: status 2 alone would leave
    // a Makefile's log without a word of why.
    r = cli({"-qq", "-U", "lfuse:v:0x63:m"}, board, folder);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(tool_errors(r), "ATmega328P: lfuse verification failed: 1 of 1 byte differs (0.0 s)\n");
    r = cli({"-q", "-U", "flash:w:missing.hex"}, board, folder);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(tool_errors(r), "kestrel-sim: error: cannot open missing.hex: No such file or directory\n");

    r = cli({"-v", "-U", "lfuse:r:-:h"}, board, folder);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(tool_errors(r), "kestrel-sim: chip database " + shipped_db() + "\n"
                              "kestrel-sim: port LPT1, base 0x378\n"
                              "kestrel-sim: fast wire: target clock 1000 kHz, port access 1000 ns, 2 accesses per "
                              "SCK level\n"
                              "kestrel-sim: ATmega328P, signature 1e 95 0f, flash 32768 bytes (pages of 128), "
                              "EEPROM 1024 bytes\n"
                              "Reading lfuse  1 byte  0.0 s\n"
                              "kestrel-sim: instructions: 1 programming enable, 3 signature read, 1 lock/fuse read\n"
                              "ATmega328P: lfuse 0x62 read to standard output (0.0 s)\n");
}

TEST(command_line_output, a_stop_says_where_it_stood_and_waits_for_nobody)
{
    const std::string folder = job_folder("cli-stop");
    // A byte that never reads back: the byte, the progress where it stopped, the error and
    // the last line, then status 1 at once, on a terminal too.
    const std::string board = new_board("cli-stop", "AT90S8515");
    const sim_result r = run_sim({.options = {"--board", board, "--stuck-flash", "0x10", "-C", shipped_db(), "-U",
                                              "flash:w:fw.hex"},
                                  .directory = folder,
                                  .on_terminal = true});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, "\r\nkestrel-sim: flash byte 0x0010 did not read back as written: 0x0c written, "
                                "0xff read\r\n\rWriting flash  16 of 336 bytes  4%  stopped after 0.4 s\r\n"
                                "kestrel-sim: error: Write flash abort!\r\n"
                                "AT90S8515: flash write stopped after 16 of 336 bytes (0.5 s)\r\n"))
        << r.out;
    EXPECT_FALSE(contains(r.out, "Press Enter")) << r.out;
    EXPECT_FALSE(contains(r.out, "\a")) << r.out;

    // No chip: the error alone, nothing having begun.
    const sim_result none = run_sim({.options = {"--no-chip", "-C", shipped_db(), "-U", "flash:r:x.bin"},
                                     .directory = folder,
                                     .on_terminal = true});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out.substr(0, none.out.find("kestrel-sim: ATmega103")), "kestrel-sim: error: Chip not found!\r\n");
}

TEST(command_line_output, an_interrupt_ends_the_run_with_the_operation_it_stopped)
{
    const std::string folder = job_folder("cli-interrupt");
    const sim_result r = run_sim({.options = {"--realtime", "--part", "ATmega328P", "-C", shipped_db(), "-U",
                                              "flash:r:dump.bin"},
                                  .directory = folder,
                                  .interrupt_when = "Reading flash  1",
                                  .interrupt_signal = SIGINT,
                                  .on_terminal = true});
    EXPECT_TRUE(r.signalled);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, "kestrel-sim: error: interrupted\r\nATmega328P: flash read stopped after ")) << r.out;
    EXPECT_FALSE(fs::exists(folder + "/dump.bin"));
}

TEST(command_line_output, the_first_word_chooses_the_form_and_board_options_go_anywhere)
{
    const std::string folder = job_folder("cli-forms");
    const std::string board = new_board("cli-forms", "ATmega328P");
    // The board options before, among and after the tool's, the tool's long options through.
    sim_result r = run_sim({.options = {"-C", shipped_db(), "--board", board, "-v", "--target-clock", "16000", "-U",
                                        "lfuse:r:-:h", "--fast-writes", "--target-clock=8000"},
                            .directory = folder});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "kestrel-sim: fast wire: target clock 8000 kHz,")) << r.err;
    r = run_sim({.options = {"--board", board, "-v", "--classic-timing", "-C", shipped_db(), "-U", "lfuse:r:-:h"},
                 .directory = folder});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(contains(r.err, "fast wire")) << r.err;
    EXPECT_EQ(r.out, "0x62\n");

    // An option first is the command line's, whatever follows; a word alone there is refused.
    r = run_sim({.options = {"-v", "examples/identify.cmd"}, .directory = KESTREL_SOURCE_DIR});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("kestrel-sim: \"examples/identify.cmd\" stands alone; a file goes with -U, as -U "
                          "flash:w:examples/identify.cmd\n",
                          0),
              0u)
        << r.err;
    // The command file as before.
    r = run_sim({.options = {"--board", board}, .command_file = "examples/identify.cmd",
                 .directory = KESTREL_SOURCE_DIR});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out, "*** ISP device for Atmel AVR v3.0 ***")) << r.out;

    // The help of the simulator shows both forms and the command line's options.
    r = run_sim({.options = {"--help"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out, "\n       kestrel-sim [board options] [options] -U memory:op:file[:format] ...\n"));
    EXPECT_TRUE(contains(r.out, "\n  -p PART             the chip expected"));
}

// A port number too large for the port's byte is no port, not the one it would wrap round to:
// 257 is not LPT1, where the board is.
TEST(command_line_output, a_port_number_past_a_byte_names_no_port)
{
    const std::string folder = job_folder("cli-port-number");
    const std::string board = new_board("cli-port-number", "ATmega328P");
    for (const char* number : {"257", "65537", "99999999999999999999"}) {
        SCOPED_TRACE(number);
        const sim_result r = cli({"-P", number, "-U", "lfuse:r:-:h"}, board, folder);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(tool_errors(r), "kestrel-sim: error: There is no parallel port LPT" + std::string(number) +
                                      ": give -P the number of a port this computer has (1 is /dev/parport0), or "
                                      "its device path\n");
        EXPECT_TRUE(contains(r.summary, " 0 port accesses")) << r.summary;
    }
    const sim_result leading_zeros = cli({"-P", "0001", "-U", "lfuse:r:-:h"}, board, folder);
    EXPECT_EQ(leading_zeros.status, 0) << leading_zeros.err;
    EXPECT_EQ(leading_zeros.out, "0x62\n");
}

#ifdef KESTREL_PATH
// The real tool: -P takes a device path, and a path that is no port stops the run before any
// port is touched, with the error of the command line.
TEST(command_line_output, of_kestrel_a_device_path_that_is_no_port_stops_at_once)
{
    const program_result missing =
        run_program(KESTREL_PATH, {"-C", shipped_db(), "-P", "/nonexistent/parport9", "-U", "lfuse:r:-:h"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output.rfind("kestrel: error: Cannot open /nonexistent/parport9: no such device node;", 0), 0u)
        << missing.output;
    const program_result folder = run_program(KESTREL_PATH, {"-C", shipped_db(), "-P", "/tmp", "-U", "lfuse:r:-:h"});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.output, "kestrel: error: /tmp is no parallel port: give -P the port's ppdev device, as "
                             "/dev/parport0, or its number\n");
}
#endif

// Standard output that takes nothing (a full disk) stops a read with the command line's words.
TEST(command_line_output, standard_output_that_cannot_be_written_stops_the_read)
{
    const program_result r = run_program("/bin/sh", {"-c", "\"$0\" --part ATmega328P -C \"$1\" -U lfuse:r:-:h >/dev/full",
                                                     KESTREL_SIM_PATH, shipped_db()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.output, "kestrel-sim: error: cannot write standard output: No space left on device\n"))
        << r.output;
}

// -c takes the cable as the command file's -Adapter does: a built-in one by its name, or the
// search for the one the chip answers through.
TEST(command_line_output, c_names_the_cable_or_searches_for_it)
{
    const std::string folder = job_folder("cli-cable");
    const std::vector<std::string> board = {"--part", "ATmega328P", "--adapter", "stk200", "-C", shipped_db()};
    std::vector<std::string> words = board;
    words.insert(words.end(), {"-c", "stk200", "-U", "lfuse:r:-:h"});
    sim_result r = run_sim({.options = words, .directory = folder});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0x62\n");
    words = board;
    words.insert(words.end(), {"-c", "auto", "-U", "lfuse:r:-:h"});
    r = run_sim({.options = words, .directory = folder});
    EXPECT_EQ(r.status, 0) << r.err;
    // The search says first that every pin of the port moves, as the command file's does.
    EXPECT_EQ(r.err.rfind("kestrel-sim: adapter auto: every data and control pin of the port is driven in turn, with "
                          "each of the 18 built-in pin-outs, until the chip answers Programming Enable\n"
                          "kestrel-sim: adapter: stk200 (the chip answered)\n"
                          "kestrel-sim: pony-stk200 is wired alike and answers the same: if that is the cable, name "
                          "it with -c pony-stk200\n",
                          0),
              0u)
        << r.err;
    // Kestrel's own board without -c: the stk200 cable gets no answer.
    words = board;
    words.insert(words.end(), {"-U", "lfuse:r:-:h"});
    r = run_sim({.options = words, .directory = folder});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("kestrel-sim: error: Chip not found!\n", 0), 0u) << r.err;
}

// Without -C the tool takes the installed database, and a tool run in its build tree the
// source tree's; a copy of the tool anywhere else never looks for a source tree.
TEST(command_line_output, without_c_the_database_is_the_installed_one_else_the_source_trees)
{
    const std::string data = KESTREL_TEST_DATA_FOLDER;
    const std::string installed = data + "/avr.cfg";
    fs::create_directories(data);
    fs::remove(installed);
    const std::string folder = job_folder("cli-database");

    sim_result r = run_sim({.options = {"-v", "-U", "signature:r:-:h"}, .program = KESTREL_SIM_TEST_DATA_PATH,
                            .directory = folder});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "kestrel-sim: chip database " + std::string(KESTREL_SOURCE_DIR) + "/db/avr.cfg\n"))
        << r.err;

    const scratch_folder elsewhere("kestrel-copied-tool");
    const fs::path copy = elsewhere.path() / "kestrel-sim";
    fs::copy_file(KESTREL_SIM_TEST_DATA_PATH, copy);
    fs::permissions(copy, fs::perms::owner_all);
    r = run_sim({.options = {"-U", "signature:r:-:h"}, .program = copy.string(), .directory = folder});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("kestrel-sim: error: no chip database is installed (" + installed +
                              " is missing): give one with -C FILE\n",
                          0),
              0u)
        << r.err;

    write_file(installed, read_file(shipped_db()));
    r = run_sim({.options = {"-v", "-U", "signature:r:-:h"}, .program = copy.string(), .directory = folder});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "kestrel-sim: chip database " + installed + "\n")) << r.err;
    fs::remove(installed);
}

}  // namespace
