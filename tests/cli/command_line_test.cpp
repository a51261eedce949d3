#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"

namespace {

command_line_reading read(std::vector<const char*> words)
{
    words.insert(words.begin(), "kestrel");
    return read_command_line(static_cast<int>(words.size()), words.data(), "kestrel");
}

tool_interface interface_for(std::vector<const char*> words)
{
    words.insert(words.begin(), "kestrel");
    return interface_of(static_cast<int>(words.size()), words.data());
}

}  // namespace

TEST(interface_of, an_option_first_selects_the_command_line_and_everything_else_the_command_file)
{
    struct { std::vector<const char*> words; tool_interface expected; } cases[] = {
        {{"-p", "m328p", "-U", "flash:w:x.hex"}, tool_interface::command_line},
        {{"-Uflash:w:x.hex"}, tool_interface::command_line},
        {{"-x"}, tool_interface::command_line},
        {{"--classic-timing"}, tool_interface::command_line},
        {{"-v", "--help"}, tool_interface::command_line},
        {{"job.cmd"}, tool_interface::command_file},
        {{}, tool_interface::command_file},
        {{"job.cmd", "-v"}, tool_interface::command_file},
        {{"--help"}, tool_interface::command_file},
        {{"--version", "-p", "m328p"}, tool_interface::command_file},
        {{"./--help"}, tool_interface::command_file},
        // A lone dash names a file, not an option.
        {{"-"}, tool_interface::command_file},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const char* w : c.words)
            shown += std::string(w) + " ";
        EXPECT_EQ(interface_for(c.words), c.expected) << shown;
    }
}

TEST(read_command_line, takes_every_option_attached_or_separate)
{
    const command_line_reading attached =
        read({"-pm328p", "-cstk200", "-P/dev/parport0", "-Cdb/avr.cfg", "-Uflash:w:fw.hex:i"});
    const command_line_reading separate =
        read({"-p", "m328p", "-c", "stk200", "-P", "/dev/parport0", "-C", "db/avr.cfg", "-U", "flash:w:fw.hex:i"});
    for (const command_line_reading* r : {&attached, &separate}) {
        ASSERT_EQ(r->outcome, command_line_outcome::run) << r->fault;
        EXPECT_EQ(r->job.part, "m328p");
        EXPECT_EQ(r->job.adapter, "stk200");
        EXPECT_EQ(r->job.port, "/dev/parport0");
        EXPECT_EQ(r->job.database, "db/avr.cfg");
        ASSERT_EQ(r->job.operations.size(), 1u);
        EXPECT_EQ(r->job.operations[0].file, "fw.hex");
        EXPECT_EQ(r->job.operations[0].format, cli_format::intel_hex);
    }
}

TEST(read_command_line, flags_alone_and_together)
{
    const command_line_reading r = read({"-e", "-DV", "-nF", "-q", "-vvv", "--force-fuses", "--target-clock", "16000"});
    ASSERT_EQ(r.outcome, command_line_outcome::run) << r.fault;
    EXPECT_TRUE(r.job.erase);
    EXPECT_TRUE(r.job.no_auto_erase);
    EXPECT_TRUE(r.job.no_verify);
    EXPECT_TRUE(r.job.dry_run);
    EXPECT_TRUE(r.job.force);
    EXPECT_TRUE(r.job.force_fuses);
    EXPECT_EQ(r.job.quiet, 1u);
    EXPECT_EQ(r.job.verbose, 3u);
    EXPECT_EQ(r.job.target_khz, 16000u);
    EXPECT_TRUE(r.job.target_clock_given);
    // The command file's waits take no clock: --classic-timing comes without --target-clock.
    const command_line_reading classic = read({"-eF", "--classic-timing"});
    ASSERT_EQ(classic.outcome, command_line_outcome::run) << classic.fault;
    EXPECT_TRUE(classic.job.classic_timing);

    const command_line_reading defaults = read({"-p", "t85"});
    ASSERT_EQ(defaults.outcome, command_line_outcome::run);
    EXPECT_FALSE(defaults.job.erase || defaults.job.no_auto_erase || defaults.job.no_verify ||
                 defaults.job.dry_run || defaults.job.force || defaults.job.classic_timing ||
                 defaults.job.force_fuses || defaults.job.target_clock_given);
    EXPECT_EQ(defaults.job.target_khz, 1000u);
    EXPECT_TRUE(defaults.job.operations.empty());
    EXPECT_TRUE(defaults.job.port.empty());
}

TEST(read_command_line, a_flag_word_may_end_in_an_option_that_takes_the_rest_or_the_next_word)
{
    const command_line_reading rest = read({"-eUflash:w:fw.bin"});
    ASSERT_EQ(rest.outcome, command_line_outcome::run) << rest.fault;
    EXPECT_TRUE(rest.job.erase);
    ASSERT_EQ(rest.job.operations.size(), 1u);
    EXPECT_EQ(rest.job.operations[0].file, "fw.bin");

    const command_line_reading next = read({"-Vp", "m168"});
    ASSERT_EQ(next.outcome, command_line_outcome::run) << next.fault;
    EXPECT_TRUE(next.job.no_verify);
    EXPECT_EQ(next.job.part, "m168");
}

