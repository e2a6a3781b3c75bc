#!/usr/bin/env python3
"""Writes engine/display/menus_data.inc, the 90 fixed menus.

Usage: gen_menu_table.py [MENU_TABLE [ENGINE_DIR]]

The input, tools/menu_table.md unless given, lists every menu as one table
row (a line starting with "|"): id, description, parent, next, previous and
the six keys separated by " · ".  Command keys name commands as
the command table spells them without its droppable-letter marks; the command
numbers come from the names in engine/core/command_table_data.inc (its
trailing comments), so the two tables cannot drift apart.  The output is a
plain C++ initialiser: the build needs neither this script nor its input.

Key notation:
  NAME / NAME*        command key / command key that can show a mark
  ->n TITLE           submenu key for menu n (the arrow is U+2192)
  "text"              character key; a remark in parentheses may follow
  words (char N)      character key of one byte N
  space, dash (U+2014) a one-space key, an empty key
  key 0 TITLE, key 1 TITLE   the special keys
  "six ... keys ..."  the six keys come from other state (id 0, no title)
A TITLE is a quoted text, "char N", "words (char N)" or several of these
joined by " + ".
"""

import re
import sys
from pathlib import Path

from gen_command_table import c_bytes

MENU_COUNT = 90
ITEM_CHAR = -1
ITEM_COMMAND = 0x1000
ITEM_MARKABLE = 0x2000

# Names that several command-table entries carry, and the entry a menu key
# means.  Every other name must be unique.
CHOICES = {
    "END": 542,      # the TVM menu's END; 147 is the program END
    "CLALL": 69,     # the key that asks first; 306 clears at once
    "A...F": 305,    # the key form; 382 is the program step
    "EVAL": 442,     # 471 is the hidden equation-list form
    "PGMSLV": 266,   # 307 is hidden
    "PGMINT": 267,   # 308 is hidden
    "SOLVE": 280,    # 310 is hidden
    "EQNSLV": 472,   # 474 is hidden
    "EQNINT": 473,   # 475 is hidden
}

DASH = "\u2014"
ARROW = "\u2192"
DOT_SEP = " \u00b7 "

# Glyphs of command names, as in the command table's comments.
GLYPHS = {
    "÷": 0, "×": 1, "Σ": 5, "≤": 9, "≥": 11, "≠": 12, "↓": 14, "→": 15,
    "←": 16, "^": 30, "↑": 94,
}


def fail(msg):
    sys.exit("gen_menu_table: " + msg)


def command_names(inc_path):
    names = {}
    for line in Path(inc_path).read_text(encoding="utf-8").splitlines():
        m = re.search(r"// +(\d+) (.*)$", line)
        if m and line.lstrip().startswith("{"):
            n = int(m.group(1))
            if n in names:
                fail("command %d twice in %s" % (n, inc_path))
            names[n] = "" if m.group(2) == "(no name)" else m.group(2)
    if sorted(names) != list(range(570)):
        fail("command names incomplete in %s" % inc_path)
    return names


def plain(name):
    return name.replace("{", "").replace("}", "")


def literal_bytes(text):
    out = []
    for ch in text:
        if not 32 <= ord(ch) < 127:
            fail("non-ASCII character %r in quoted title %r" % (ch, text))
        out.append(ord(ch))  # "^" is the caret 94, drawn as an up arrow
    return out


def title_bytes(text):
    out = []
    for part in text.split(" + "):
        part = part.strip()
        m = re.fullmatch(r'"(.*)"(?: \([^()]*\))?', part)
        if m:
            out += literal_bytes(m.group(1))
            continue
        m = re.fullmatch(r"(?:.* \(char (\d+)\)|char (\d+))", part)
        if m:
            code = int(m.group(1) or m.group(2))
            if not 0 <= code <= 255:
                fail("character code %d" % code)
            out.append(code)
            continue
        fail("cannot read title %r" % part)
    return out


