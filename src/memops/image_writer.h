// Writing a dump in the format its name asks for: Intel HEX for .hex, .ihx, .ihex and .eep,
// S-records for .srec, .s19, .s28, .s37 and .mot, raw bytes for every other name. The dump
// loop feeds the writer the whole memory one byte at a time, from address 0, into the file
// create_dump_file made; a failed write stops the run as write_dump_byte does.
#pragma once

#include <cstdint>
#include <cstdio>

#include "memops/image_names.h"

// Data bytes per record: what avr-objcopy writes, and a line a person can read.
constexpr unsigned record_data_bytes = 16;

struct image_writer {
    FILE* file = nullptr;
    const char* name = nullptr;   // for the stop's message
    image_format format = image_format::raw;
    uint32_t memory_size = 0;   // chooses S1, S2 or S3
    uint32_t address = 0;       // of the next byte
    uint8_t record[record_data_bytes] = {};
    unsigned filled = 0;         // bytes waiting in record
    uint32_t data_records = 0;   // written so far, for the S-record count
};

// The writer for a dump of a memory of memory_size bytes into file under name. Writes what
// comes before the first byte (an S-record file's S0 header).
image_writer start_image_writer(FILE* file, const char* name, uint32_t memory_size);

// The byte at the writer's next address.
void put_image_byte(image_writer* writer, uint8_t byte);

// Writes the last data record and the end: Intel HEX's 01 record, the S-record count and the
// end record matching the data records (S9 after S1, S8 after S2, S7 after S3). The dump is
// then committed with commit_dump_file as before.
void finish_image_writer(image_writer* writer);
