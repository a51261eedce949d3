Dump: saves the flash and the EEPROM into build/flash-dump.bin and build/eeprom-dump.bin,
one byte per memory byte from address 0. With the board file of examples/program.cmd the
dump shows what that run programmed:

    ./build/kestrel-sim --board build/demo.board examples/dump.cmd

Begin
-CFG db/avr.cfg
-Sbf build/flash-dump.bin
-Sbe build/eeprom-dump.bin
End
