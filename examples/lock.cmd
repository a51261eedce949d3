Lock bits of an ATmega103: shows the lock bits (read instruction 58, LB2 and LB1 in bits
2 and 1), programs both (write instruction AC F9: lock mode 3, no more reading or writing
of flash and EEPROM until a chip erase) and shows them again. A later run of
examples/program.cmd erases the chip and with it the lock bits.

    ./build/kestrel-sim --board build/demo.board examples/lock.cmd

Begin
-CFG db/avr.cfg
-BF0 58 X X X X X LB2 LB1 X
-WF0 f9
-AF0 58 X X X X X LB2 LB1 X
End
