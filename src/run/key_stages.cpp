// The port, wire and lock/fuse stages: the keys' values, parsed, given to the lines and the wire.
#include "run/key_stages.h"

#include "command/lock_fuse_keys.h"
#include "command/wire_keys.h"
#include "isp/instructions.h"
#include "lines/gpio_chip.h"
#include "lines/lines.h"
#include "lines/port.h"

void select_port_of_keys()
{
    // A GPIO adapter has its chip in its definition: "-P" names a parallel port, and is not
    // read for it.
    if (chosen_adapter().transport == adapter_transport::gpio)
        select_gpio_chip();
    else
        select_port(read_port_key());
}

void choose_wire_of_keys()
{
    timing_values timing;
    read_timing_keys(&timing);
    choose_wire(timing.fast, timing.fast_khz, timing.clk_num, timing.wr_num);
}

uint8_t read_lock_fuse_key(int position)
{
    const lock_fuse_read_values read = lock_fuse_read_of(position);
    return read_lock_fuse(read.command, read.second, read.bit_names);
}

void write_lock_fuse_key(int position)
{
    const lock_fuse_write_values write = lock_fuse_write_of(position);
    write_lock_fuse(write.key, write.command, write.data);
}
