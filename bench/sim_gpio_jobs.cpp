// Whole jobs through a Raspberry Pi's header (examples/raspberry-pi.adapter) on the simulated
// host's GPIO chip, with the faithful wire and with "-Fast": the line changes (sets) and reads
// per bit each wire makes, and the time against the floor of wire_floor.h, with a line change of
// 1 us and of a slower host's 5 us.
#include <cstdio>
#include <string>

#include "adapter/adapter_file.h"
#include "sim_job.h"
#include "wire_floor.h"

namespace {

struct gpio_job {
    floor_job job;
    uint32_t line_ns;   // one line change, and one read
};

void report(const char* wire, const sim_job_result& r, double floor_s)
{
    const double bits = static_cast<double>(r.instructions) * 32;
    std::printf("  %-12s %8.3f s, %9llu line changes (%.2f a bit), %8llu reads (%.2f a bit), status %d, "
                "%llu violations, %5.1f %% over the floor\n",
                wire, r.simulated_seconds, static_cast<unsigned long long>(r.lines.sets),
                static_cast<double>(r.lines.sets) / bits, static_cast<unsigned long long>(r.lines.reads),
                static_cast<double>(r.lines.reads) / bits, r.status, static_cast<unsigned long long>(r.violations),
                (r.simulated_seconds / floor_s - 1) * 100);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string database = chip_database(argc, argv);
    const std::string adapter_file = "examples/raspberry-pi.adapter";
    const adapter_reading pi = read_adapter_file(adapter_file);
    if (!pi.ok()) {
        std::fprintf(stderr, "%s (run it from the top of the tree)\n", adapter_fault_message(pi.fault).c_str());
        return 2;
    }
    const gpio_job jobs[] = {
        {{"ATmega328P at 1000 kHz, line change 1 us: erase, program 32 KiB, verify", "ATmega328P", 1000, 32768,
          true, 0},
         1000},
        {{"ATmega328P at 16000 kHz, line change 1 us: erase, program 32 KiB, verify", "ATmega328P", 16000, 32768,
          true, 0},
         1000},
        {{"ATmega328P at 1000 kHz, line change 5 us: erase, program 32 KiB, verify", "ATmega328P", 1000, 32768,
          true, 0},
         5000},
        {{"ATmega128 at 1000 kHz, line change 1 us: read the whole flash", "ATmega128", 1000, 131072, false, 0},
         1000},
    };
    bool all_met = true;
    for (const gpio_job& g : jobs) {
        const std::string data = bench_image(g.job.bytes);
        const std::string image = bench_file("kestrel-bench-gpio.bin", data);
        const sim_job_result faithful =
            run_floor_job(g.job, database, image, false, adapter_file, &pi.definition, g.line_ns);
        const sim_job_result fast = run_floor_job(g.job, database, image, true, adapter_file, &pi.definition, g.line_ns);
        std::remove(image.c_str());
        const double floor_s = job_floor(g.job, data, g.line_ns).seconds();
        report("faithful", faithful, floor_s);
        report("-Fast", fast, floor_s);
        const bool near = fast.simulated_seconds <= floor_s * 1.05;
        const bool clean = faithful.status == 0 && fast.status == 0 && faithful.violations == 0 && fast.violations == 0;
        std::printf("  targets      -Fast within 5 %% of the floor: %s; status 0 without violations: %s\n",
                    near ? "met" : "NOT MET", clean ? "met" : "NOT MET");
        all_met = all_met && near && clean;
        std::fflush(stdout);
    }
    return all_met ? 0 : 1;
}
