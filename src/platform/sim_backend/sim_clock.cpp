// The simulator's pace in real time: the virtual clock moves at once, and the real clock is
// waited for in steps short enough to notice Ctrl-C.
#include "platform/sim_backend/sim_clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/platform.h"
#include "platform/sim/board.h"

namespace {

bool realtime = false;
std::chrono::steady_clock::time_point real_start;
uint64_t virtual_start = 0;
unsigned accesses_since_pace = 0;
// Accesses are about 1 us each: the real clock is caught up every thousand or so.
constexpr unsigned accesses_per_pace = 1024;

}  // namespace

void sim_run_in_real_time()
{
    realtime = true;
    real_start = std::chrono::steady_clock::now();
    virtual_start = board_now_ns();
}

void sim_keep_pace()
{
    using namespace std::chrono;
    if (!realtime)
        return;
    for (;;) {
        const uint64_t virtual_ns = board_now_ns() - virtual_start;
        const auto real_ns = static_cast<uint64_t>(duration_cast<nanoseconds>(steady_clock::now() - real_start).count());
        if (virtual_ns <= real_ns || platform_interrupted())
            return;
        std::this_thread::sleep_for(nanoseconds(std::min<uint64_t>(virtual_ns - real_ns, 50000000)));
    }
}

void sim_paced_access()
{
    if (realtime && ++accesses_since_pace == accesses_per_pace) {
        accesses_since_pace = 0;
        sim_keep_pace();
    }
}