TEST(read_command_line, operations_keep_their_order_and_later_values_win)
{
    const command_line_reading r = read({"-p", "m168", "-U", "flash:r:before.hex", "-U", "flash:w:fw.hex",
                                         "-Ueeprom:v:fw.eep", "-p", "m328p", "--target-clock=8000"});
    ASSERT_EQ(r.outcome, command_line_outcome::run) << r.fault;
    EXPECT_EQ(r.job.part, "m328p");
    EXPECT_EQ(r.job.target_khz, 8000u);
    ASSERT_EQ(r.job.operations.size(), 3u);
    EXPECT_EQ(r.job.operations[0].written_as, "flash:r:before.hex");
    EXPECT_EQ(r.job.operations[0].op, cli_op::read);
    EXPECT_EQ(r.job.operations[1].file, "fw.hex");
    EXPECT_EQ(r.job.operations[2].memory, cli_memory::eeprom);
    EXPECT_EQ(r.job.operations[2].op, cli_op::verify);
}

TEST(read_command_line, help_and_version_anywhere_win_over_everything_else)
{
    EXPECT_EQ(read({"-p", "m328p", "--help"}).outcome, command_line_outcome::help);
    EXPECT_EQ(read({"-x", "--version", "--help"}).outcome, command_line_outcome::version);
    EXPECT_EQ(read({"-U", "nonsense:q", "--help"}).outcome, command_line_outcome::help);
}

TEST(read_command_line, faults_name_the_word_and_give_a_hint)
{
    struct { std::vector<const char*> words; const char* fault; } cases[] = {
        {{"-x"}, "kestrel: unknown option -x; kestrel --help lists them"},
        {{"-ex"}, "kestrel: unknown option -x; kestrel --help lists them"},
        {{"-u", "-p", "m328p"}, "kestrel: unknown option -u; kestrel --help lists them"},
        {{"--verify"}, "kestrel: unknown option --verify; kestrel --help lists them"},
        {{"--target-clock"}, "kestrel: --target-clock needs the target's clock in kHz, as --target-clock 16000"},
        {{"--target-clock="}, "kestrel: --target-clock needs the target's clock in kHz, as --target-clock 16000"},
        {{"--target-clock", "8MHz"}, "kestrel: --target-clock: \"8MHz\" is not a number of kHz from 1 to 65535"},
        {{"--target-clock=0"}, "kestrel: --target-clock: \"0\" is not a number of kHz from 1 to 65535"},
        {{"--target-clock=65536"}, "kestrel: --target-clock: \"65536\" is not a number of kHz from 1 to 65535"},
        {{"--target-clock=-5"}, "kestrel: --target-clock: \"-5\" is not a number of kHz from 1 to 65535"},
        {{"--classic-timing=yes"}, "kestrel: --classic-timing takes no value"},
        {{"--classic-timing", "--target-clock", "16000", "-U", "flash:r:x.bin"},
         "kestrel: --classic-timing gives the command file's waits, which take no target clock; leave out "
         "--target-clock or --classic-timing"},
        {{"-p"}, "kestrel: -p needs a part, as -p m328p"},
        {{"-p", "-e"}, "kestrel: -p needs a part, as -p m328p"},
        {{"-p", ""}, "kestrel: -p needs a part, as -p m328p"},
        {{"-c"}, "kestrel: -c needs an adapter, as -c stk200"},
        {{"-P"}, "kestrel: -P needs a port, as -P 1 or -P /dev/parport0"},
        {{"-C"}, "kestrel: -C needs a chip database, as -C db/avr.cfg"},
        {{"-eU"}, "kestrel: -U needs an operation, as -U flash:w:firmware.hex"},
        {{"-U", "-V"}, "kestrel: -U needs an operation, as -U flash:w:firmware.hex"},
        {{"-p", "m328p", "fw.hex"}, "kestrel: \"fw.hex\" stands alone; a file goes with -U, as -U flash:w:fw.hex"},
        {{"-U", "flash:w:-:i", "-U", "eeprom:v:-:r"},
         "kestrel: -U eeprom:v:-:r: standard input is read by -U flash:w:-:i already"},
        {{"-U", "flsh:w:fw.hex"},
         "kestrel: -U flsh:w:fw.hex: no memory \"flsh\" (flash, eeprom, lfuse, hfuse, efuse, fuse, lock, "
         "signature, calibration)"},
    };
    for (const auto& c : cases) {
        const command_line_reading r = read(c.words);
        EXPECT_EQ(r.outcome, command_line_outcome::fault) << c.fault;
        EXPECT_EQ(r.fault, c.fault);
    }
}

TEST(read_command_line, the_first_fault_ends_the_reading_and_names_the_tool_given)
{
    std::vector<const char*> words = {"kestrel-sim", "-y", "-z"};
    const command_line_reading r = read_command_line(3, words.data(), "kestrel-sim");
    EXPECT_EQ(r.fault, "kestrel-sim: unknown option -y; kestrel-sim --help lists them");
}

TEST(read_command_line, standard_output_may_take_several_reads)
{
    const command_line_reading r = read({"-U", "lfuse:r:-:h", "-U", "hfuse:r:-:h", "-U", "flash:w:-:i"});
    ASSERT_EQ(r.outcome, command_line_outcome::run) << r.fault;
    EXPECT_EQ(r.job.operations.size(), 3u);
}