def resolve(name, by_plain):
    hits = by_plain.get(name, [])
    if len(hits) == 1:
        return hits[0]
    if name in CHOICES and CHOICES[name] in hits:
        return CHOICES[name]
    fail("command name %r matches %r" % (name, hits))


def parse_key(text, by_plain):
    """One key -> (id, title bytes, readable text)."""
    if text == DASH:
        return ITEM_CHAR, [], "(empty)"
    if text == "space":
        return ITEM_CHAR, [32], "space"
    m = re.fullmatch(r"key ([01]) (.*)", text)
    if m:
        return int(m.group(1)), title_bytes(m.group(2)), text
    m = re.fullmatch(ARROW + r"(\d+) (.*)", text)
    if m:
        target = int(m.group(1))
        if not 2 <= target < MENU_COUNT:
            fail("submenu id %d" % target)
        return target, title_bytes(m.group(2)), text
    if text.startswith('"') or re.search(r"\(char \d+\)$", text):
        return ITEM_CHAR, title_bytes(text), text
    markable = text.endswith("*")
    name = text[:-1] if markable else text
    n = resolve(name, by_plain)
    return (ITEM_MARKABLE if markable else ITEM_COMMAND) | n, [], text


def menu_id(cell):
    return -1 if cell == DASH else int(cell)


def parse_rows(lines):
    rows = []
    for l in lines:
        if not l.startswith("|"):
            continue
        cells = [c.strip() for c in l.strip().strip("|").split(" | ")]
        if cells[0] == "Id" or set(cells[0]) <= set("-|"):
            continue
        if len(cells) != 6:
            fail("row %r has %d cells" % (l, len(cells)))
        rows.append(cells)
    return rows


def c_id(item_id):
    if item_id >= ITEM_MARKABLE:
        return "MENU_ITEM_MARKABLE | %d" % (item_id & 0xFFF)
    if item_id >= ITEM_COMMAND:
        return "MENU_ITEM_COMMAND | %d" % (item_id & 0xFFF)
    if item_id == ITEM_CHAR:
        return "MENU_ITEM_CHAR"
    return "%d" % item_id


def main():
    here = Path(__file__).resolve().parent
    table = Path(sys.argv[1]) if len(sys.argv) > 1 else here / "menu_table.md"
    engine = Path(sys.argv[2]) if len(sys.argv) > 2 else here.parent / "engine"
    names = command_names(engine / "core" / "command_table_data.inc")
    by_plain = {}
    for n, nm in names.items():
        if nm:
            by_plain.setdefault(plain(nm), []).append(n)

    rows = parse_rows(table.read_text(encoding="utf-8").splitlines())
    if not rows:
        fail("no menu rows in %s" % table)
    if [int(r[0]) for r in rows] != list(range(MENU_COUNT)):
        fail("menu ids are not 0 to %d in order" % (MENU_COUNT - 1))

    out = ["// Generated by tools/gen_menu_table.py: do not edit by hand.\n",
           "// Menu ids are stored in the state file: never reorder the menus.\n",
           "// {parent, next, prev, {{id, title length, title} x 6}}\n"]
    for cells in rows:
        mid, what, parent, nxt, prev, keys = cells
        if keys.startswith("six "):
            items = [(0, [], "(from other state)")] * 6
        else:
            parts = keys.split(DOT_SEP)
            if len(parts) != 6:
                fail("menu %s has %d keys" % (mid, len(parts)))
            items = [parse_key(p.strip(), by_plain) for p in parts]
        links = [menu_id(c) for c in (parent, nxt, prev)]
        for k in links:
            if not -1 <= k < MENU_COUNT:
                fail("menu %s links to %d" % (mid, k))
        out.append("    // %2d %s\n" % (int(mid), what))
        out.append("    {%d, %d, %d, {\n" % tuple(links))
        for item_id, title, text in items:
            out.append("        {%s, %d, %s},  // %s\n" % (c_id(item_id), len(title), c_bytes(title), text))
        out.append("    }},\n")
    (engine / "display" / "menus_data.inc").write_text("".join(out), encoding="utf-8")


if __name__ == "__main__":
    main()
