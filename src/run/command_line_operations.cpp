// The command line's operations: each one's file and values checked against the identified
// chip first, then the operations carried out in order by the passes (flash, EEPROM) and by the
// part's own byte instructions (fuses, lock, signature, calibration).
#include "run/command_line_operations.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/fatal_stop.h"
#include "base/open_files.h"
#include "base/pass_report.h"
#include "base/same_file.h"
#include "cli/value_text.h"
#include "image/image_format.h"
#include "image/image_writer.h"
#include "isp/instructions.h"
#include "lines/lines.h"
#include "memops/dump_file.h"
#include "image/raw_image.h"
#include "memops/image_input.h"
#include "memops/pass_common.h"
#include "memops/pass_images.h"
#include "memops/passes.h"
#include "run/command_line_memories.h"
#include "run/command_line_report.h"

namespace {

// "-": the file of standard input for a write or verify, and the name of standard output.
constexpr char standard_input_path[] = "/dev/stdin";
constexpr char standard_output_name[] = "standard output";
constexpr char cannot_open[] = "cannot open";

// An operation as the run carries it out.
struct planned_operation {
    const memory_operation* operation = nullptr;
    std::string path;                  // the file read or written; empty for values
    bool standard_stream = false;      // "-"
    pass_format input_format;          // a write's or verification's file: nullopt, by content
    image_format read_format = image_format::raw;   // a read into an image
    bool value_text = false;           // a read into a line of values (h, d, o, b)
    bool deferred = false;             // an earlier read of the job writes the file
    std::vector<uint8_t> values;       // a small memory's bytes, or the values of m
    std::optional<sparse_image> image; // the values of m for the flash or EEPROM
};

std::vector<planned_operation> plan;

bool small(cli_memory memory)
{
    return pass_memory(memory) == nullptr;
}

[[noreturn]] void refuse(const memory_operation& operation, const std::string& reason)
{
    fatal_stop("-U %s: %s", operation.written_as.c_str(), reason.c_str());
}

std::string bytes_of(uint64_t count, const char* memory)
{
    return std::to_string(count) + (count == 1 ? " byte of " : " bytes of ") + memory;
}

pass_format input_format_of(cli_format format)
{
    switch (format) {
    case cli_format::intel_hex: return image_format::intel_hex;
    case cli_format::srec: return image_format::srec;
    case cli_format::raw: return image_format::raw;
    case cli_format::elf: return image_format::elf;
    default: return std::nullopt;
    }
}

bool is_value_text(cli_format format)
{
    return format == cli_format::hex_text || format == cli_format::decimal_text ||
           format == cli_format::octal_text || format == cli_format::binary_text;
}

// Whether an earlier read of the job writes the file at path.
bool written_before(size_t index, const std::string& path)
{
    for (size_t i = 0; i < index; ++i)
        if (plan[i].operation->op == cli_op::read && !plan[i].standard_stream &&
            same_file(plan[i].path.c_str(), path.c_str()))
            return true;
    return false;
}

// The most bytes a small memory has on any part: one fuse or lock byte, three signature bytes,
// four calibration bytes.
uint32_t largest_small_memory(cli_memory memory)
{
    switch (memory) {
    case cli_memory::signature: return 3;
    case cli_memory::calibration: return 4;
    default: return 1;
    }
}

// The bytes of a small memory from a file: a raw file's bytes, or a text image's from address
// 0 up without a hole, no more than the memory holds on any part.
std::vector<uint8_t> small_file_values(const planned_operation& planned)
{
    const memory_operation& operation = *planned.operation;
    const char* name = planned.path.c_str();
    const char* memory = memory_name(operation.memory);
    const uint32_t size = largest_small_memory(operation.memory);
    image_input input;
    if (!open_image_input(name, &input))
        stop_on_file_error(cannot_open, name);
    image_reading reading = planned.input_format
                                ? read_image_file_as(input.file, *planned.input_format, memory_kind::eeprom, size)
                                : read_image_file(input.file, name, memory_kind::eeprom, size);
    if (reading.fault.kind != image_fault_kind::none)
        fatal_stop("%s", image_fault_message(name, reading.fault).c_str());
    if (reading.format == image_format::elf)
        refuse(operation, std::string(name) + " is an ELF file, whose " + memory +
                              " this tool does not read: give the value (:m) or a raw, Intel HEX or S-record file");
    refuse_damaged_text(name, reading);
    std::vector<uint8_t> values;
    if (reading.format == image_format::raw) {
        raw_image raw;
        const image_fault fault = read_raw_image(input.file, size, &raw);
        if (fault.kind != image_fault_kind::none)
            fatal_stop("%s", image_fault_message(name, fault).c_str());
        if (raw.length > size)
            refuse(operation, std::string(name) + " holds more than the " + bytes_of(size, memory));
        values = raw.bytes;
    } else {
        const sparse_image& image = reading.image;
        if (!image_fits(image, size))
            refuse(operation, std::string(name) + " gives bytes up to address " + std::to_string(image.highest) +
                                  ", beyond the " + bytes_of(size, memory));
        for (uint32_t address = 0; address < image_end(image); ++address) {
            if (!image_defines(image, address))
                refuse(operation, std::string(name) + " gives no byte at address " + std::to_string(address));
            values.push_back(image.bytes[address]);
        }
    }
    close_file(input.file);
    if (values.empty())
        refuse(operation, std::string(name) + " gives no byte of " + memory);
    return values;
}

// The target of a read, which must be made before the chip changes.
void check_read(planned_operation& planned)
{
    const memory_operation& operation = *planned.operation;
    if (const memory_description* memory = pass_memory(operation.memory))
        require_in_reach(*memory);
    planned.value_text = is_value_text(operation.format);
    if (!planned.value_text) {
        const pass_format named = input_format_of(operation.format);
        planned.read_format = named ? *named
                              : planned.standard_stream ? image_format::raw
                                                        : image_format_of_name(planned.path.c_str());
        if (planned.read_format == image_format::elf)
            refuse(operation, "a read writes no ELF file: name it .hex, .srec or .bin, or give its format "
                              "(:i, :s or :r)");
    }
    if (!planned.standard_stream && !dump_target_creatable(planned.path.c_str()))
        stop_on_file_error("cannot create", planned.path.c_str());
}

// The file or values of a write or verification of the flash or the EEPROM.
void check_pass_input(planned_operation& planned)
{
    const memory_operation& operation = *planned.operation;
    const memory_description& memory = *pass_memory(operation.memory);
    require_in_reach(memory);
    if (operation.format == cli_format::immediate) {
        const uint32_t size = memory_size(memory);
        if (operation.values.size() > size)
            refuse(operation, std::to_string(operation.values.size()) + " values, more than the " +
                                  bytes_of(size, memory_name(operation.memory)));
        planned.image = empty_image(size);
        image_conflict conflict;
        define_image_bytes(&*planned.image, 0, operation.values.data(), operation.values.size(), 1, &conflict);
        return;
    }
    if (planned.deferred)
        return;
    // An empty file for the flash is a build or a copy that failed: written, it would erase the
    // chip and end as a success with no program on it.
    if (operation.memory == cli_memory::flash &&
        pass_image_empty_raw(memory, planned.path.c_str(), planned.input_format))
        refuse(operation, planned.path == standard_input_path ? "standard input gives no byte: it is no program"
                                                              : planned.path + " is empty: it is no program");
    check_pass_image(memory, planned.path.c_str(), cannot_open, planned.input_format);
}

// The bytes of a write or verification of a small memory, against the identified part's.
void check_small_input(const planned_operation& planned)
{
    const memory_operation& operation = *planned.operation;
    const uint32_t size = memory_bytes(operation.memory);
    if (!planned.deferred && planned.values.size() > size)
        refuse(operation, std::to_string(planned.values.size()) + " values, more than the " +
                              bytes_of(size, memory_name(operation.memory)));
}

// Where the bytes of a read go: its file, made anew and put in place once whole, or standard
// output.
void write_read_output(const planned_operation& planned, const std::vector<uint8_t>& bytes)
{
    const char* name = planned.standard_stream ? standard_output_name : planned.path.c_str();
    FILE* file = stdout;
    if (!planned.standard_stream) {
        file = create_dump_file(name);
        if (file == nullptr)
            stop_on_file_error("cannot create", name);
    }
    if (planned.value_text) {
        const std::string text = value_text(bytes, planned.operation->format);
        if (std::fwrite(text.data(), 1, text.size(), file) != text.size())
            dump_write_failed(name);
    } else {
        image_writer writer = start_image_writer_as(file, planned.read_format, static_cast<uint32_t>(bytes.size()));
        for (uint8_t byte : bytes)
            put_dump_byte(&writer, name, byte);
        finish_dump_image(&writer, name);
    }
    if (planned.standard_stream) {
        if (std::fflush(stdout) != 0)
            dump_write_failed(name);
        return;
    }
    commit_dump_file(file, name);
}

std::string pass_label(const char* action, cli_memory memory)
{
    return std::string(action) + " " + memory_name(memory);
}

// The erase of -e is an operation of the last line; the one a flash write brings goes without
// saying there, as users of this form expect it, but for -n: a dry run says every change the
// real one would make. The chip is asked there whether the EEPROM would go with the flash.
void erase_chip(bool dry_run, bool asked_for)
{
    if (asked_for || dry_run) {
        operation_outcome& outcome = report_operation(outcome_action::erase, "", "");
        outcome.end = dry_run ? outcome_end::dry_run : outcome_end::done;
        if (dry_run)
            outcome.eeprom_kept = eesave_programmed();
    }
    if (!dry_run) {
        light_led(led::programming, true);
        chip_erase();
        programming_enable();
        light_led(led::programming, false);
    }
    if (asked_for || dry_run)
        report_operation_done();
}

void read_memory(const planned_operation& planned)
{
    const memory_operation& operation = *planned.operation;
    const char* memory = memory_name(operation.memory);
    operation_outcome& outcome = report_operation(outcome_action::read, memory, operation.file);
    const uint32_t size = memory_bytes(operation.memory);
    outcome.bytes = size;
    if (const memory_description* passes = pass_memory(operation.memory)) {
        report_next_pass(pass_label("Reading", operation.memory), outcome_action::read);
        if (planned.value_text) {
            std::vector<uint8_t> bytes;
            read_memory_bytes(*passes, bytes);
            report_pass_end();
            write_read_output(planned, bytes);
        } else {
            const char* name = planned.standard_stream ? standard_output_name : planned.path.c_str();
            save_memory_as(*passes, name, planned.read_format, planned.standard_stream ? stdout : nullptr);
            report_pass_end();
        }
    } else {
        std::vector<uint8_t> bytes;
        for (unsigned i = 0; i < size; ++i)
            bytes.push_back(read_small_byte(operation.memory, i));
        report_small_pass(pass_label("Reading", operation.memory), size);
        outcome.values = bytes;
        write_read_output(planned, bytes);
    }
    // What a later operation reads of this file is what it holds now.
    if (!planned.standard_stream)
        forget_pass_image(planned.path.c_str());
    report_operation_done();
}

pass_image pass_input(const planned_operation& planned)
{
    if (planned.image)
        return {nullptr, &*planned.image};
    return open_pass_image(*pass_memory(planned.operation->memory), planned.path.c_str(), cannot_open,
                           planned.input_format);
}

const char* input_name(const planned_operation& planned)
{
    return planned.image ? "the values" : planned.path.c_str();
}

// The memory against the operation's file or values: the differences reported, counted.
uint64_t verify_pass(const planned_operation& planned, uint64_t* compared)
{
    const cli_memory memory = planned.operation->memory;
    report_next_pass(pass_label("Verifying", memory), outcome_action::verify);
    const pass_image input = pass_input(planned);
    light_led(led::verifying, true);
    const verification_result result = verify_memory_input(*pass_memory(memory), input, input_name(planned));
    light_led(led::verifying, false);
    report_pass_end();
    *compared = result.compared;
    return report_differences(memory_name(memory));
}

// A small memory's bytes against values, in the bits compared: those a verification compares,
// after a write those it can change.
uint64_t verify_small(cli_memory memory, const std::vector<uint8_t>& values, uint8_t compared)
{
    report_next_pass(pass_label("Verifying", memory), outcome_action::verify);
    light_led(led::verifying, true);
    for (unsigned i = 0; i < values.size(); ++i) {
        const uint8_t chip = read_small_byte(memory, i);
        if (((chip ^ values[i]) & compared) != 0)
            report_pass_difference(i, chip, values[i]);
    }
    light_led(led::verifying, false);
    report_small_pass(pass_label("Verifying", memory), values.size());
    return report_differences(memory_name(memory));
}

// The values of a small memory's file that an earlier read wrote are read now.
const std::vector<uint8_t>& small_values(planned_operation& planned)
{
    if (planned.deferred) {
        planned.values = small_file_values(planned);
        check_small_input(planned);
    }
    return planned.values;
}

void write_memory(planned_operation& planned, const cli_job& job)
{
    const memory_operation& operation = *planned.operation;
    const char* memory = memory_name(operation.memory);
    operation_outcome& outcome = report_operation(outcome_action::write, memory, "");
    if (const memory_description* passes = pass_memory(operation.memory)) {
        if (job.dry_run) {
            outcome.bytes = count_pass_bytes(*passes, pass_input(planned));
            outcome.end = outcome_end::dry_run;
            report_operation_done();
            return;
        }
        programming_enable_again();
        report_next_pass(pass_label("Writing", operation.memory), outcome_action::write);
        light_led(led::programming, true);
        outcome.bytes = program_memory_input(*passes, pass_input(planned), input_name(planned));
        light_led(led::programming, false);
        report_pass_end();
        if (!job.no_verify) {
            uint64_t compared = 0;
            outcome.differing = verify_pass(planned, &compared);
            outcome.verified = true;
        }
    } else {
        const bool read_now = planned.deferred;
        const std::vector<uint8_t>& values = small_values(planned);
        // Counted before the guard, so that a stop there says what was not written.
        outcome.bytes = values.size();
        if (read_now)
            guard_small_write(*planned.operation, planned.values[0], job.force_fuses, !job.no_verify && !job.dry_run);
        outcome.values = values;
        if (job.dry_run) {
            outcome.end = outcome_end::dry_run;
            report_operation_done();
            return;
        }
        light_led(led::programming, true);
        write_small_byte(operation.memory, values[0]);
        light_led(led::programming, false);
        report_small_pass(pass_label("Writing", operation.memory), 1);
        if (!job.no_verify && compared_bits(operation.memory) != 0) {
            outcome.differing = verify_small(operation.memory, values, written_bits(operation.memory));
            outcome.verified = true;
        }
    }
    report_operation_done();
}

void verify_memory(planned_operation& planned)
{
    const memory_operation& operation = *planned.operation;
    operation_outcome& outcome = report_operation(outcome_action::verify, memory_name(operation.memory), "");
    if (small(operation.memory)) {
        const std::vector<uint8_t>& values = small_values(planned);
        outcome.values = values;
        outcome.bytes = values.size();
        outcome.differing = verify_small(operation.memory, values, compared_bits(operation.memory));
    } else {
        outcome.differing = verify_pass(planned, &outcome.bytes);
    }
    report_operation_done();
}

bool writes_flash(const cli_job& job)
{
    for (const memory_operation& operation : job.operations)
        if (operation.op == cli_op::write && operation.memory == cli_memory::flash)
            return true;
    return false;
}

}  // namespace

