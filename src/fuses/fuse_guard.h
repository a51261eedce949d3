// The guard of a fuse or lock write: whether it must stop because it would take the chip out
// of reach of a serial programmer, and the lines it prints when it goes on. One judgement for
// every interface that writes fuses; each says in its own words how to go past a stop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fuses/fuse_table.h"

struct fuse_guard_line {
    const char* label;   // "Warning" or "Note"
    std::string text;    // "lfuse 0x00: CKSEL 0000 (external clock): from its next reset ..."
    bool kept = false;   // the note of a bit the chip keeps whatever the write sends
};

struct fuse_guard {
    bool stop = false;
    // When it stops: "hfuse 0x59 would take the ATmega328P out of reach of this programmer:"
    // and each field that does it, with what brings the chip back.
    std::string reason;
    // When it goes on: a warning for each clock the board may lack and for a divided clock,
    // a note for a bit the chip keeps; with forced, the lock-outs as warnings first.
    std::vector<fuse_guard_line> lines;
};

// The guard for writing value into this byte of the part, judged on the new value alone (the
// chip is not read for it). Nothing to say for a byte the fuse table does not describe.
fuse_guard guard_fuse_write(const fuse_part& part, fuse_kind kind, uint8_t value, bool forced);

// The part a write must be judged for besides the one the run goes on as (taken, nullptr when
// the parts table lacks it): the part the chip's signature names, when its fuses are described
// and are not taken's. A run may go on as a record other than the chip's own (a database
// record chosen by name, a part named over the signature), but the fuses that cut a chip off
// are the chip's. nullptr when there is no other part to judge.
const fuse_part* other_judged_part(const fuse_part* taken, const uint8_t signature[3]);

// One guard of two judgements of a write, the run's part's first: it stops when either stops,
// with the first stop's reason; when it goes on, each line of both once.
fuse_guard joined_guard(fuse_guard taken, const fuse_guard& other);
