#!/usr/bin/env python3
"""Writes the fuse facts of the AVR parts into the tool and the simulated board, from the fuse
table tools/avr-fuses.tsv and the parts table tools/avr-parts.tsv.

Usage: gen_fuse_facts.py [--sim] [PARTS_TSV OUTPUT]

Without --sim it writes src/fuses/fuse_table.cpp: for every part of the parts table its
signature, flash size and the instructions that read and write its fuse and lock bytes (as the
parts table gives them), and for the parts of the fuse table each byte's fields, what each
value means, the factory bytes and the boot section sizes. With --sim it writes
src/platform/sim/fuse_facts.cpp: for the parts of the fuse table the factory bytes and the fuse
bits that decide whether serial programming still reaches the chip (see
src/platform/sim/fuse_facts.h); parts whose new chips run on a crystal, and the few that
recorded runs hold to unprogrammed fuses (SIM_UNPROGRAMMED), stay unprogrammed there. The fuse table is read from the folder of PARTS_TSV.

Without PARTS_TSV and OUTPUT it reads tools/avr-parts.tsv and rewrites both files; a test of the
build regenerates them into the build directory and fails where they differ from the committed
ones. The fuse table's own header says how it is written; the generator refuses a table that
leaves a CKSEL or SUT value without meaning, a field without its table, overlapping fields, a
part unknown to the parts table, a byte without its instructions there, or factory bytes that
do not match the layout.
"""

import csv
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from gen_sim_parts import parse_pattern  # noqa: E402  (the parts table's instruction patterns)

# The top of the source tree.
TOP = Path(__file__).resolve().parent.parent

# The byte kinds in the order the tool lists them, and the parts table's columns of each.
KINDS = ("lfuse", "hfuse", "efuse", "fuse", "lock")
COLUMNS = {"lfuse": "fuse", "hfuse": "hfuse", "efuse": "efuse", "fuse": "fuse", "lock": "lock"}
CLASSES = {"int": "internal", "slow": "slow_internal", "xtal": "crystal",
           "lfxtal": "low_frequency_crystal", "rc": "external_rc", "ext": "external_clock",
           "res": "reserved"}
FIELD_KINDS = ("flag", "fixed", "clock", "sut", "values", "bootsz")


class TableError(Exception):
    pass


def fail(line_number, text):
    raise TableError(f"avr-fuses.tsv line {line_number}: {text}")


def matches(pattern, value):
    """Whether the value (an int) matches a pattern of 0, 1 and x, most significant bit first."""
    for position, char in enumerate(reversed(pattern)):
        if char != "x" and int(char) != (value >> position) & 1:
            return False
    return True


def parse_bits(text, line_number):
    """The mask of "7" or "3-0"."""
    parts = text.split("-")
    if not all(p.isdigit() for p in parts) or len(parts) > 2:
        fail(line_number, f"bits {text!r} are not like 7 or 3-0")
    high, low = int(parts[0]), int(parts[-1])
    if not 0 <= low <= high <= 7:
        fail(line_number, f"bits {text!r} are not 7 to 0, high bit first")
    return sum(1 << bit for bit in range(low, high + 1))


def width(mask):
    return bin(mask).count("1")


def derive_layout(layouts, args, line_number):
    """A layout record: a copy of another layout, some of its fields with another table."""
    if len(args) < 2 or args[0] in layouts or args[1] not in layouts:
        fail(line_number, "layout takes a new name, a layout defined above and FIELD=TABLE changes")
    name, base, changes = args[0], args[1], args[2:]
    layouts[name] = {byte: [dict(field) for field in fields] for byte, fields in layouts[base].items()}
    for change in changes:
        field_name, _, arg = change.partition("=")
        fields = [f for fields in layouts[name].values() for f in fields if f["name"] == field_name]
        if len(fields) != 1 or not arg:
            fail(line_number, f"{change!r} does not name one field of {base} and its new table")
        fields[0]["arg"], fields[0]["line"] = arg, line_number


