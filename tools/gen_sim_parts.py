#!/usr/bin/env python3
"""Writes src/platform/sim/part_table.cpp, the simulated board's compiled-in part facts, from
the AVR parts table.

Usage: gen_sim_parts.py [PARTS_TSV OUTPUT]

Without arguments it reads tools/avr-parts.tsv and rewrites src/platform/sim/part_table.cpp; a
test of the build regenerates the file into the build directory and fails where it differs from
the committed one.

Every row of the table becomes one part_info record (see src/platform/sim/parts.h): signature,
memory and page sizes, write and erase times, the values a read returns while a write is in
progress, and the lock and fuse instructions decoded from their bit patterns. In a pattern a
byte is two hex digits (fixed) or eight bit characters, most significant first: 0 and 1 fixed,
x ignored, i a data bit written, o a bit read back.
"""

import csv
import sys
from pathlib import Path

# The top of the source tree.
TOP = Path(__file__).resolve().parent.parent

# Register numbers of the lock and fuse bytes inside the chip model.
LOCK, FUSE, HFUSE, EFUSE = 0, 1, 2, 3
CONST_ONE, CONST_ZERO = -1, -2

# Parts whose read instruction shows the lock bits at other places than the write instruction
# takes them (their datasheets: read "12.. ...." with LB1 in bit 7 and LB2 in bit 6, write
# "1111 1211" with LB2 in bit 2 and LB1 in bit 1). The AT90S2343 shows its fuses SPIEN (bit 5)
# and RCEN (bit 0) in the same answer. Maps an output bit to (register, bit).
READ_OVERRIDES = {
    "AT90S2343": {7: (LOCK, 1), 6: (LOCK, 2), 5: (FUSE, 5), 0: (FUSE, 0)},
    "AT90S8535": {7: (LOCK, 1), 6: (LOCK, 2)},
}


def parse_pattern(text):
    """Four bytes of a pattern: for each (mask of fixed bits, their values, {bit: char})."""
    pattern = []
    for token in text.split():
        if len(token) == 2:
            pattern.append((0xFF, int(token, 16), {}))
            continue
        assert len(token) == 8, text
        mask = value = 0
        special = {}
        for position, char in enumerate(token):
            bit = 7 - position
            if char in "01":
                mask |= 1 << bit
                value |= int(char) << bit
            elif char in "io":
                special[bit] = char
            else:
                assert char == "x", text
        pattern.append((mask, value, special))
    assert len(pattern) == 4, text
    return pattern


def parse_write(text, register):
    b1, b2, b3, b4 = parse_pattern(text)
    assert b1[:2] == (0xFF, 0xAC), text
    data_byte, data_mask = None, 0
    for index, (_, _, special) in enumerate((b2, b3, b4), start=2):
        bits = [bit for bit, char in special.items() if char == "i"]
        if bits:
            assert data_byte is None, text
            data_byte = index
            data_mask = sum(1 << bit for bit in bits)
    assert data_byte is not None, text
    # In the second byte the fixed bits around the data bits name the instruction; in the
    # third or fourth they are only what to write there, not a condition for a match.
    b2_mask, b2_value = b2[0], b2[1]
    b3_mask, b3_value = (b3[0], b3[1]) if data_byte != 3 else (0, 0)
    return {"b2": (b2_mask, b2_value), "b3": (b3_mask, b3_value), "data_byte": data_byte,
            "data_mask": data_mask, "register": register}


def parse_read(text, register):
    b1, b2, b3, b4 = parse_pattern(text)
    assert b1[0] == 0xFF, text
    sources = {}
    mask, value, special = b4
    for bit in range(8):
        if special.get(bit) == "o":
            sources[bit] = (register, bit)
        elif mask & (1 << bit) and not value & (1 << bit):
            sources[bit] = CONST_ZERO
    return {"b1": b1[1], "b2": (b2[0], b2[1]), "b3": (b3[0], b3[1]), "sources": sources}


