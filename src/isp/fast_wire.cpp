// The fast wire: the serial programming interface clocked as fast as the target's clock allows
// on this port or GPIO chip.
//
// The AVR samples SCK with its own clock, so each SCK level must last at least 2 of its clock
// cycles below 12 MHz and 3 from 12 MHz on (t_SHSL, t_SLSH of the datasheets' serial
// programming characteristics). A level lasts a whole number of accesses (port accesses, or
// line changes of a GPIO chip, each one request to the kernel): the access time is measured
// once, and every level is held for the fewest accesses that cover its minimum, times
// clk_num. The MOSI write and the MISO read of a bit count towards the level they stand
// in: MOSI changes right after SCK falls (it must be valid one cycle before SCK rises and stay
// two after it, which the levels give), MISO is read last in the high level, long after the
// chip shifted it out on the falling edge. A bit whose MOSI does not change and whose answer
// is not used costs the two levels alone. SCK stays high after a byte's last bit: the next
// bit's falling edge ends that level.
#include "isp/fast_wire.h"

#include <algorithm>

#include "base/fatal_stop.h"
#include "isp/wire.h"
#include "lines/lines.h"
#include "lines/wait.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "target/target.h"

uint32_t fast_khz = 0;
uint32_t fast_access_ns = 0;
uint32_t fast_level_accesses = 0;

namespace {

// Accesses timed to find the access time (MISO reads on the port, line changes on a GPIO
// chip): the shortest counts, since an access slowed by the system (an interrupt, a bus
// transfer, a task switch) only makes a level longer than it has to be.
constexpr unsigned timed_accesses = 64;
constexpr unsigned clock_samples = 16;

// After the RESET pulse the datasheets ask at least 20 ms before Programming Enable.
constexpr uint32_t enable_wait_ms = 20;

// The time of one access with the cost of reading the clock taken off.
uint64_t measure_access_ns()
{
    uint64_t clock_cost = UINT64_MAX;
    for (unsigned i = 0; i < clock_samples; ++i) {
        const uint64_t before = platform_now_ns();
        clock_cost = std::min(clock_cost, platform_now_ns() - before);
    }
    uint64_t shortest = UINT64_MAX;
    for (unsigned i = 0; i < timed_accesses; ++i) {
        const uint64_t before = platform_now_ns();
        timed_access();
        const uint64_t took = platform_now_ns() - before;
        shortest = std::min(shortest, took > clock_cost ? took - clock_cost : 0);
    }
    // A clock too coarse to see one access gives 1 ns: levels then err on the long side.
    return std::max<uint64_t>(shortest, 1);
}

// Holds the level just written until it has lasted `used` of its accesses plus the rest.
void hold_sck(int level, unsigned used)
{
    for (unsigned i = used; i < fast_level_accesses; ++i)
        write_sck(level);
}

}  // namespace

void set_fast_clock(uint32_t khz)
{
    fast_khz = khz;
    fast_access_ns = 0;
    fast_level_accesses = 0;
}

uint32_t shortest_level_ns(uint32_t khz)
{
    const uint64_t cycles = khz >= 12000 ? 3 : 2;
    return static_cast<uint32_t>((cycles * 1000000 + khz - 1) / khz);
}

void start_fast_wire()
{
    // Measured and said once, at the run's first programming enable: the enable after an
    // erase goes on with the same levels.
    if (fast_access_ns != 0)
        return;
    fast_access_ns = static_cast<uint32_t>(std::min<uint64_t>(measure_access_ns(), UINT32_MAX));
    const uint32_t level_ns = shortest_level_ns(fast_khz);
    const uint64_t accesses = std::max<uint64_t>(1, (level_ns + fast_access_ns - 1) / fast_access_ns);
    fast_level_accesses = static_cast<uint32_t>(std::min<uint64_t>(accesses * clk_num, UINT32_MAX));
    console_detail("Fast wire", "target clock %u kHz, %s %u ns, %u %s per SCK level", fast_khz, access_name(),
                   fast_access_ns, fast_level_accesses, accesses_name());
}

uint8_t fast_exchange(uint8_t out, bool answer_used)
{
    if (platform_interrupted())
        interrupted_stop();
    uint8_t result = 0;
    for (int bit = 0; bit < 8; ++bit) {
        write_sck(0);
        const bool mosi_written = change_mosi(out & 0x80);
        out = static_cast<uint8_t>(out << 1);
        hold_sck(0, mosi_written ? 2 : 1);
        write_sck(1);
        if (answer_used) {
            hold_sck(1, 2);
            result = static_cast<uint8_t>(result << 1 | read_miso());
        } else {
            hold_sck(1, 1);
        }
    }
    return result;
}

void fast_reset_pulse()
{
    write_sck(0);
    for (unsigned i = 0; i < fast_level_accesses; ++i)
        set_reset(1);
    set_reset(0);
    wait_ms(enable_wait_ms * wr_num);
}

void report_fast_target_timing()
{
    if (target_chip.timing == nullptr)
        console_notice("Fast wire", "no write timing is known for %s: its writes get the fixed waits",
                       target_chip.type);
}

void fast_release()
{
    // Once the transceiver no longer drives the target, nothing on the board waits for the
    // lines: the last enable goes high at once.
    release_lines(0);
}

void reset_fast_wire_state()
{
    fast_khz = 0;
    fast_access_ns = 0;
    fast_level_accesses = 0;
}