def read_fuse_table(path):
    clocks, values, layouts, parts = {}, {}, {}, []
    with open(path, newline="") as table:
        for line_number, line in enumerate(table, start=1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            cells = line.split("\t")
            kind, args = cells[0], cells[1:]
            expect = {"source": 4, "startup": 4, "value": 3, "field": 6, "part": 4}
            if kind == "layout":
                derive_layout(layouts, args, line_number)
                continue
            if kind not in expect:
                fail(line_number, f"unknown record {kind!r}")
            if kind == "field" and len(args) == 5:
                args.append("")
            if len(args) != expect[kind]:
                fail(line_number, f"{kind} takes {expect[kind]} fields, not {len(args)}")
            if kind in ("source", "startup"):
                name, cksel = args[0], args[1]
                if set(cksel) - set("01x"):
                    fail(line_number, f"CKSEL pattern {cksel!r}")
                clock = clocks.setdefault(name, {"bits": len(cksel), "sources": [], "startups": []})
                if len(cksel) != clock["bits"]:
                    fail(line_number, f"clock table {name} has {clock['bits']} CKSEL bits")
                if kind == "source":
                    if args[2] not in CLASSES:
                        fail(line_number, f"clock class {args[2]!r}")
                    clock["sources"].append((cksel, args[2], args[3], line_number))
                else:
                    sut = args[2]
                    if set(sut) - set("01x"):
                        fail(line_number, f"SUT pattern {sut!r}")
                    clock.setdefault("sut_bits", len(sut))
                    if len(sut) != clock["sut_bits"]:
                        fail(line_number, f"clock table {name} has {clock['sut_bits']} SUT bits")
                    clock["startups"].append((cksel, sut, args[3], line_number))
            elif kind == "value":
                name, bits, text = args
                if set(bits) - set("01"):
                    fail(line_number, f"value {bits!r}")
                table_values = values.setdefault(name, {"bits": len(bits), "values": {}})
                if len(bits) != table_values["bits"] or int(bits, 2) in table_values["values"]:
                    fail(line_number, f"value {bits} does not fit table {name}")
                table_values["values"][int(bits, 2)] = text
            elif kind == "field":
                layout, byte, name, bits, field_kind, arg = args
                if byte not in KINDS:
                    fail(line_number, f"byte {byte!r}")
                if field_kind not in FIELD_KINDS:
                    fail(line_number, f"field kind {field_kind!r}")
                fields = layouts.setdefault(layout, {}).setdefault(byte, [])
                mask = parse_bits(bits, line_number)
                if any(f["mask"] & mask for f in fields):
                    fail(line_number, f"{name} overlaps another field of {layout} {byte}")
                fields.append({"name": name, "mask": mask, "kind": field_kind, "arg": arg,
                               "line": line_number})
            else:
                names, layout, factory, boot = args
                bytes_ = {}
                for item in factory.split():
                    byte, _, value = item.partition("=")
                    if byte not in KINDS or len(value) != 2:
                        fail(line_number, f"factory byte {item!r}")
                    bytes_[byte] = int(value, 16)
                sizes = None if boot == "-" else [int(v) for v in boot.split()]
                if sizes is not None and len(sizes) != 4:
                    fail(line_number, "BOOT gives four sizes, for BOOTSZ 00 to 11")
                parts.append({"names": names.split(), "layout": layout, "factory": bytes_,
                              "boot": sizes, "line": line_number})
    check_tables(clocks, values, layouts, parts)
    return clocks, values, layouts, parts


# A start-up time: the cycles from power-down, a slash, the further delay from reset.
STARTUP = re.compile(r"^\d+K? CK/(\d+ CK \+ )?\d+(\.\d+)? ms$")


def check_tables(clocks, values, layouts, parts):
    for name, clock in clocks.items():
        for _, _, text, line_number in clock["startups"]:
            if text != "reserved" and not STARTUP.match(text):
                fail(line_number, f"start-up time {text!r} is not like 6 CK/14 CK + 65 ms or 1K CK/4.1 ms")
        for value in range(1 << clock["bits"]):
            if not any(matches(s[0], value) for s in clock["sources"]):
                raise TableError(f"clock table {name}: no source for CKSEL {value:0{clock['bits']}b}")
            for sut in range(1 << clock.get("sut_bits", 0)):
                if not any(matches(s[0], value) and matches(s[1], sut) for s in clock["startups"]):
                    raise TableError(f"clock table {name}: no start-up for CKSEL "
                                     f"{value:0{clock['bits']}b} SUT {sut:0{clock['sut_bits']}b}")
    for layout, bytes_ in layouts.items():
        for byte, fields in bytes_.items():
            for field in fields:
                kind, arg, line = field["kind"], field["arg"], field["line"]
                if kind in ("flag", "fixed") and (width(field["mask"]) != 1 or not arg):
                    fail(line, f"{field['name']}: a flag is one bit and says what programming it does")
                if kind == "values" and (arg not in values or values[arg]["bits"] != width(field["mask"])):
                    fail(line, f"{field['name']}: no value table {arg!r} of its width")
                if kind == "clock":
                    if arg not in clocks or clocks[arg]["bits"] != width(field["mask"]):
                        fail(line, f"{field['name']}: no clock table {arg!r} of its width")
                    suts = [f for f in fields if f["kind"] == "sut"]
                    if len(suts) != 1 or width(suts[0]["mask"]) != clocks[arg].get("sut_bits"):
                        fail(line, f"{field['name']}: its byte needs one SUT field of the clock table's width")
                if kind == "bootsz" and width(field["mask"]) != 2:
                    fail(line, "BOOTSZ is two bits")
    for part in parts:
        layout = layouts.get(part["layout"])
        if layout is None:
            fail(part["line"], f"no layout {part['layout']!r}")
        if set(part["factory"]) != set(layout):
            fail(part["line"], f"factory bytes {sorted(part['factory'])} are not the layout's {sorted(layout)}")
        has_boot = any(f["kind"] == "bootsz" for fields in layout.values() for f in fields)
        if has_boot != (part["boot"] is not None):
            fail(part["line"], "boot sizes are given exactly for a layout with BOOTSZ")


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def byte_kinds(row):
    """The fuse and lock bytes of a parts table row, each with its read and write patterns."""
    kinds = []
    for kind in KINDS:
        if kind == "fuse" and (row["read_hfuse"] != "-" or row["write_hfuse"] != "-"):
            continue
        if kind == "lfuse" and row["read_hfuse"] == "-" and row["write_hfuse"] == "-":
            continue
        read, write = row["read_" + COLUMNS[kind]], row["write_" + COLUMNS[kind]]
        if read != "-" or write != "-":
            kinds.append((kind, read, write))
    return kinds


def read_bits(read):
    """The bits of the answer's fourth byte that a read pattern returns ("o"), 0 for none."""
    if read == "-":
        return 0
    return sum(1 << bit for bit, char in parse_pattern(read)[3][2].items() if char == "o")


def write_bits(write):
    """The byte of a write pattern that carries the data ("i") and its bits; 0, 0 for none."""
    if write != "-":
        for index, (_, _, special) in enumerate(parse_pattern(write)):
            bits = sum(1 << bit for bit, char in special.items() if char == "i")
            if bits:
                return index, bits
    return 0, 0


def access_record(kind, read, write):
    read_bytes, read_mask = [0, 0, 0], read_bits(read)
    if read != "-":
        read_bytes = [value for _, value, _ in parse_pattern(read)[:3]]
    write_bytes, (data_byte, data_mask) = [0, 0, 0, 0], write_bits(write)
    if write != "-":
        write_bytes = [value for _, value, _ in parse_pattern(write)]
    hexes = lambda values: ", ".join(f"0x{v:02x}" for v in values)  # noqa: E731
    return (f"{{fuse_kind::{kind}, {c_string(read) if read != '-' else 'nullptr'}, "
            f"{c_string(write) if write != '-' else 'nullptr'}, {{{hexes(read_bytes)}}}, 0x{read_mask:02x}, "
            f"{{{hexes(write_bytes)}}}, {data_byte}, 0x{data_mask:02x}}}")


def identifier(name):
    return "".join(c if c.isalnum() else "_" for c in name)


def first_match(rows, *values):
    for row in rows:
        if all(matches(pattern, value) for pattern, value in zip(row, values)):
            return row
    raise AssertionError("checked by check_tables")


def tool_table(rows, clocks, values, layouts, facts_of):
    lines = [
        "// Generated by tools/gen_fuse_facts.py from tools/avr-fuses.tsv and tools/avr-parts.tsv:",
        "// change the tables or the generator, not this file.",
        '#include "fuses/fuse_table.h"',
        "",
        "namespace {",
        "",
    ]
    for name, clock in clocks.items():
        sut_bits = clock["sut_bits"]
        sources = [first_match(clock["sources"], value) for value in range(1 << clock["bits"])]
        lines.append(f"const clock_choice clock_{identifier(name)}_sources[] = {{")
        lines += [f"    {{clock_class::{CLASSES[s[1]]}, {c_string(s[2])}}}," for s in sources]
        lines.append("};")
        lines.append(f"const char* const clock_{identifier(name)}_startups[] = {{")
        for value in range(1 << clock["bits"]):
            texts = [first_match(clock["startups"], value, sut)[2] for sut in range(1 << sut_bits)]
            lines.append("    " + ", ".join(c_string(t) for t in texts) + ",")
        lines.append("};")
        lines.append(f"const clock_table clock_{identifier(name)} = {{{clock['bits']}, {sut_bits}, "
                     f"clock_{identifier(name)}_sources, clock_{identifier(name)}_startups}};")
        lines.append("")
    for name, table in values.items():
        lines.append(f"const value_text values_{identifier(name)}[] = {{")
        lines += [f"    {{0x{value:02x}, {c_string(text)}}},"
                  for value, text in sorted(table["values"].items(), reverse=True)]
        lines.append("};")
    lines.append("")
    for layout, bytes_ in layouts.items():
        for byte, fields in bytes_.items():
            lines.append(f"const fuse_field {identifier(layout)}_{byte}[] = {{")
            for field in sorted(fields, key=lambda f: -f["mask"]):
                text, table, clock = "nullptr", "nullptr, 0", "nullptr"
                if field["kind"] in ("flag", "fixed"):
                    text = c_string(field["arg"])
                elif field["kind"] == "values":
                    table = f"values_{identifier(field['arg'])}, {len(values[field['arg']]['values'])}"
                elif field["kind"] == "clock":
                    clock = f"&clock_{identifier(field['arg'])}"
                kind = {"fixed": "fixed_flag", "bootsz": "boot_size"}.get(field["kind"], field["kind"])
                lines.append(f"    {{{c_string(field['name'])}, 0x{field['mask']:02x}, field_kind::{kind}, "
                             f"{text}, {table}, {clock}}},")
            lines.append("};")
        lines.append(f"const fuse_byte_fields {identifier(layout)}_bytes[] = {{")
        lines += [f"    {{fuse_kind::{byte}, {identifier(layout)}_{byte}, {len(bytes_[byte])}}},"
                  for byte in KINDS if byte in bytes_]
        lines.append("};")
        lines.append(f"const fuse_layout layout_{identifier(layout)} = {{{identifier(layout)}_bytes, {len(bytes_)}}};")
        lines.append("")
    # Parts with the same instructions share one list, named after the first of them.
    access_names, lists = {}, {}
    for row in rows:
        records = tuple(access_record(*kind) for kind in byte_kinds(row))
        if records not in lists:
            lists[records] = f"access_{identifier(row['part'])}"
            lines.append(f"const fuse_access {lists[records]}[] = {{")
            lines += [f"    {record}," for record in records]
            lines.append("};")
        access_names[row["part"]] = lists[records]
    lines += ["", "}  // namespace", "", "const fuse_part fuse_parts[] = {"]
    for row in rows:
        facts = facts_of.get(row["part"])
        sig = ", ".join(f"0x{int(row[c], 16):02x}" for c in ("sig0", "sig1", "sig2"))
        layout, factory, boot = "nullptr", [0xFF] * len(KINDS), [0, 0, 0, 0]
        if facts:
            layout = f"&layout_{identifier(facts['layout'])}"
            factory = [facts["factory"].get(kind, 0xFF) for kind in KINDS]
            boot = facts["boot"] or boot
        count = len(byte_kinds(row))
        lines.append(f"    {{{c_string(row['part'])}, {{{sig}}}, {int(row['flash_bytes']) // 2}, {layout},")
        lines.append(f"     {{{', '.join(f'0x{v:02x}' for v in factory)}}}, {{{', '.join(str(v) for v in boot)}}}, "
                     f"{access_names[row['part']]}, {count}}},")
    lines += ["};", "", "const unsigned fuse_part_count = sizeof fuse_parts / sizeof fuse_parts[0];", ""]
    return lines


SIM_HEADER = """\
// Generated by tools/gen_fuse_facts.py from tools/avr-fuses.tsv: change the table or the
// generator, not this file. The factory fuse bytes and the fuse bits that matter for serial
// programming; lock bytes leave the factory unprogrammed (0xFF), and a part without an
// extended fuse keeps 0xFF there.
#include "platform/sim/fuse_facts.h"

#include <cstring>

namespace {

using cs = clock_source;
"""

SIM_FOOTER = """\
const fuse_facts* find_fuse_facts(const part_info& part)
{
    for (const fuse_facts& facts : table)
        if (std::strcmp(facts.part, part.name) == 0)
            return &facts;
    return nullptr;
}

bool fuse_programmed(const uint8_t registers[register_count], fuse_bit fuse)
{
    return fuse.reg < register_count && !(registers[fuse.reg] & (1u << fuse.bit));
}
"""

# The simulated chip's register of each byte kind, and its clock classes.
SIM_REGISTERS = {"lock": "reg_lock", "lfuse": "reg_fuse", "fuse": "reg_fuse", "hfuse": "reg_hfuse",
                 "efuse": "reg_efuse"}
SIM_CLASSES = {"int": "internal", "slow": "internal", "xtal": "crystal", "lfxtal": "crystal",
               "rc": "external_rc", "ext": "external_clock", "res": "reserved"}


# Parts of the fuse table that the simulated board still starts unprogrammed, with no fuse
# effects: the whole runs recorded in tests/run hold the ATmega64 to such a chip.
SIM_UNPROGRAMMED = {"ATmega64", "ATmega64A"}


def sim_parts(rows, clocks, layouts, facts_of):
    """The parts the board models: those of the fuse table whose factory clock is the chip's own
    (a new chip answers on a board without --crystal or --external-clock), less the above."""
    for row in rows:
        facts = facts_of.get(row["part"])
        if not facts or row["part"] in SIM_UNPROGRAMMED:
            continue
        for byte, fields in layouts[facts["layout"]].items():
            for field in fields:
                if field["kind"] == "clock":
                    lowest_bit = (field["mask"] & -field["mask"]).bit_length() - 1
                    cksel = (facts["factory"][byte] & field["mask"]) >> lowest_bit
                    if first_match(clocks[field["arg"]]["sources"], cksel)[1] in ("int", "slow"):
                        yield row, facts


def sim_table(rows, clocks, layouts, facts_of):
    lines = SIM_HEADER.splitlines()
    for name, clock in clocks.items():
        classes = [SIM_CLASSES[first_match(clock["sources"], value)[1]] for value in range(1 << clock["bits"])]
        lines.append(f"constexpr cs {identifier(name)}_clocks[{len(classes)}] = {{"
                     + ", ".join(f"cs::{c}" for c in classes) + "};")
    lines += ["", "constexpr fuse_bit no_bit = no_fuse_bit;", "", "constexpr fuse_facts table[] = {"]
    for row, facts in sim_parts(rows, clocks, layouts, facts_of):
        layout = layouts[facts["layout"]]
        bits, cksel_mask, clock_name = {}, 0, None
        for byte, fields in layout.items():
            for field in fields:
                if field["name"] in ("SPIEN", "RSTDISBL", "DWEN"):
                    bit = field["mask"].bit_length() - 1
                    bits[field["name"]] = f"{{{SIM_REGISTERS[byte]}, {bit}}}"
                if field["kind"] == "clock":
                    # The board reads CKSEL from the low bits of the low fuse.
                    assert byte in ("lfuse", "fuse") and field["mask"] & 1, row["part"]
                    cksel_mask, clock_name = field["mask"], field["arg"]
        assert clock_name, f"{row['part']}: the board needs its CKSEL"
        bytes_ = facts["factory"]
        low = bytes_.get("lfuse", bytes_.get("fuse", 0xFF))
        factory = ", ".join(f"0x{v:02X}" for v in (bytes_["lock"], low, bytes_.get("hfuse", 0xFF),
                                                    bytes_.get("efuse", 0xFF)))
        lines.append(f"    {{{c_string(row['part'])}, {{{factory}}}, 0x{cksel_mask:02X}, {identifier(clock_name)}_clocks, "
                     f"{bits.get('SPIEN', 'no_bit')}, {bits.get('RSTDISBL', 'no_bit')}, {bits.get('DWEN', 'no_bit')}}},")
    lines += ["};", "", "}  // namespace", ""]
    return lines + SIM_FOOTER.splitlines() + [""]


def check_instructions(name, row, layout, line_number):
    """The parts table's read must return every bit a field of the byte has, and its write
    must carry them: a bit the write sends as a constant would be set behind the user's back."""
    for kind, read, write in byte_kinds(row):
        fields = sum(f["mask"] for f in layout.get(kind, []))
        if not fields:
            continue
        missing = {"read": fields & ~read_bits(read), "write": fields & ~write_bits(write)[1]}
        for verb, bits in missing.items():
            if bits:
                fail(line_number, f"{name}: the {kind} {verb} of avr-parts.tsv leaves out bits "
                                  f"0x{bits:02x} of its fields")


def load(parts_tsv):
    with open(parts_tsv, newline="") as table:
        rows = list(csv.DictReader(table, delimiter="\t"))
    clocks, values, layouts, parts = read_fuse_table(Path(parts_tsv).parent / "avr-fuses.tsv")
    by_name = {row["part"]: row for row in rows}
    facts_of = {}
    for part in parts:
        for name in part["names"]:
            if name not in by_name:
                fail(part["line"], f"{name} is not in avr-parts.tsv")
            if name in facts_of:
                fail(part["line"], f"{name} has facts twice")
            present = {kind for kind, _, _ in byte_kinds(by_name[name])}
            if set(part["factory"]) - present:
                fail(part["line"], f"{name}: avr-parts.tsv has no instructions for "
                                   f"{sorted(set(part['factory']) - present)}")
            check_instructions(name, by_name[name], layouts[part["layout"]], part["line"])
            facts_of[name] = part
    # Parts of one signature are one part to a chip that only shows its signature.
    by_signature = {}
    for row in rows:
        if row["part"] in facts_of:
            signature = (row["sig0"], row["sig1"], row["sig2"])
            other = by_signature.setdefault(signature, row["part"])
            a, b = facts_of[other], facts_of[row["part"]]
            if (a["layout"], a["factory"]) != (b["layout"], b["factory"]):
                raise TableError(f"{other} and {row['part']} share a signature but not their fuse facts")
    return rows, clocks, values, layouts, facts_of


def write(lines, output):
    with open(output, "w", newline="\n") as out:
        out.write("\n".join(lines))


def main(argv):
    sim = "--sim" in argv[1:]
    args = [a for a in argv[1:] if a != "--sim"]
    if len(args) not in (0, 2):
        sys.exit("usage: gen_fuse_facts.py [--sim] [PARTS_TSV OUTPUT]")
    parts_tsv = Path(args[0]) if args else TOP / "tools" / "avr-parts.tsv"
    try:
        rows, clocks, values, layouts, facts_of = load(parts_tsv)
    except TableError as error:
        sys.exit(str(error))
    outputs = [(sim, Path(args[1]))] if args else [
        (False, TOP / "src" / "fuses" / "fuse_table.cpp"),
        (True, TOP / "src" / "platform" / "sim" / "fuse_facts.cpp")]
    for for_sim, output in outputs:
        if for_sim:
            write(sim_table(rows, clocks, layouts, facts_of), output)
        else:
            write(tool_table(rows, clocks, values, layouts, facts_of), output)


if __name__ == "__main__":
    main(sys.argv)
