#!/usr/bin/env python3
"""Writes engine/core/command_table_data.inc and engine/core/command_alias_data.inc.

Usage: gen_command_table.py COMMAND_REFERENCE.md [ENGINE_CORE_DIR]

The input is the markdown reference that describes the command table: its
section headed "... Command table" holds the names, the flag groups, the
argument types, the argument counts and kind masks, the raw-format codes and
the aliases.  Everything is cross-checked while it is read (each command named
next to a number must carry that name, every group resolves to distinct
commands), and the outputs are plain C++ initialisers, so the build needs
neither this script nor its input.

Run it again only when the reference changes; the order of the table is part
of every stored format and must never change.
"""

import re
import sys
from pathlib import Path

COUNT = 570

# Glyphs that names and aliases use, as codes of the calculator character set.
GLYPHS = {
    "÷": 0, "×": 1, "Σ": 5, "≤": 9, "≥": 11, "≠": 12, "↓": 14, "→": 15,
    "←": 16, "^": 30, "↑": 94,
}

FLAG_BITS = {
    "CMD_PROGRAM_ONLY": 0x01, "CMD_IMMEDIATE": 0x02, "CMD_HIDDEN": 0x04,
    "CMD_NOT_PROGRAMMABLE": 0x08, "CMD_NO_HOLD_NAME": 0x10,
    "RAW_SPECIAL": 0x20, "RAW_NOT_WRITTEN": 0x40,
}


def fail(msg):
    sys.exit("gen_command_table: " + msg)


def encode(text, allow_marks=True):
    """Text with {marked runs} -> bytes of the calculator character set."""
    out = []
    marked = False
    for ch in text:
        if ch == "{" and allow_marks:
            marked = True
            continue
        if ch == "}" and allow_marks:
            marked = False
            continue
        if ch in GLYPHS:
            code = GLYPHS[ch]
        elif 32 <= ord(ch) < 127:
            code = ord(ch)
        else:
            fail("unknown character %r in %r" % (ch, text))
        if marked:
            code += 128
            if code <= 138:
                fail("marked character below 139 in %r" % text)
        out.append(code)
    return bytes(out)


def plain(text):
    return text.replace("{", "").replace("}", "")


def section(lines):
    start = None
    for i, line in enumerate(lines):
        if re.match(r"# .*: Command table\s*$", line):
            start = i
        elif start is not None and line.startswith("# "):
            return lines[start:i]
    if start is None:
        fail("no command table section")
    return lines[start:]


def line_after(lines, marker):
    hits = [l for l in lines if marker in l]
    if len(hits) != 1:
        fail("marker %r found %d times" % (marker, len(hits)))
    return hits[0]


def rows_after(lines, marker):
    """Table rows (split into cells) of the first table after marker."""
    i = next(k for k, l in enumerate(lines) if marker in l)
    rows = []
    for l in lines[i + 1:]:
        if l.startswith("|"):
            if re.match(r"\|[-|]+\|\s*$", l):
                continue
            cells = re.split(r"(?<!\\)\|", l.strip())[1:-1]
            rows.append([c.strip().replace("\\|", "|") for c in cells])
        elif rows:
            break
    return rows[1:]  # drop the header row


def split_items(text):
    """Split a command list on ", " outside parentheses."""
    items, depth, cur = [], 0, ""
    i = 0
    while i < len(text):
        c = text[i]
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        if depth == 0 and text.startswith(", ", i):
            items.append(cur)
            cur = ""
            i += 2
            continue
        cur += c
        i += 1
    items.append(cur)
    return [s.strip().rstrip(".") for s in items if s.strip()]


def numbers_of(token):
    m = re.fullmatch(r"(\d+)(?:-(\d+))?", token.strip())
    if not m:
        return None
    a = int(m.group(1))
    b = int(m.group(2) or a)
    return list(range(a, b + 1))


def resolve(text, names):
    """A command list of the reference -> list of command numbers."""
    by_plain = {}
    for n, nm in enumerate(names):
        if nm:
            by_plain.setdefault(plain(nm), []).append(n)
    result = []
    for item in split_items(text):
        bare = numbers_of(item)
        if bare is not None:
            result.extend(bare)
            continue
        m = re.fullmatch(r"(.*?) \((.*)\)", item)
        if not m:
            hits = by_plain.get(item, [])
            if len(hits) != 1:
                fail("name %r matches %r" % (item, hits))
            result.append(hits[0])
            continue
        name, inner = m.group(1), m.group(2)
        nums = []
        for tok in inner.split(", "):
            got = numbers_of(tok)
            if got is not None:
                nums.extend(got)
        if not nums:
            fail("no number in %r" % item)
        if " ... " in name:
            result.extend(nums)
        elif all(plain(names[k]) == name for k in nums):
            result.extend(nums)
        else:
            # "<, >, <=, >= (454-457)": the numbers cover this item and the
            # ones just before it.
            k = len(nums) - 1
            if k <= 0 or len(result) < k:
                fail("cannot place %r" % item)
            del result[-k:]
            result.extend(nums)
            if plain(names[nums[-1]]) != name:
                fail("%r is not command %d" % (item, nums[-1]))
    return result


def hex_pairs(line, width):
    # The list ends at the first ". " (a remark may follow it).
    body = line.split(":", 1)[1].split(". ", 1)[0]
    out = {}
    for part in body.split(";"):
        toks = part.strip().rstrip(".").split()
        if len(toks) != 1 + width:
            fail("bad code item %r" % part)
        n = int(toks[0])
        if n in out:
            fail("command %d coded twice" % n)
        out[n] = [int(t, 16) for t in toks[1:]]
    return out


