#!/usr/bin/env python3
"""Turns the glyph art in tools/fonts/ into engine/display/font_large.cpp and
engine/display/font_small.cpp, after checking the fonts' rules: the small
font's width of every code, its rows, the glyphs fixed by the display code,
and that no two glyphs look alike (so that tests can read the screen back).

Run from the repository root: python3 tools/gen_fonts.py
"""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FONT_DIR = os.path.join(ROOT, "tools", "fonts")

# Small-font width of every code 0-137.
SMALL_WIDTHS = [
    3, 3, 6, 5, 5, 4, 4, 5, 4, 3, 5, 3, 5, 4, 5, 5,
    5, 4, 4, 3, 3, 4, 4, 5, 3, 4, 5, 5, 4, 4, 3, 3,
    3, 1, 3, 5, 5, 3, 5, 2, 2, 2, 3, 3, 2, 3, 1, 3,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1, 2, 3, 3, 3, 4,
    4, 3, 3, 3, 3, 3, 3, 4, 3, 1, 3, 4, 3, 5, 4, 3,
    3, 4, 3, 3, 3, 3, 3, 5, 3, 3, 3, 2, 3, 2, 5, 3,
    2, 3, 3, 3, 3, 3, 3, 3, 3, 1, 2, 3, 2, 5, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 5, 3, 3, 3, 3, 1, 3, 5, 3,
    1, 3, 5, 3, 3, 3, 4, 4, 5, 5,
]
SMALL_SHARED = {24: 69, 128: 58}  # code -> the code whose glyph it uses
LARGE_FIXED = {
    6: [0x7F, 0x7F, 0x3E, 0x1C, 0x08],
    26: [0x60, 0x00, 0x60, 0x00, 0x60],
    31: [0x3C, 0x3C, 0x3C, 0x3C, 0x3C],
    94: [0x04, 0x02, 0x7F, 0x02, 0x04],
    32: [0, 0, 0, 0, 0],
}


def parse(path, default_row):
    """Returns {code: (name, [row strings by pixel row 0-7])}."""
    glyphs = {}
    code = None
    row = default_row
    with open(path, encoding="utf-8") as f:
        for lineno, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#") and not set(line) <= set("#."):
                continue
            if line.startswith("= "):
                parts = line[2:].split(" ", 1)
                code = int(parts[0])
                if code in glyphs:
                    sys.exit(f"{path}:{lineno}: code {code} given twice")
                glyphs[code] = (parts[1] if len(parts) > 1 else "", [None] * 8)
                row = default_row
                continue
            if line.startswith("@"):
                row = int(line[1:])
                continue
            if code is None or not set(line) <= set("#."):
                sys.exit(f"{path}:{lineno}: unexpected line {line!r}")
            if row > 7:
                sys.exit(f"{path}:{lineno}: code {code} has more than 8 rows")
            glyphs[code][1][row] = line
            row += 1
    return glyphs


def columns_of(rows, width):
    cols = [0] * width
    for r, text in enumerate(rows):
        if text is None:
            continue
        if len(text) != width:
            raise ValueError(f"row {r} is {len(text)} wide, not {width}")
        for c, ch in enumerate(text):
            if ch == "#":
                cols[c] |= 1 << r
    return cols


def load_large():
    glyphs = parse(os.path.join(FONT_DIR, "font_large.txt"), 0)
    font = []
    for code in range(138):
        if code not in glyphs:
            sys.exit(f"large font: code {code} missing")
        try:
            font.append(columns_of(glyphs[code][1], 5))
        except ValueError as e:
            sys.exit(f"large font: code {code}: {e}")
    for code, cols in LARGE_FIXED.items():
        if font[code] != cols:
            sys.exit(f"large font: code {code} must be {cols}, is {font[code]}")
    seen = {}
    for code, cols in enumerate(font):
        key = tuple(cols)
        if key in seen:
            sys.exit(f"large font: codes {seen[key]} and {code} look alike")
        seen[key] = code
    return font, {c: g[0] for c, g in glyphs.items()}


