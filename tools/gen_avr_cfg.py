#!/usr/bin/env python3
"""Writes db/avr.cfg, the chip database shipped with Kestrel, from the AVR parts table.

Usage: gen_avr_cfg.py [PARTS_TSV OUTPUT]

Without arguments it reads tools/avr-parts.tsv and rewrites db/avr.cfg; a test of the build
regenerates the file into the build directory and fails where it differs from the committed one.

One record per line: id0 id1 id2 name flash_bytes eeprom_bytes page_bytes. Only parts of the
AT90S, AT90CAN, AT90PWM, AT90USB, ATmega and ATtiny families that can be programmed over the
serial (ISP) interface are written: those with every serial programming fact filled in. Records keep the table's order,
so where several parts share a signature the first, the family's base part, names the chip.
The file holds records only: the tool stops its search at anything else.
"""

import csv
import sys
from pathlib import Path

# The top of the source tree.
TOP = Path(__file__).resolve().parent.parent

FAMILIES = ("AT90S", "AT90CAN", "AT90PWM", "AT90USB", "ATmega", "ATtiny")

# The serial programming facts: write delays, erase time and read-back values of the
# Read/Write Program and EEPROM Memory instructions.
ISP_COLUMNS = (
    "flash_wd_min_us",
    "flash_wd_max_us",
    "eeprom_wd_min_us",
    "eeprom_wd_max_us",
    "chip_erase_us",
    "flash_readback",
    "eeprom_readback",
)


def is_isp_part(row):
    return row["part"].startswith(FAMILIES) and all(
        row[column] not in ("", "-") for column in ISP_COLUMNS
    )


def record_line(row):
    ids = " ".join(f"{int(row[column], 16):02x}" for column in ("sig0", "sig1", "sig2"))
    return (
        f"{ids} {row['part']:<15} {int(row['flash_bytes']):>6} "
        f"{int(row['eeprom_bytes']):>5} {int(row['flash_page_bytes']):>3}"
    )


def main(argv):
    if len(argv) == 1:
        argv = [argv[0], TOP / "tools" / "avr-parts.tsv", TOP / "db" / "avr.cfg"]
    if len(argv) != 3:
        sys.exit("usage: gen_avr_cfg.py [PARTS_TSV OUTPUT]")
    with open(argv[1], newline="") as table:
        rows = [row for row in csv.DictReader(table, delimiter="\t") if is_isp_part(row)]
    lines = [record_line(row) for row in rows]
    with open(argv[2], "w", newline="\n") as output:
        output.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv)