void read_operation_inputs(const cli_job& job)
{
    plan.clear();
    for (const memory_operation& operation : job.operations) {
        planned_operation& planned = plan.emplace_back();
        planned.operation = &operation;
        planned.standard_stream = operation.file == standard_stream_name;
        planned.path = planned.standard_stream && operation.op != cli_op::read ? standard_input_path : operation.file;
        planned.input_format = input_format_of(operation.format);
    }
    for (size_t i = 0; i < plan.size(); ++i) {
        planned_operation& planned = plan[i];
        const memory_operation& operation = *planned.operation;
        if (operation.op == cli_op::read)
            continue;
        if (small(operation.memory) && operation.format == cli_format::elf)
            refuse(operation, "format e (ELF) is read for flash and eeprom; give the value (:m) or a raw, "
                              "Intel HEX or S-record file");
        if (operation.format == cli_format::immediate) {
            planned.values = operation.values;
            continue;
        }
        planned.deferred = written_before(i, planned.path);
        if (planned.deferred)
            continue;
        if (small(operation.memory))
            planned.values = small_file_values(planned);
        else
            read_pass_image(*pass_memory(operation.memory), planned.path.c_str(), planned.input_format);
    }
}

void check_operations(const cli_job& job)
{
    for (planned_operation& planned : plan) {
        const memory_operation& operation = *planned.operation;
        const std::string lacking = memory_lacking(operation.memory, operation.op);
        if (!lacking.empty())
            refuse(operation, lacking);
        if (operation.op == cli_op::read) {
            check_read(planned);
        } else if (small(operation.memory)) {
            check_small_input(planned);
            if (operation.op == cli_op::write && !planned.deferred)
                guard_small_write(operation, planned.values[0], job.force_fuses, !job.no_verify && !job.dry_run);
        } else {
            check_pass_input(planned);
        }
    }
}

void run_operations(const cli_job& job)
{
    bool erased = false;
    if (job.erase) {
        erase_chip(job.dry_run, true);
        erased = true;
    }
    // A flash write needs erased flash: its erase comes right before the first write, so that
    // every read and verification before it sees the chip as it was.
    const bool erase_before_writes = !erased && !job.no_auto_erase && writes_flash(job);
    for (planned_operation& planned : plan) {
        switch (planned.operation->op) {
        case cli_op::read:
            read_memory(planned);
            break;
        case cli_op::write:
            if (erase_before_writes && !erased) {
                erase_chip(job.dry_run, false);
                erased = true;
            }
            write_memory(planned, job);
            break;
        case cli_op::verify:
            verify_memory(planned);
            break;
        }
    }
}

void reset_command_line_operations_state()
{
    plan.clear();
}
