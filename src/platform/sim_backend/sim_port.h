// kestrel-sim's parallel port and clock: LPT1 at 0x378 with the simulated board behind it.
#pragma once

// From now on waits and port accesses also take their time on the real clock.
void sim_run_in_real_time();
