Program and verify: erases the chip, checks that it reads as erased, programs the flash
from examples/blink.bin and the EEPROM from examples/settings.bin, verifies both and
saves what the chip holds afterwards as build/flash-after.bin and build/eeprom-after.bin.
For the default part of kestrel-sim (ATmega103):

    ./build/kestrel-sim --board build/demo.board examples/program.cmd

The tool reads the keys between the two words below; these lines are skipped.

Begin
-CFG db/avr.cfg
-Erase
-Cf
-Ce
-Ff  examples/blink.bin
-Fe  examples/settings.bin
-Vf
-Ve
-Saf build/flash-after.bin
-Sae build/eeprom-after.bin
End
