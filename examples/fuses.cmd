Fuse and lock bytes of an ATmega328P: shows the low fuse (read instruction 50 00), the high
fuse (58 08), the extended fuse (50 08) and the lock byte (58 00), each bit under its name;
a bit that shows 0 is programmed. Nothing on the chip changes. A new chip shows its factory
settings: low fuse 62 (internal 8 MHz oscillator divided by 8), high fuse d9, extended fuse
ff, lock byte ff.

    ./build/kestrel-sim --part ATmega328P examples/fuses.cmd
    ./build/kestrel-sim --part ATmega328P --board build/m328p.board examples/fuses.cmd

Begin
-CFG db/avr.cfg
-BF0 50 CKDIV8 CKOUT SUT1 SUT0 CKSEL3 CKSEL2 CKSEL1 CKSEL0
-BF1 5808 RSTDISBL DWEN SPIEN WDTON EESAVE BOOTSZ1 BOOTSZ0 BOOTRST
-AF0 5008 X X X X X BODLEVEL2 BODLEVEL1 BODLEVEL0
-AF1 58 X X BLB12 BLB11 BLB02 BLB01 LB2 LB1
End
