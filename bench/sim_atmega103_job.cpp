// A full ATmega103 job on the simulated board: erase, program all 128 KiB in 256-byte pages,
// verify and dump. Goal: under 3 s of host time, under 50 ns per port access.
#include <cstdio>

#include "sim_job.h"

int main(int argc, char** argv)
{
    const std::string database = chip_database(argc, argv);
    const std::string image = bench_file("kestrel-bench-m103.bin", bench_image(131072));
    const std::string dump = std::string(P_tmpdir) + "/kestrel-bench-m103-dump-" + std::to_string(getpid());
    const std::string command = bench_file(
        "kestrel-bench-m103.cmd", "Begin\n-CFG " + database + "\n-Erase\n-Ff " + image +
                                      "\n-Vf\n-Saf " + dump + "\nEnd\n");
    const sim_job_result r = run_sim_job("ATmega103", command);

    // Four programming enables (start, after the erase, before programming, before the
    // verification) of 25 + 100 + 100 + 50 + 50 ms, the erase's 100 + 100 ms, 512 page
    // writes and the closing one of 100 ms each, and the release's 50 ms.
    const double mandated = 4 * 0.325 + 0.2 + 513 * 0.1 + 0.05;
    report_sim_job("ATmega103: erase, program 131072 bytes in pages, verify, dump", r, mandated,
                   "4 enables x 325 ms, erase 200 ms, 513 page writes x 100 ms, release 50 ms");
    std::printf("  goal                  under 3 s of host time: %s\n", r.host_seconds < 3.0 ? "met" : "NOT MET");
    std::printf("  the board alone       %.1f ns per port access\n", board_ns_per_access());
    std::remove(image.c_str());
    std::remove(dump.c_str());
    std::remove(command.c_str());
    return r.status == 0 ? 0 : 1;
}
