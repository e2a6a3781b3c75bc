#!/usr/bin/env python3
"""Renders both fonts from tools/fonts/ to one PNG for review, 16 codes a line,
each glyph on a light cell, the large font above the small one.

    python3 tools/render_font.py [out.png] [--scale N]
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_fonts  # noqa: E402


def write_png(path, pixels, width, height):
    raw = b"".join(b"\x00" + bytes(pixels[y * width:(y + 1) * width]) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    args = sys.argv[1:]
    scale = 6
    if "--scale" in args:
        i = args.index("--scale")
        scale = int(args[i + 1])
        del args[i:i + 2]
    out = args[0] if args else "fonts.png"
    large, _ = gen_fonts.load_large()
    font_map, offsets, columns, _, _ = gen_fonts.load_small()
    cell_w, cell_h = 8, 10  # pixels of the font, before scaling; one-pixel margins
    per_line = 16
    lines = (138 + per_line - 1) // per_line
    width = per_line * cell_w + 1
    height = 2 * lines * cell_h + 4
    canvas = [255] * (width * height)

    def put(x, y, value):
        canvas[y * width + x] = value

    def draw(glyph_cols, cx, cy):
        for x in range(cell_w - 1):
            for y in range(cell_h - 1):
                put(cx + x, cy + y, 215)  # the cell, so glyph extents show
        for j, col in enumerate(glyph_cols):
            for i in range(8):
                if (col >> i) & 1:
                    put(cx + 1 + j, cy + 1 + i, 0)

    for code in range(138):
        draw(large[code], (code % per_line) * cell_w + 1, (code // per_line) * cell_h + 1)
    top = lines * cell_h + 4
    for code in range(138):
        g = font_map[code]
        draw(columns[offsets[g]:offsets[g + 1]], (code % per_line) * cell_w + 1,
             top + (code // per_line) * cell_h + 1)
    big = []
    for y in range(height * scale):
        row = canvas[(y // scale) * width:(y // scale + 1) * width]
        big.extend(v for v in row for _ in range(scale))
    write_png(out, big, width * scale, height * scale)
    print(out)


if __name__ == "__main__":
    main()
