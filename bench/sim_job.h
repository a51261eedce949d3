// Shared by the simulator benchmarks: one whole run of the tool, in this process, on the
// simulated board (the recorder hands every port access to it and keeps no trace; a board
// wired to GPIO lines is driven through the simulated host's chip), and the report of its host
// and simulated times.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/recorder/recorder.h"
#include "platform/sim/board.h"
#include "platform/sim_backend/sim_gpio.h"
#include "run/run_sequence.h"
#include "run/tool_state.h"

struct sim_job_result {
    double host_seconds;
    uint64_t port_accesses;
    double simulated_seconds;
    double waited_seconds;   // the waits the tool made
    int status;
    uint64_t violations;     // protocol violations the board counted
    sim_gpio_counts lines;   // the sets and reads of a GPIO adapter's lines
    uint64_t instructions;   // the instructions the chip took, of 32 bits each
};

// A file of this content in the temporary directory; its name.
inline std::string bench_file(const char* stem, const std::string& content)
{
    std::string path = std::string(P_tmpdir) + "/" + stem + "-" + std::to_string(getpid());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(content.data(), 1, content.size(), file) != content.size() || std::fclose(file) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return path;
}

// The chip database: the first argument, or db/avr.cfg when run from the top of the tree.
inline std::string chip_database(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : "db/avr.cfg";
    if (access(path.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "usage: %s [CHIP_DATABASE]  (default db/avr.cfg: run it from the top of the tree)\n",
                     argv[0]);
        std::exit(2);
    }
    return path;
}

// Bytes of a fixed pseudo-random sequence, the same in every run.
inline std::string bench_image(size_t length)
{
    std::string data(length, '\0');
    uint32_t state = 12345;
    for (char& c : data) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 23);
    }
    return data;
}

// A whole run on a fresh board with this part, whose target runs at target_khz (for the
// board's check of the SCK levels), wired as the adapter given (the tool's own board without
// one), each access of the host taking access_ns.
inline sim_job_result run_sim_job(const char* part, const std::string& command_file,
                                  uint32_t target_khz = default_target_khz,
                                  const adapter_definition* wiring = nullptr,
                                  uint32_t access_ns = default_access_ns)
{
    reset_tool_state();
    recorder_reset();
    recorder_set_recording(false);
    recorder_attach_board(true);
    board_reset();
    board_select_part(part);
    board_set_target_khz(target_khz);
    board_set_access_ns(access_ns);
    if (wiring != nullptr)
        board_wire_as(*wiring);
    sim_gpio_wire_host(board_adapter());
    char tool[] = "kestrel-sim";
    std::string path = command_file;
    char* argv[] = {tool, path.data(), nullptr};

    sim_job_result r{};
    const auto start = std::chrono::steady_clock::now();
    try {
        r.status = run_sequence(2, argv);
    } catch (const recorded_exit& e) {
        r.status = e.status;
    }
    r.host_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.port_accesses = board_statistics().port_accesses;
    r.simulated_seconds = static_cast<double>(board_now_ns()) / 1e9;
    r.waited_seconds = static_cast<double>(recorder_now_ms()) / 1e3;
    for (uint64_t count : board_statistics().violations)
        r.violations += count;
    for (uint64_t count : board_statistics().instructions)
        r.instructions += count;
    r.lines = sim_gpio_accesses();
    return r;
}

// The board's own share of an access: the line driver's access pattern (per bit four control
// writes, a data write and a status read) straight into the board, in programming mode.
inline double board_ns_per_access()
{
    board_reset();
    board_port_write(0, 0x04);   // transceiver on, RESET high
    board_port_write(0, 0x00);   // RESET low: serial programming
    constexpr unsigned bits = 4000000;
    unsigned sink = 0;
    const uint64_t before = board_statistics().port_accesses;
    const auto start = std::chrono::steady_clock::now();
    for (unsigned i = 0; i < bits; ++i) {
        board_port_write(2, 0x00);
        board_port_write(0, static_cast<uint8_t>((i >> 3) & 1));
        board_port_write(2, 0x00);
        board_port_write(2, 0x04);
        sink += board_port_read(1);
        board_port_write(2, 0x00);
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (sink == 1)
        std::printf(" ");
    return ns / static_cast<double>(board_statistics().port_accesses - before);
}

inline void report_sim_job(const char* title, const sim_job_result& r, double mandated_seconds,
                           const char* mandated_detail)
{
    const double ns_per_access = r.host_seconds * 1e9 / static_cast<double>(r.port_accesses);
    std::printf("%s\n", title);
    std::printf("  exit status           %d\n", r.status);
    std::printf("  host wall time        %.3f s\n", r.host_seconds);
    std::printf("  port accesses         %llu, %.1f ns of host time each (goal: under 50 ns)\n",
                static_cast<unsigned long long>(r.port_accesses), ns_per_access);
    std::printf("  simulated time        %.3f s: the tool's waits %.3f s + port accesses %.3f s at %u ns\n",
                r.simulated_seconds, r.waited_seconds, r.simulated_seconds - r.waited_seconds,
                default_access_ns);
    std::printf("  waits the job needs   %.3f s: %s\n", mandated_seconds, mandated_detail);
    std::printf("  speed-up              %.0f times real hardware\n", r.simulated_seconds / r.host_seconds);
    std::fflush(stdout);
}
