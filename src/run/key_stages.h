// The stages that hand the values of their keys to the line driver and the wire: the port,
// the wire's timing, and the lock/fuse reads and writes.
#pragma once

#include <cstdint>

// Selects the port that "-P" names (LPT1 without the key), or for a GPIO adapter opens its chip
// and checks its lines there.
void select_port_of_keys();

// Chooses the wire that "-CLK", "-WR" and "-Fast" ask for. A value that cannot be taken stops
// the run here, with the port selected and not yet touched.
void choose_wire_of_keys();

// The lock/fuse read or write key at position, read from its tokens and sent (a read returns
// the byte read). A command byte that is no hexadecimal number stops the run before anything
// is sent.
uint8_t read_lock_fuse_key(int position);
void write_lock_fuse_key(int position);
