// The stages of a job in run order, listed once: the run walks the list, and the check of the
// job walks the part of it that follows the check's own stage.
#pragma once

#include <cstdint>

#include "command/keys.h"
#include "memops/memory.h"

enum class stage_kind : uint8_t {
    choose_adapter,             // "-Adapter": a built-in adapter or a definition file
    read_inputs,                // the files the passes read, before the port is touched
    select_port,                // the LPT port of "-P", or a GPIO adapter's chip
    read_timing,                // "-CLK", "-WR", "-Fast"
    search_adapter,             // "-Adapter auto": each built-in pin-out until the chip answers
    probe_lines,                // "-Probe": the wiring test, in place of the job
    enable_programming,         // the reset pulses and Programming Enable
    read_lock_fuse,             // "-BF0", "-BF1", "-AF0", "-AF1": the bits under their names
    identify_chip,              // the signature in the database of "-CFG", or the type of "-T"
    check_job,                  // what the stages after it would stop on, found before them
    read_fuses,                 // "-Fuses": the fuses as the run found them, decoded
    save_memory,                // "-Sbf", "-Sbe", "-Saf", "-Sae": a dump of the whole memory
    erase_chip,                 // "-Erase": Chip Erase, then Programming Enable
    check_erased,               // "-Cf", "-Ce": every byte reads 0xFF
    enable_programming_again,   // before programming, where the wire enters the mode anew
    program_memory,             // "-Ff", "-Fe"
    verify_memory,              // "-Vfo" or "-Vf", "-Veo" or "-Ve"; without a file, a line
    write_lock_fuse,            // "-WF0", "-WF1"
    release_lines,              // the lines released, with the settling wait; the port closed
    close_files,                // every file the run still holds; a failed close stops the run
};

// A stage runs in every run when it names no key, otherwise when the command file holds one of
// the keys it names; but the stages of the job itself, from the programming enable to the
// last lock/fuse read, do not run with "-Probe", whose wiring test stands in their place.
struct run_stage {
    stage_kind kind;
    uint8_t key_count = 0;
    key_id keys[2] = {};
    const memory_description* memory = nullptr;   // the memory of a pass
};

inline constexpr run_stage run_stages[] = {
    {stage_kind::choose_adapter},
    {stage_kind::read_inputs},
    {stage_kind::select_port},
    {stage_kind::read_timing},
    {stage_kind::search_adapter, 1, {key_id::adapter}},
    {stage_kind::probe_lines, 1, {key_id::probe}},
    {stage_kind::enable_programming},
    {stage_kind::read_lock_fuse, 1, {key_id::bf0}},
    {stage_kind::read_lock_fuse, 1, {key_id::bf1}},
    {stage_kind::identify_chip},
    {stage_kind::check_job},
    {stage_kind::read_fuses, 1, {key_id::fuses}},
    {stage_kind::save_memory, 1, {key_id::sbf}, &flash_memory},
    {stage_kind::save_memory, 1, {key_id::sbe}, &eeprom_memory},
    {stage_kind::erase_chip, 1, {key_id::erase}},
    {stage_kind::check_erased, 1, {key_id::cf}, &flash_memory},
    {stage_kind::check_erased, 1, {key_id::ce}, &eeprom_memory},
    {stage_kind::enable_programming_again, 2, {key_id::ff, key_id::fe}},
    {stage_kind::program_memory, 1, {key_id::ff}, &flash_memory},
    {stage_kind::program_memory, 1, {key_id::fe}, &eeprom_memory},
    {stage_kind::verify_memory, 0, {}, &flash_memory},
    {stage_kind::verify_memory, 0, {}, &eeprom_memory},
    {stage_kind::save_memory, 1, {key_id::saf}, &flash_memory},
    {stage_kind::save_memory, 1, {key_id::sae}, &eeprom_memory},
    {stage_kind::write_lock_fuse, 1, {key_id::wf0}},
    {stage_kind::write_lock_fuse, 1, {key_id::wf1}},
    {stage_kind::read_lock_fuse, 1, {key_id::af0}},
    {stage_kind::read_lock_fuse, 1, {key_id::af1}},
    {stage_kind::release_lines},
    {stage_kind::close_files},
};

// Whether the stage runs in this run's job: it names no key, or the command file holds one,
// and it is not a stage of the job in a run of "-Probe". The search runs for "-Adapter auto"
// only.
bool stage_runs(const run_stage& stage);
