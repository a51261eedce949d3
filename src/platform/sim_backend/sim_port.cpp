// The port operations of kestrel-sim: a standard PC with one parallel port, LPT1 at 0x378,
// whose registers drive the simulated board. As with the real port, the registers are
// reached only between opening and closing the port; waits move the board's virtual clock,
// and in real time the real clock too (sim_clock.h).
#include <cstdio>

#include "platform/platform.h"
#include "platform/sim/board.h"
#include "platform/sim_backend/sim_clock.h"

namespace {

constexpr uint8_t board_lpt = 1;
constexpr uint16_t board_base = 0x378;

bool port_open = false;
char error_text[200] = "";

bool refuse_closed()
{
    std::snprintf(error_text, sizeof error_text,
                  "LPT%u is not open: the simulated board's port was used before it was opened "
                  "or after it was closed",
                  board_lpt);
    return false;
}

// The tool asks for the base first and reports a port without one, with this reason.
void say_no_such_port(uint8_t lpt_number)
{
    std::snprintf(error_text, sizeof error_text,
                  "the simulated PC has LPT1 (0x378) only, where the board is; use -P 1 or "
                  "leave -P out (-P %u given)",
                  lpt_number);
}

}  // namespace

lpt_port platform_find_lpt(uint8_t lpt_number)
{
    if (lpt_number == board_lpt)
        return {true, board_base};
    say_no_such_port(lpt_number);
    return {false, 0};
}

// The simulated PC has no device nodes: its one port is reached by its number.
bool platform_find_lpt_device(const char* path, uint8_t*)
{
    std::snprintf(error_text, sizeof error_text,
                  "the simulated PC has LPT1 (0x378) only, where the board is, and no device "
                  "node: use -P 1 or leave -P out (-P %s given)",
                  path);
    return false;
}

bool platform_port_open(uint8_t lpt_number)
{
    if (lpt_number != board_lpt) {
        say_no_such_port(lpt_number);
        return false;
    }
    port_open = true;
    return true;
}

bool platform_port_write(unsigned offset, uint8_t value)
{
    if (!port_open)
        return refuse_closed();
    board_port_write(offset, value);
    sim_paced_access();
    return true;
}

bool platform_port_read(unsigned offset, uint8_t* value)
{
    if (!port_open)
        return refuse_closed();
    *value = board_port_read(offset);
    sim_paced_access();
    return true;
}

void platform_port_close() { port_open = false; }

const char* platform_error() { return error_text; }

void platform_wait_ms(uint32_t ms)
{
    board_advance_us(uint64_t{ms} * 1000);
    sim_keep_pace();
}

// The board's clock, on which every access and wait takes its time, even in real time.
uint64_t platform_now_ns() { return board_now_ns(); }