def load_small():
    glyphs = parse(os.path.join(FONT_DIR, "font_small.txt"), 1)
    by_code = {}
    for code in range(138):
        if code in SMALL_SHARED:
            if code in glyphs:
                sys.exit(f"small font: code {code} shares a glyph and has none of its own")
            continue
        if code not in glyphs:
            sys.exit(f"small font: code {code} missing")
        width = SMALL_WIDTHS[code]
        try:
            cols = columns_of(glyphs[code][1], width)
        except ValueError as e:
            sys.exit(f"small font: code {code}: {e}")
        if any(c & 1 for c in cols):
            sys.exit(f"small font: code {code} uses row 0")
        # A blank edge column would look like the gap between glyphs.
        if code != 32 and (cols[0] == 0 or cols[-1] == 0):
            sys.exit(f"small font: code {code} has a blank first or last column")
        by_code[code] = cols
    # Glyph order: code order, skipping the codes that share.
    order = [c for c in range(138) if c not in SMALL_SHARED]
    index = {c: i for i, c in enumerate(order)}
    font_map = [index[SMALL_SHARED.get(c, c)] for c in range(138)]
    offsets, columns = [], []
    for c in order:
        offsets.append(len(columns))
        columns.extend(by_code[c])
    offsets.append(len(columns))
    if len(order) != 136 or len(columns) != 454:
        sys.exit(f"small font: {len(order)} glyphs, {len(columns)} columns (136 and 454 expected)")
    for code in range(138):
        start = offsets[font_map[code]]
        if offsets[font_map[code] + 1] - start != SMALL_WIDTHS[code]:
            sys.exit(f"small font: code {code} has the wrong width")
    seen = {}
    for c in order:
        key = tuple(by_code[c])
        if key in seen:
            sys.exit(f"small font: codes {seen[key]} and {c} look alike")
        seen[key] = c
    return font_map, offsets, columns, by_code, {c: g[0] for c, g in glyphs.items()}


def c_bytes(values, per_line, fmt="0x{:02X}"):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append("    " + ", ".join(fmt.format(v) for v in values[i:i + per_line]) + ",")
    return "\n".join(lines)


def label(name):
    return name.replace("\\", "backslash")


def write_large(font, names):
    out = ["// Generated by tools/gen_fonts.py from tools/fonts/font_large.txt; edit the art there.",
           '#include "display/font_large.h"', "",
           "const uint8_t large_font[LARGE_FONT_GLYPHS * 5] = {"]
    for code, cols in enumerate(font):
        out.append("    " + ", ".join(f"0x{v:02X}" for v in cols) + f",  // {code} {label(names[code])}")
    out.append("};")
    path = os.path.join(ROOT, "engine", "display", "font_large.cpp")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


def write_small(font_map, offsets, columns, names):
    out = ["// Generated by tools/gen_fonts.py from tools/fonts/font_small.txt; edit the art there.",
           '#include "display/font_small.h"', "",
           "const uint8_t small_font_map[SMALL_FONT_CODES] = {",
           c_bytes(font_map, 16, "{}"), "};", "",
           "const int16_t small_font_offsets[SMALL_FONT_GLYPHS + 1] = {",
           c_bytes(offsets, 16, "{}"), "};", "",
           "const uint8_t small_font_columns[SMALL_FONT_COLUMNS] = {"]
    order = [c for c in range(138) if c not in SMALL_SHARED]
    for i, code in enumerate(order):
        cols = columns[offsets[i]:offsets[i + 1]]
        out.append("    " + ", ".join(f"0x{v:02X}" for v in cols) + f",  // {code} {label(names[code])}")
    out.append("};")
    path = os.path.join(ROOT, "engine", "display", "font_small.cpp")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


def main():
    large, large_names = load_large()
    font_map, offsets, columns, _, small_names = load_small()
    write_large(large, large_names)
    write_small(font_map, offsets, columns, small_names)


if __name__ == "__main__":
    main()
