// The command line's run: its options read and checked before the port is touched (the part,
// the adapter, the port, the chip database), then the command file's stages with the job's
// values, the operations in their order, and the last line.
#include "run/command_line_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/fatal_stop.h"
#include "base/formatted_text.h"
#include "base/open_files.h"
#include "chipdb/database_file.h"
#include "chipdb/identify.h"
#include "cli/command_line.h"
#include "cli/help_text.h"
#include "fuses/part_ids.h"
#include "help/usage.h"
#include "isp/instructions.h"
#include "isp/wire.h"
#include "lines/gpio_chip.h"
#include "lines/lines.h"
#include "lines/port.h"
#include "platform/platform.h"
#include "run/adapter_stages.h"
#include "run/command_line_operations.h"
#include "run/command_line_report.h"
#include "run/run_sequence.h"

namespace {

constexpr char installed_database_name[] = "avr.cfg";

void write_out(const std::string& text)
{
    platform_console_write(text.data(), text.size());
}

void write_error(const std::string& text)
{
    platform_error_write(text.data(), text.size());
}

bool file_exists(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

// -C, else the installed database, else the source tree's for a tool run where it was built.
std::string database_name(const cli_job& job)
{
    if (!job.database.empty())
        return job.database;
    const char* folder = platform_data_folder();
    const std::string installed = folder && *folder ? std::string(folder) + "/" + installed_database_name : "";
    if (!installed.empty() && file_exists(installed))
        return installed;
    if (const char* source = platform_source_database(); source && file_exists(source))
        return source;
    if (installed.empty())
        fatal_stop("no chip database is installed: give one with -C FILE");
    fatal_stop("no chip database is installed (%s is missing): give one with -C FILE", installed.c_str());
}

// The part's name as the database names it: by name or short id. A word that names no part of
// the table may still be a record the user added to the database.
std::string part_name(const std::string& token)
{
    const std::vector<const char*> parts = parts_named(token);
    if (parts.size() == 1)
        return parts.front();
    if (parts.empty())
        return token;
    std::string candidates;
    for (const char* part : parts)
        candidates += (candidates.empty() ? "" : ", ") + std::string(part);
    fatal_stop("-p %s names several parts: %s; give the one on the board", token.c_str(), candidates.c_str());
}

bool decimal_digits(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A number is the port as the command file's "-P" takes it; a path is its device node. A GPIO
// adapter has its chip in its definition, where -P has nothing to choose.
void select_port_of(const cli_job& job)
{
    const adapter_definition& adapter = chosen_adapter();
    if (adapter.transport == adapter_transport::gpio) {
        if (!job.port.empty())
            fatal_stop("-P %s: the adapter %s is on the GPIO chip %s, not on a parallel port: leave -P out",
                       job.port.c_str(), adapter.name.c_str(), adapter.gpio_chip.c_str());
        select_gpio_chip();
        report_detail(formatted_text("GPIO chip %s [%s], lines %s", gpio_chip_name(), gpio_chip_label(),
                                     gpio_lines_text().c_str()));
        return;
    }
    if (job.port.empty()) {
        select_port(1);
    } else if (decimal_digits(job.port)) {
        // The port's number is a byte: a larger one would wrap round to another port (257 to
        // LPT1), so it is no port at all.
        unsigned long number = 0;
        for (char c : job.port)
            number = std::min(number * 10 + static_cast<unsigned long>(c - '0'), 256ul);
        if (number > 255)
            fatal_stop("There is no parallel port LPT%s: give -P the number of a port this computer has (1 is "
                       "/dev/parport0), or its device path",
                       job.port.c_str());
        select_port(static_cast<uint8_t>(number));
    } else if (job.port.find('/') != std::string::npos) {
        select_port_device(job.port.c_str());
    } else {
        fatal_stop("-P %s: give a port number (1 is the first, /dev/parport0) or a device path such as "
                   "/dev/parport0",
                   job.port.c_str());
    }
    report_detail(formatted_text("port LPT%u, base 0x%x", static_cast<unsigned>(lpt_number),
                                 static_cast<unsigned>(port_base)));
}

std::string signature_text(const uint8_t signature[3])
{
    return formatted_text("%02x %02x %02x", signature[0], signature[1], signature[2]);
}

std::string signature_of(const chip_description& record)
{
    const uint8_t bytes[3] = {static_cast<uint8_t>(record.id0), static_cast<uint8_t>(record.id1),
                              static_cast<uint8_t>(record.id2)};
    return signature_text(bytes);
}

const char* article(const char* name)
{
    switch (name[0]) {
    case 'A': case 'E': case 'I': case 'O': case 'U':
    case 'a': case 'e': case 'i': case 'o': case 'u':
        return "an";
    default:
        return "a";
    }
}

// The chip the signature names when it is not the part of -p: the stop says which it is,
// nothing changed; with -F a note, and the run goes on as the part of -p.
void check_part_of_signature(const database_file& found, const std::string& chip_signature, bool force)
{
    const chip_description wanted = chip_record;
    const std::string wanted_signature = signature_of(wanted);
    if (chip_signature == wanted_signature)
        return;
    if (force) {
        report_note(formatted_text("warning: the chip's signature %s is not the %s's (%s); -F goes on as the %s",
                                   chip_signature.c_str(), wanted.type, wanted_signature.c_str(), wanted.type));
        return;
    }
    if (search_chip_record(found, nullptr, record_choice::signature))
        fatal_stop("the chip is %s %s (signature %s), not the %s of -p; nothing was changed (-F goes on all "
                   "the same)",
                   article(chip_record.type), chip_record.type, chip_signature.c_str(), wanted.type);
    fatal_stop("the chip's signature %s is not the %s's (%s), and no part of %s has it%s; nothing was changed "
               "(-F goes on all the same)",
               chip_signature.c_str(), wanted.type, wanted_signature.c_str(), found.path.c_str(),
               chip_signature == "ff ff ff" || chip_signature == "00 00 00" ? " (the chip does not answer its reads)"
                                                                             : "");
}

// A search that read no whole record searched no chip database: another programmer's file
// (avrdude.conf) or some other text, which "holds no part of that name" would not tell.
void stop_without_records(const database_file& found)
{
    if (records_searched() == 0)
        fatal_stop("%s holds no chip records: a chip database has a line for each part, as "
                   "\"1e 95 0f ATmega328P 32768 1024 128\"",
                   found.path.c_str());
}

// The database's record of the chip: the part of -p (checked against the signature), or the
// record of the signature.
void identify_chip_of(const cli_job& job, const database_file& found, const std::string& part)
{
    read_chip_signature();
    const uint8_t signature[3] = {code_firm, code_rom, code_chip};
    const std::string chip_signature = signature_text(signature);
    // The record of -p was found before the port was touched.
    if (!part.empty())
        check_part_of_signature(found, chip_signature, job.force);
    else if (!search_chip_record(found, nullptr, record_choice::signature)) {
        stop_without_records(found);
        fatal_stop("no part of %s has the chip's signature %s%s: name the part with -p and go on with -F, or add "
                   "it to the database",
                   found.path.c_str(), chip_signature.c_str(),
                   chip_signature == "ff ff ff" || chip_signature == "00 00 00" ? " (the chip does not answer its reads)"
                                                                                 : "");
    }
    take_chip_record(found);
    report_chip(chip_record.type);
    report_detail(formatted_text("%s, signature %s, flash %lu bytes (pages of %u), EEPROM %u bytes", chip_record.type,
                                 chip_signature.c_str(), static_cast<unsigned long>(chip_record.size_Flash),
                                 static_cast<unsigned>(chip_record.size_Page),
                                 static_cast<unsigned>(chip_record.size_EEPROM)));
}

// The instructions sent, by kind: "instructions: 1 programming enable, 3 signature read, ...".
void report_instruction_counts()
{
    std::string counts;
    for (unsigned group = 0; group < instruction_group_count; ++group)
        if (instructions_sent[group] != 0)
            counts += formatted_text("%s%llu %s", counts.empty() ? "" : ", ",
                                     static_cast<unsigned long long>(instructions_sent[group]),
                                     instruction_group_name(static_cast<instruction_group>(group)));
    report_detail("instructions: " + counts);
}

}  // namespace

int run_command_line(int argc, char** argv)
{
    const command_line_reading reading = read_command_line(argc, argv, platform_tool_name());
    switch (reading.outcome) {
    case command_line_outcome::help:
        write_out(kestrel_help_text());
        return exit_complete;
    case command_line_outcome::version:
        write_out(std::string(platform_tool_name()) + " " + tool_version + "\n");
        return exit_complete;
    case command_line_outcome::fault:
        write_error(reading.fault + "\n");
        return exit_fatal;
    case command_line_outcome::run:
        break;
    }
    const cli_job& job = reading.job;
    report_command_line_start(job.quiet, job.verbose, job.dry_run);

    // Everything the options name is found before the port is touched: the adapter as the
    // command file's -Adapter takes it (Kestrel's own board without -c).
    const bool search =
        !job.adapter.empty() && choose_adapter_named(job.adapter.c_str(), ("-c " + job.adapter).c_str());
    const std::string part = job.part.empty() ? std::string() : part_name(job.part);
    const std::string database = database_name(job);
    const database_file found = open_chip_database(database.c_str());
    if (found.file == nullptr)
        fatal_stop("cannot open the chip database %s", found.failure.c_str());
    report_detail("chip database " + found.path);
    if (!part.empty() && !search_chip_record(found, part.c_str(), record_choice::name)) {
        stop_without_records(found);
        fatal_stop("-p %s: %s holds no part of that name (a name such as ATmega328P, or a short id such as m328p)",
                   job.part.c_str(), found.path.c_str());
    }

    read_operation_inputs(job);

    select_port_of(job);
    choose_wire(!job.classic_timing, job.target_khz, 1, 1);
    if (search)
        search_adapter();
    programming_enable();
    identify_chip_of(job, found, part);
    check_operations(job);
    run_operations(job);

    release_lines_at_end();
    if (const std::string failure = close_lines(); !failure.empty())
        fatal_stop("the lines could not be released: %s", failure.c_str());
    if (close_all_files() < 0)
        fatal_stop("a file could not be closed: it may not have been written out completely");
    report_instruction_counts();
    return end_command_line_report();
}
