Identify through a Raspberry Pi's header: examples/raspberry-pi.adapter names the Pi's GPIO
chip and the lines of RESET, SCK, MOSI and MISO (the README's section on the Raspberry Pi
shows the wiring, the level shifter a 5 V target needs, and the gpio group). On the Pi:

    ./build/kestrel examples/raspberry-pi.cmd

On the simulated board, wired to the same lines:

    ./build/kestrel-sim --part ATmega328P --adapter examples/raspberry-pi.adapter examples/raspberry-pi.cmd

Nothing on the chip changes.

Begin
-CFG db/avr.cfg
-Adapter examples/raspberry-pi.adapter
End
