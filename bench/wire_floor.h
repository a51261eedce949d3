// The floor of a job on the simulated board: the least time any legal wire could take at a
// target clock for the instructions the job needs, plus the chip's own write times.
//
// The floor's wire: each SCK level lasts at least 2 target cycles (3 from 12 MHz), and a level
// is a whole number of accesses, at least one (the SCK write itself), each access_ns long. SCK,
// MOSI and MISO are three different registers on the port, and on a GPIO chip MOSI must not
// change in the request that moves SCK (it settles while SCK is low, and a set is one edge), so
// a bit whose MOSI changes needs one more access in its low level, and a bit that is read one
// more in a level: per bit, low = max(L, 1 + MOSI changes) and high = max(L, 1 + reads)
// accesses, L the accesses that cover the minimum level. The instructions a job needs:
// Programming Enable after each RESET (at the start and after an erase) with the datasheets'
// 20 ms before it, the three signature reads, Chip Erase, one load per byte and one page write
// per page (byte mode: one write per byte), and one read per byte verified or saved. The chip's
// times are the simulated chip's (its slowest): erase, and each page or byte write. Polls,
// read-backs before byte writes, the access-time measurement and the release are not in the
// floor: they are the margin.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "sim_job.h"

struct floor_wire {
    uint32_t access_ns;      // one access
    unsigned level;          // accesses per level
    bool mosi = false;       // MOSI as the last bit left it
    uint64_t accesses = 0;
    uint64_t instructions = 0;
    double chip_seconds = 0; // write times and datasheet waits

    explicit floor_wire(uint32_t khz, uint32_t access = default_access_ns) : access_ns(access)
    {
        const uint64_t cycles = khz >= 12000 ? 3 : 2;
        const uint64_t level_ns = (cycles * 1000000 + khz - 1) / khz;
        level = static_cast<unsigned>(std::max<uint64_t>(1, (level_ns + access_ns - 1) / access_ns));
    }

    // An instruction; the byte of index answer (2 or 3) is read, or none for -1.
    void send(uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, int answer)
    {
        const uint8_t bytes[4] = {b1, b2, b3, b4};
        for (int i = 0; i < 4; ++i)
            for (int bit = 7; bit >= 0; --bit) {
                const bool value = (bytes[i] >> bit) & 1;
                const unsigned low = 1 + (value != mosi ? 1 : 0);
                const unsigned high = 1 + (i == answer ? 1 : 0);
                accesses += std::max(level, low) + std::max(level, high);
                mosi = value;
            }
        ++instructions;
    }

    void enable()
    {
        chip_seconds += 0.020;
        send(0xAC, 0x53, 0x00, 0x00, 2);
    }

    void read_flash(uint32_t address)
    {
        send((address & 1) ? 0x28 : 0x20, static_cast<uint8_t>(address >> 9),
             static_cast<uint8_t>(address >> 1), 0x00, 3);
    }

    void load_flash(uint32_t address, uint8_t byte)
    {
        send((address & 1) ? 0x48 : 0x40, static_cast<uint8_t>(address >> 9),
             static_cast<uint8_t>(address >> 1), byte, -1);
    }

    double wire_seconds() const { return static_cast<double>(accesses) * access_ns * 1e-9; }
    double seconds() const { return wire_seconds() + chip_seconds; }
};

inline double flash_write_s() { return board_part().flash_write_us[1] * 1e-6; }

// The start of every run: the enable and the identification.
inline void start(floor_wire& w)
{
    w.enable();
    for (uint8_t index = 0; index < 3; ++index)
        w.send(0x30, 0x00, index, 0x00, 3);
}

inline void erase(floor_wire& w)
{
    w.send(0xAC, 0x80, 0x00, 0x00, -1);
    w.chip_seconds += board_part().erase_us * 1e-6;
    w.enable();
}

inline void program_pages(floor_wire& w, const std::string& image)
{
    const uint32_t page = board_part().page_bytes;
    for (uint32_t first = 0; first < image.size(); first += page) {
        const uint32_t end = std::min<uint32_t>(first + page, static_cast<uint32_t>(image.size()));
        bool erased = true;
        for (uint32_t a = first; a < end; ++a)
            erased = erased && static_cast<uint8_t>(image[a]) == 0xFF;
        if (erased)
            continue;
        for (uint32_t a = first; a < end; ++a)
            w.load_flash(a, static_cast<uint8_t>(image[a]));
        w.send(0x4C, static_cast<uint8_t>(first >> 9), static_cast<uint8_t>(first >> 1), 0x00, -1);
        w.chip_seconds += flash_write_s();
    }
}

// On an erased chip: every byte that is not 0xFF is written and waits its write time.
inline void program_bytes(floor_wire& w, const std::string& image)
{
    for (uint32_t a = 0; a < image.size(); ++a)
        if (static_cast<uint8_t>(image[a]) != 0xFF) {
            w.load_flash(a, static_cast<uint8_t>(image[a]));
            w.chip_seconds += flash_write_s();
        }
}

inline void read_all(floor_wire& w, uint32_t bytes)
{
    for (uint32_t a = 0; a < bytes; ++a)
        w.read_flash(a);
}

// A job of the floor benchmarks: a programming job (erase, program, verify) or a dump of the
// flash, at a target clock.
struct floor_job {
    const char* title;
    const char* part;
    uint32_t khz;
    uint32_t bytes;     // of flash programmed and verified, or read
    bool program;       // erase, program, verify; else a dump of the flash
    double target_s;    // the -Fast run's target, 0 for none
};

// The job run with either wire, with "-Adapter adapter_file" where it is given, on a board wired
// as wiring (the tool's own without it), each access taking access_ns.
inline sim_job_result run_floor_job(const floor_job& j, const std::string& database, const std::string& image,
                                    bool fast, const std::string& adapter_file = "",
                                    const adapter_definition* wiring = nullptr,
                                    uint32_t access_ns = default_access_ns)
{
    const std::string dump = std::string(P_tmpdir) + "/kestrel-bench-fast-dump-" + std::to_string(getpid());
    std::string keys = "Begin\n-CFG " + database + "\n";
    if (!adapter_file.empty())
        keys += "-Adapter " + adapter_file + "\n";
    if (fast)
        keys += "-Fast " + std::to_string(j.khz) + "\n";
    keys += j.program ? "-Erase\n-Ff " + image + "\n-Vf\n" : "-Sbf " + dump + "\n";
    keys += "End\n";
    const std::string command = bench_file("kestrel-bench-fast.cmd", keys);
    const sim_job_result r = run_sim_job(j.part, command, j.khz, wiring, access_ns);
    std::remove(command.c_str());
    std::remove(dump.c_str());
    return r;
}

// The floor of the job for the image data, printed with what it is made of.
inline floor_wire job_floor(const floor_job& j, const std::string& data, uint32_t access_ns = default_access_ns)
{
    board_reset();
    board_select_part(j.part);
    floor_wire w(j.khz, access_ns);
    start(w);
    if (j.program) {
        erase(w);
        if (board_part().page_bytes != 0)
            program_pages(w, data);
        else
            program_bytes(w, data);
    }
    read_all(w, j.bytes);
    std::printf("%s\n", j.title);
    std::printf("  floor        %8.3f s: %llu instructions, %llu accesses (%u per level) = %.3f s of wire, "
                "%.3f s of chip writes and 20 ms waits\n",
                w.seconds(), static_cast<unsigned long long>(w.instructions),
                static_cast<unsigned long long>(w.accesses), w.level, w.wire_seconds(), w.chip_seconds);
    return w;
}
