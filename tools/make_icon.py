#!/usr/bin/env python3
"""Draws the programs' icon: shell/desktop/vornak.svg and the PNG sizes the
desktop's icon theme looks for, from one list of rounded rectangles.
Run from the repository's top folder; the outputs are committed."""
import struct
import zlib

# (x, y, width, height, corner radius, colour) on a 64 x 64 grid
SHAPES = [
    (4, 2, 56, 60, 6, "#2b3036"),
    (6, 4, 52, 56, 5, "#3a4149"),
    (9, 8, 46, 17, 2, "#b9c7a6"),
    (12, 11, 24, 3, 0, "#2d3526"),
    (28, 18, 24, 4, 0, "#2d3526"),
]
for r in range(4):
    for c in range(5):
        colour = "#e8862a" if (r, c) == (0, 0) else ("#6f7a86" if r == 0 else "#d9dde2")
        SHAPES.append((9 + c * 9.6, 30 + r * 7.5, 7.2, 5.4, 1.2, colour))


def svg():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!-- The programs\' icon, drawn by tools/make_icon.py. -->',
             '<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">']
    for x, y, w, h, rad, col in SHAPES:
        corner = f' rx="{rad:g}"' if rad else ""
        lines.append(f'  <rect x="{x:g}" y="{y:g}" width="{w:g}" height="{h:g}"{corner} fill="{col}"/>')
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def inside(px, py, x, y, w, h, rad):
    if not (x <= px < x + w and y <= py < y + h):
        return False
    cx = min(max(px, x + rad), x + w - rad)
    cy = min(max(py, y + rad), y + h - rad)
    return (px - cx) ** 2 + (py - cy) ** 2 <= rad * rad


def png(size, samples=4):
    scale = 64.0 / size
    rows = []
    for j in range(size):
        row = bytearray([0])
        for i in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sj in range(samples):
                for si in range(samples):
                    px = (i + (si + 0.5) / samples) * scale
                    py = (j + (sj + 0.5) / samples) * scale
                    colour = None
                    for x, y, w, h, rad, col in SHAPES:
                        if inside(px, py, x, y, w, h, rad):
                            colour = col
                    if colour is not None:
                        for k in range(3):
                            acc[k] += int(colour[1 + 2 * k:3 + 2 * k], 16)
                        acc[3] += 255
            n = samples * samples
            alpha = acc[3] / n
            if alpha > 0:
                row += bytes(round(acc[k] / (acc[3] / 255)) for k in range(3))
            else:
                row += bytes(3)
            row.append(round(alpha))
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
            + chunk(b"IEND", b""))


if __name__ == "__main__":
    with open("shell/desktop/vornak.svg", "w") as f:
        f.write(svg())
    for size in (48, 128):
        with open(f"shell/desktop/vornak-{size}.png", "wb") as f:
            f.write(png(size))