def lock_fuse_instructions(row):
    writes = []
    for column, register in (("write_lock", LOCK), ("write_fuse", FUSE), ("write_hfuse", HFUSE),
                             ("write_efuse", EFUSE)):
        if row[column] != "-":
            writes.append(parse_write(row[column], register))
    writable = {}
    for write in writes:
        writable.setdefault(write["register"], 0)
        writable[write["register"]] |= write["data_mask"]

    reads = []
    for column, register in (("read_lock", LOCK), ("read_fuse", FUSE), ("read_hfuse", HFUSE),
                             ("read_efuse", EFUSE)):
        if row[column] == "-":
            continue
        read = parse_read(row[column], register)
        # One instruction that shows lock and fuse bits together is listed under both names.
        same = [r for r in reads if (r["b1"], r["b2"], r["b3"]) == (read["b1"], read["b2"], read["b3"])]
        if same:
            for bit, source in read["sources"].items():
                same[0]["sources"].setdefault(bit, source)
        else:
            reads.append(read)

    for read in reads:
        read["sources"].update(READ_OVERRIDES.get(row["part"], {}))
        for bit, source in list(read["sources"].items()):
            # A bit of the low or high fuse that no write instruction reaches is SPIEN,
            # programmed (0): it cannot be changed in serial mode, and serial mode would not work
            # with it unprogrammed. The extended fuse's unused bits are simply unprogrammed.
            if isinstance(source, tuple) and source[0] in (FUSE, HFUSE):
                if not writable.get(source[0], 0) & (1 << source[1]):
                    read["sources"][bit] = CONST_ZERO

    lock_bits = []
    for write in writes:
        if write["register"] == LOCK:
            lock_bits = [bit for bit in range(8) if write["data_mask"] & (1 << bit)]
    return reads, writes, lock_bits


def source_code(source):
    if source is None:
        return CONST_ONE
    if isinstance(source, tuple):
        return source[0] * 8 + source[1]
    return source


def poll_values(text):
    first, second = (int(v, 16) for v in text.split(","))
    return f"{{0x{first:02x}, 0x{second:02x}}}"


def part_record(row):
    reads, writes, lock_bits = lock_fuse_instructions(row)
    sig = ", ".join(f"0x{int(row[c], 16):02x}" for c in ("sig0", "sig1", "sig2"))
    lb1 = lock_bits[0] if len(lock_bits) > 0 else 0xFF
    lb2 = lock_bits[1] if len(lock_bits) > 1 else 0xFF
    read_text = ", ".join(
        "{0x%02x, 0x%02x, 0x%02x, 0x%02x, 0x%02x, {%s}}" % (
            r["b1"], r["b2"][0], r["b2"][1], r["b3"][0], r["b3"][1],
            ", ".join(str(source_code(r["sources"].get(bit))) for bit in range(8)))
        for r in reads)
    write_text = ", ".join(
        "{0x%02x, 0x%02x, 0x%02x, 0x%02x, %d, 0x%02x, %d}" % (
            w["b2"][0], w["b2"][1], w["b3"][0], w["b3"][1], w["data_byte"], w["data_mask"],
            w["register"])
        for w in writes)
    return (
        f'    {{"{row["part"]}", {{{sig}}}, {int(row["flash_bytes"])}, {int(row["flash_page_bytes"])}, '
        f'{int(row["eeprom_bytes"])},\n'
        f'     {{{int(row["flash_wd_min_us"])}, {int(row["flash_wd_max_us"])}}}, '
        f'{{{int(row["eeprom_wd_min_us"])}, {int(row["eeprom_wd_max_us"])}}}, {int(row["chip_erase_us"])}, '
        f'{poll_values(row["flash_readback"])}, {poll_values(row["eeprom_readback"])},\n'
        f'     0x{lb1:02x}, 0x{lb2:02x}, {"true" if row["read_lock"] == "-" else "false"},\n'
        f'     {len(reads)}, {{{read_text}}},\n'
        f'     {len(writes)}, {{{write_text}}}}},'
    )


def main(argv):
    if len(argv) == 1:
        argv = [argv[0], TOP / "tools" / "avr-parts.tsv", TOP / "src" / "platform" / "sim" / "part_table.cpp"]
    if len(argv) != 3:
        sys.exit("usage: gen_sim_parts.py [PARTS_TSV OUTPUT]")
    with open(argv[1], newline="") as table:
        rows = list(csv.DictReader(table, delimiter="\t"))
    lines = [
        "// Generated by tools/gen_sim_parts.py from the AVR parts table. Do not edit by hand:",
        "// change the table or the script and run it again.",
        '#include "platform/sim/parts.h"',
        "",
        "const part_info part_table[] = {",
    ]
    lines += [part_record(row) for row in rows]
    lines += [
        "};",
        "",
        "const unsigned part_count = sizeof part_table / sizeof part_table[0];",
        "",
    ]
    largest_flash = max(int(r["flash_bytes"]) for r in rows)
    largest_eeprom = max(int(r["eeprom_bytes"]) for r in rows)
    largest_page = max(int(r["flash_page_bytes"]) for r in rows)
    lines += [
        f"static_assert(max_flash_bytes >= {largest_flash});",
        f"static_assert(max_eeprom_bytes >= {largest_eeprom});",
        f"static_assert(max_page_bytes >= {largest_page});",
        "",
    ]
    with open(argv[2], "w", newline="\n") as output:
        output.write("\n".join(lines))


if __name__ == "__main__":
    main(sys.argv)
