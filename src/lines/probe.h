// "-Probe": a wiring test of the adapter's lines that changes nothing on the chip, for a user
// with a meter, a logic probe or an LED on the cable.
#pragma once

// Shows each line's pin and register bit (a GPIO adapter's: its line on the chip), takes the
// lines over, then drives RESET, SCK, MOSI and each LED in turn high and low three times at
// 1 Hz, saying each level as it comes, and shows MISO's level at the start and whenever it
// changes (read ten times a second).
// RESET is left low after its turn, so the chip is held in reset while SCK and MOSI move:
// a few clock edges and no instruction. The lines stay taken; the run's release gives them
// back. Ctrl-C ends the probe as it ends any run.
void probe_lines();
