// --help, --version, --adapters and the fuse calculator of kestrel answer before the run
// begins: no screen clear, no banner, no tone, no port access.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapter/adapter_table.h"
#include "adapter/builtin_adapters.h"
#include "platform/recorder/recorder.h"
#include "run/run_sequence.h"
#include "support/run_state.h"

namespace {

// The console of a run with these words after the tool's name; the run must return with this
// status and leave the trace empty.
std::string console_of(std::vector<std::string> words, int expected_status = 0)
{
    reset_run_state();
    words.insert(words.begin(), "kestrel");
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int status = -1;
    EXPECT_EQ(exit_status_of([&] { status = run_sequence(static_cast<int>(words.size()), argv.data()); }), -1);
    EXPECT_EQ(status, expected_status);
    EXPECT_TRUE(recorder_trace().empty()) << recorder_trace().front();
    return recorder_console();
}

TEST(help_and_version, answer_before_anything_else_of_the_run)
{
    const std::string version = "kestrel " KESTREL_VERSION "\n";
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"--help"}, {"notes.cmd", "--help"}, {"--help", "--version"}}) {
        const std::string help = console_of(words);
        EXPECT_EQ(help.rfind("usage: kestrel [options] -U memory:op:file[:format] ...\n       kestrel CMDFILE\n"
                             "       kestrel --help | --version | --adapters\n",
                             0),
                  0u)
            << help;
        EXPECT_TRUE(help.find("\nExit status:\n  0  the run went through all its stages and no verification "
                              "found differences\n  1  the run stopped on an error") != std::string::npos)
            << help;
        EXPECT_EQ(help.find('\f'), std::string::npos);
        EXPECT_TRUE(help.find("\n       kestrel --fuses PART [NAME=VALUE ...]\n") != std::string::npos) << help;
    }
    EXPECT_EQ(console_of({"--version"}), version);
    EXPECT_EQ(console_of({"--version", "--help"}), version);
}

TEST(help_and_version, the_fuse_calculator_answers_its_words_and_nothing_else)
{
    const std::string decoded = "ATmega8\nlfuse 0xE4: BODLEVEL 1: brown-out level 2.7 V, BODEN unprogrammed, SUT 10, "
                                "CKSEL 0100: calibrated internal RC oscillator, 8 MHz\n"
                                "  start-up: 6 CK from power-down, a further 65 ms from reset\n";
    EXPECT_EQ(console_of({"--fuses", "m8", "lfuse=e4"}), decoded);
    EXPECT_EQ(recorder_errors(), "");
    // The first of --help, --version and --fuses wins, and --fuses takes every word after it.
    EXPECT_EQ(console_of({"job.cmd", "--fuses", "m8", "lfuse=e4"}), decoded);
    EXPECT_EQ(console_of({"--version", "--fuses", "m8"}), "kestrel " KESTREL_VERSION "\n");
    EXPECT_EQ(console_of({"--fuses", "m8", "--help"}, 1), "");
    EXPECT_EQ(recorder_errors(), "kestrel: \"--help\" is no NAME=VALUE (NAME one of lfuse, hfuse, efuse, fuse, lock)\n");
    EXPECT_EQ(console_of({"--fuses"}, 1), "");
    EXPECT_EQ(recorder_errors(), "kestrel: --fuses needs a part, as in --fuses m328p lfuse=e2\n");
}

TEST(help_and_version, adapters_lists_the_built_in_adapters_as_the_table_has_them)
{
    const std::string table = adapter_table_text(builtin_adapters());
    EXPECT_EQ(console_of({"--adapters"}), table);
    EXPECT_EQ(console_of({"job.cmd", "--adapters"}), table);
    EXPECT_NE(table.find("\nstk200 "), std::string::npos) << table;
}

}  // namespace
