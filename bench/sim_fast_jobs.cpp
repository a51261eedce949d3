// Whole jobs on the simulated board (1 us per port access) with the faithful wire and with
// "-Fast", against the floor of wire_floor.h: the least time any legal wire on this port could
// take at this target clock for the instructions the job needs, plus the chip's own write
// times.
#include <cstdio>
#include <string>
#include <vector>

#include "sim_job.h"
#include "wire_floor.h"

namespace {

struct outcome {
    sim_job_result faithful;
    sim_job_result fast;
    double floor_s;
};

outcome measure(const floor_job& j, const std::string& database)
{
    const std::string data = bench_image(j.bytes);
    const std::string image = bench_file("kestrel-bench-fast.bin", data);
    outcome o{};
    o.faithful = run_floor_job(j, database, image, false);
    o.fast = run_floor_job(j, database, image, true);
    std::remove(image.c_str());
    o.floor_s = job_floor(j, data).seconds();
    return o;
}

void report(const char* wire, const sim_job_result& r, double floor_s)
{
    std::printf("  %-12s %8.3f s, %9llu port accesses, status %d, %llu violations, %5.1f %% over the floor\n",
                wire, r.simulated_seconds, static_cast<unsigned long long>(r.port_accesses), r.status,
                static_cast<unsigned long long>(r.violations), (r.simulated_seconds / floor_s - 1) * 100);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string database = chip_database(argc, argv);
    const floor_job jobs[] = {
        {"ATmega16 at 1000 kHz: erase, program 6 KiB, verify", "ATmega16", 1000, 6144, true, 1.9},
        {"ATmega16 at 16000 kHz: erase, program 6 KiB, verify", "ATmega16", 16000, 6144, true, 1.45},
        {"ATmega128 at 1000 kHz: erase, program 128 KiB, verify", "ATmega128", 1000, 131072, true, 37},
        {"ATmega128 at 1000 kHz: read the whole flash", "ATmega128", 1000, 131072, false, 17.1},
        {"ATmega128 at 16000 kHz: read the whole flash", "ATmega128", 16000, 131072, false, 11.8},
        {"ATmega328P at 1000 kHz: erase, program 32 KiB, verify", "ATmega328P", 1000, 32768, true, 0},
        {"ATmega328P at 16000 kHz: erase, program 32 KiB, verify", "ATmega328P", 16000, 32768, true, 0},
        {"AT90S8515 at 1000 kHz: erase, program 3000 bytes byte by byte, verify", "AT90S8515", 1000, 3000,
         true, 0},
    };
    bool all_met = true;
    double m328p[2] = {0, 0};
    for (const floor_job& j : jobs) {
        const outcome o = measure(j, database);
        report("faithful", o.faithful, o.floor_s);
        report("-Fast", o.fast, o.floor_s);
        const bool near = o.fast.simulated_seconds <= o.floor_s * 1.05;
        const bool clean = o.fast.status == 0 && o.fast.violations == 0;
        std::printf("  targets      within 5 %% of the floor: %s", near ? "met" : "NOT MET");
        if (j.target_s > 0)
            std::printf("; under %.2f s: %s", j.target_s,
                        o.fast.simulated_seconds < j.target_s ? "met" : "NOT MET");
        std::printf("; status 0 without violations: %s\n", clean ? "met" : "NOT MET");
        all_met = all_met && near && clean && (j.target_s == 0 || o.fast.simulated_seconds < j.target_s);
        if (std::string(j.part) == "ATmega328P")
            m328p[j.khz == 1000 ? 0 : 1] = o.fast.simulated_seconds;
        std::fflush(stdout);
    }
    const double speedup = m328p[0] / m328p[1];
    std::printf("ATmega328P: -Fast 16000 is %.2f times as fast as -Fast 1000 (target at least 1.4): %s\n",
                speedup, speedup >= 1.4 ? "met" : "NOT MET");
    all_met = all_met && speedup >= 1.4;
    return all_met ? 0 : 1;
}
