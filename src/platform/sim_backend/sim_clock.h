// kestrel-sim's clock against the real one: in real time every wait and every access of the
// host to the board (a port access, a GPIO line set or read) takes its time.
#pragma once

#include <cstdint>

// From now on waits and accesses also take their time on the real clock.
void sim_run_in_real_time();
// One access of the host to the board: in real time, the real clock is caught up every
// thousand or so.
void sim_paced_access();
// After a wait on the virtual clock: in real time, the real clock is caught up.
void sim_keep_pace();
