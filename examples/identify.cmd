Identify only: enables programming, reads the signature and names the chip from the
chip database, then releases the target. Nothing on the chip changes.

    ./build/kestrel-sim examples/identify.cmd
    ./build/kestrel-sim --part ATmega16 examples/identify.cmd

Begin
-CFG db/avr.cfg
End