def c_bytes(b):
    """Bytes -> a C string literal (octal escapes outside printable ASCII)."""
    s = ""
    for x in b:
        if 32 <= x < 127 and chr(x) not in '"\\?':
            s += chr(x)
        else:
            s += "\\%03o" % x
    return '"' + s + '"'


def main():
    if len(sys.argv) < 2:
        fail("usage: gen_command_table.py COMMAND_REFERENCE.md [ENGINE_CORE_DIR]")
    lines = section(Path(sys.argv[1]).read_text(encoding="utf-8").splitlines())
    outdir = Path(sys.argv[2]) if len(sys.argv) > 2 else \
        Path(__file__).resolve().parent.parent / "engine" / "core"

    # names
    listing = line_after(lines, "0 CLX; 1 ENT{E}R;")
    names = []
    for k, part in enumerate(listing.split("; ")):
        m = re.fullmatch(r"(\d+) (.*)", part.strip())
        if not m or int(m.group(1)) != k:
            fail("name list out of order at %r" % part)
        names.append("" if m.group(2) == "(no name)" else m.group(2))
    if len(names) != COUNT:
        fail("%d names" % len(names))
    name_bytes = [encode(n) for n in names]

    # flags
    flags = [0] * COUNT
    for l in lines:
        m = re.match(r"- 0x([0-9A-F]{2}) \(([^)]*)\): (.*)$", l)
        if not m:
            continue
        value = int(m.group(1), 16)
        bits = sum(FLAG_BITS[b.strip(" `")] for b in m.group(2).split(","))
        if bits != value:
            fail("flag group 0x%02X names 0x%02X" % (value, bits))
        for n in resolve(m.group(3), names):
            if flags[n]:
                fail("command %d in two flag groups" % n)
            flags[n] = value

    # argument types
    arg_type = [0] * COUNT
    for row in rows_after(lines, "`ArgType` (`arg_type`)"):
        value = int(row[0])
        if value == 0:
            continue
        for n in resolve(row[3], names):
            if arg_type[n]:
                fail("command %d has two argument types" % n)
            arg_type[n] = value
    if arg_type.count(0) != 415:
        fail("%d commands without argument" % arg_type.count(0))

    # argument counts and kind masks
    arg_count = [0] * COUNT
    kind_mask = [0] * COUNT
    seen = set()
    for row in rows_after(lines, "`arg_count` and `kind_mask`, by group"):
        for n in resolve(row[3], names):
            if n in seen:
                fail("command %d in two count groups" % n)
            seen.add(n)
            arg_count[n] = int(row[0])
            kind_mask[n] = int(row[1], 16)

    # handlers
    no_handler = []
    for row in rows_after(lines, "Entries without a `handler`"):
        no_handler.extend(int(t) for t in row[0].split(", "))
    if len(no_handler) != 17:
        fail("%d entries without handler" % len(no_handler))

    # raw codes
    opcode = [[0, 0] for _ in range(COUNT)]
    for n, (b,) in hex_pairs(line_after(lines, "One-byte `opcode`"), 1).items():
        opcode[n] = [0, b]
    two = hex_pairs(line_after(lines, "Two-byte `opcode`"), 2)
    f2 = hex_pairs(line_after(lines, "`opcode` with first byte 0xF2"), 2)
    for table in (two, f2):
        for n, pair in table.items():
            if opcode[n] != [0, 0]:
                fail("command %d has two opcodes" % n)
            opcode[n] = pair
    string_opcode = [0] * COUNT
    for n, (b,) in hex_pairs(line_after(lines, "`string_opcode`:"), 1).items():
        string_opcode[n] = b

    # aliases
    aliases = []
    for row in rows_after(lines, "`command_aliases`:"):
        for alias, target in ((row[0], row[1]), (row[2], row[3])):
            m = re.fullmatch(r"(.*) \((\d+)\)", target)
            n = int(m.group(2))
            if plain(names[n]) != m.group(1):
                fail("alias %r: %r is not command %d" % (alias, m.group(1), n))
            aliases.append((encode(alias, allow_marks=False), n, alias))
    if len(aliases) != 58:
        fail("%d aliases" % len(aliases))

    head = ("// Generated by tools/gen_command_table.py: do not edit by hand.\n"
            "// The order is part of every stored format (program steps, the state\n"
            "// file, skin macros): never insert, remove or reorder entries.\n")

    out = [head, "// {handler, name, flags, string_opcode, opcode, name_length,\n"
                 "//  arg_type, arg_count, kind_mask}\n"]
    for n in range(COUNT):
        h = "nullptr" if n in no_handler else "CMD_DEFAULT_HANDLER"
        nb = name_bytes[n]
        if len(nb) > 11:
            fail("name of %d too long" % n)
        out.append("    {%s, %s, 0x%02X, 0x%02X, {0x%02X, 0x%02X}, %d, %d, %d, 0x%02X}, // %3d %s\n" % (
            h, c_bytes(nb), flags[n], string_opcode[n], opcode[n][0], opcode[n][1],
            len(nb), arg_type[n], arg_count[n], kind_mask[n], n, names[n] or "(no name)"))
    (outdir / "command_table_data.inc").write_text("".join(out), encoding="utf-8")

    out = ["// Generated by tools/gen_command_table.py: do not edit by hand.\n"
           "// Alternative spellings accepted by name lookup, compared byte for byte\n"
           "// before the table's own names.\n"
           "// {name, length, command}; the list ends with command -1.\n"]
    for b, n, text in aliases:
        out.append("    {%s, %d, %d}, // %s\n" % (c_bytes(b), len(b), n, text))
    out.append('    {"", 0, -1},\n')
    (outdir / "command_alias_data.inc").write_text("".join(out), encoding="utf-8")


if __name__ == "__main__":
    main()
