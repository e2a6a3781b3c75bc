#!/usr/bin/env python3
"""Draws the built-in skins and writes their layouts from one geometry table.

For each skin the same table gives the picture (shell/resources/NAME.gif) and
the layout (shell/resources/NAME.layout), so the two cannot disagree.  Key
labels come from the engine's command table (engine/core/command_table_data.inc)
and are drawn with the engine's own menu font (tools/fonts/font_small.txt).
Also writes shell/resources/builtin_skins.txt (the first skin is the default).

    python3 tools/gen_skins.py [--png FOLDER]   # --png: also PNG copies to look at

The picture holds the skin itself at the top and, below the "skin:"
rectangle, a strip with the pressed image of every key and the lit image
of every annunciator.  Standard library only.
"""
import os
import re
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_fonts  # noqa: E402
from gif_writer import Image, write_gif  # noqa: E402

ROOT = os.path.dirname(HERE)
OUT = os.path.join(ROOT, "shell", "resources")

# ---- the engine's key names ----------------------------------------------------

def command_names():
    """Command number -> name in the calculator's character set (bytes)."""
    path = os.path.join(ROOT, "engine", "core", "command_table_data.inc")
    names = []
    entry = re.compile(r'^\s*\{(\w+), "((?:[^"\\]|\\.)*)"')
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = entry.match(line)
            if m:
                names.append(unescape(m.group(2)))
    return names


def unescape(text):
    out, i = bytearray(), 0
    while i < len(text):
        c = text[i]
        if c != "\\":
            out += c.encode("latin-1")
            i += 1
            continue
        m = re.match(r"[0-7]{1,3}", text[i + 1:])
        if m:
            out.append(int(m.group(0), 8))
            i += 1 + len(m.group(0))
        else:
            out.append({"n": 10, "t": 9, "\\": 92, '"': 34}.get(text[i + 1], ord(text[i + 1])))
            i += 2
    return bytes(out)


# What each of the 37 keys does, unshifted and shifted: a command number
# (labelled with its name from the command table) or the printed text of a
# role that is no command (digits, arrows, menus).  Texts are in the
# calculator's character set: 14 is the down arrow, 16 the left arrow, 94 up,
# 3 the integral sign.
KEYPAD = {
    1: (144, 145), 2: (24, 25), 3: (22, 23), 4: (18, 19), 5: (20, 21), 6: (99, 146),
    7: (29, 28), 8: (34, 26), 9: (3, 27), 10: (12, 15), 11: (13, 16), 12: (14, 17),
    13: (1, b"ALPHA"), 14: (2, 9), 15: (4, b"MODES"), 16: (b"E", b"DISP"),
    17: (b"\x10", b"CLEAR"),
    18: (b"\x5e", 226), 19: (b"7", b"SOLVER"), 20: (b"8", b"\x03f(x)"), 21: (b"9", b"MATRIX"),
    22: (5, b"STAT"),
    23: (b"\x0e", 151), 24: (b"4", b"BASE"), 25: (b"5", b"CONVERT"), 26: (b"6", b"FLAGS"),
    27: (6, b"PROB"),
    28: (b"", b""), 29: (b"1", 162), 30: (b"2", 230), 31: (b"3", b"PGM.FCN"), 32: (7, b"PRINT"),
    33: (b"EXIT", 183), 34: (b"0", b"TOP.FCN"), 35: (b".", b"SHOW"), 36: (b"R/S", b"PRGM"),
    37: (8, b"CATALOG"),
}

# Key rows: a row of six equal keys, or of five; ENTER (13) is two wide.
KEY_ROWS = [
    [1, 2, 3, 4, 5, 6],
    [7, 8, 9, 10, 11, 12],
    [13, 14, 15, 16, 17],
    [18, 19, 20, 21, 22],
    [23, 24, 25, 26, 27],
    [28, 29, 30, 31, 32],
    [33, 34, 35, 36, 37],
]
DIGIT_KEYS = {16, 19, 20, 21, 24, 25, 26, 29, 30, 31, 34, 35}
OPERATOR_KEYS = {13, 22, 27, 32, 37}
SHIFT_KEY = 28

# ---- colours ---------------------------------------------------------------------

COLOURS = {
    "body": (0x2C, 0x2E, 0x33),
    "body_edge": (0x48, 0x4B, 0x52),
    "body_dark": (0x1E, 0x1F, 0x23),
    "bezel": (0x15, 0x16, 0x19),
    "bezel_edge": (0x3A, 0x3C, 0x42),
    "lcd": (0xB9, 0xC6, 0xA4),
    "lcd_ink": (0x1F, 0x26, 0x1A),
    "lcd_shade": (0xA6, 0xB3, 0x92),
    "cap_outline": (0x0E, 0x0F, 0x11),
    "fn_face": (0x3D, 0x40, 0x47), "fn_light": (0x5A, 0x5E, 0x67), "fn_skirt": (0x27, 0x29, 0x2E),
    "dig_face": (0x63, 0x67, 0x70), "dig_light": (0x83, 0x88, 0x92), "dig_skirt": (0x45, 0x48, 0x4F),
    "op_face": (0x3F, 0x55, 0x6E), "op_light": (0x5C, 0x77, 0x94), "op_skirt": (0x2A, 0x3A, 0x4C),
    "sh_face": (0xE0, 0x86, 0x2A), "sh_light": (0xF4, 0xAE, 0x5E), "sh_skirt": (0xA8, 0x5E, 0x16),
    "label": (0xF4, 0xF4, 0xF0),
    "label_dark": (0x1A, 0x1A, 0x1A),
    "shifted": (0xF0, 0x9A, 0x3E),
    "brand": (0xC8, 0xCB, 0xD2),
}


class Canvas:
    def __init__(self, width, height, fill):
        self.width, self.height = width, height
        self.table = []
        self.index = {}
        self.pixels = bytearray([self.colour(fill)]) * (width * height)

    def colour(self, name):
        rgb = COLOURS[name]
        if rgb not in self.index:
            self.index[rgb] = len(self.table)
            self.table.append(rgb)
        return self.index[rgb]

    def fill(self, x, y, w, h, name):
        c = self.colour(name)
        for yy in range(max(0, y), min(self.height, y + h)):
            start = yy * self.width
            lo, hi = max(0, x), min(self.width, x + w)
            if hi > lo:
                self.pixels[start + lo:start + hi] = bytes([c]) * (hi - lo)

    def rounded(self, x, y, w, h, r, name):
        """A rectangle with corners cut on a circle of radius r."""
        for dy in range(h):
            inset = 0
            if dy < r or dy >= h - r:
                d = r - dy - 0.5 if dy < r else dy - (h - r) + 0.5
                inset = r - int((r * r - d * d) ** 0.5 + 0.5) if d < r else r
            self.fill(x + inset, y + dy, w - 2 * inset, 1, name)

    def copy(self, sx, sy, w, h, dx, dy):
        for j in range(h):
            row = self.pixels[(sy + j) * self.width + sx:(sy + j) * self.width + sx + w]
            self.pixels[(dy + j) * self.width + dx:(dy + j) * self.width + dx + w] = row


FONT_MAP, OFFSETS, COLUMNS, _, _ = gen_fonts.load_small()


def glyph(code):
    if code >= 138:
        code &= 127
    g = FONT_MAP[code]
    return COLUMNS[OFFSETS[g]:OFFSETS[g + 1]]


def text_width(text, scale):
    if not text:
        return 0
    return (sum(len(glyph(c)) for c in text) + len(text) - 1) * scale


def draw_text(canvas, text, x, y, scale, name):
    """Draws text with its glyphs' pixel row 1 at y."""
    c = canvas.colour(name)
    for code in text:
        cols = glyph(code)
        for j, col in enumerate(cols):
            for i in range(1, 8):
                if (col >> i) & 1:
                    for sy in range(scale):
                        py = y + (i - 1) * scale + sy
                        px = x + j * scale
                        if 0 <= py < canvas.height:
                            canvas.pixels[py * canvas.width + px:py * canvas.width + px + scale] = \
                                bytes([c]) * scale
        x += (len(cols) + 1) * scale


def text_height(text, scale):
    """Rows used from pixel row 1: 6 for capitals and digits, 7 with descenders."""
    low = max((max((i for i in range(8) if any((col >> i) & 1 for col in glyph(c))), default=0)
               for c in text), default=0)
    return low * scale


def label_text(role, names):
    return names[role] if isinstance(role, int) else role


# ---- geometry --------------------------------------------------------------------

class Skin:
    def __init__(self, name, resource, rows, margin, key_h, label_h, gap_y):
        self.name, self.resource, self.rows = name, resource, rows
        self.width = 330
        self.xscale = self.yscale = 2
        self.margin = margin
        self.key_h, self.label_h, self.gap_y = key_h, label_h, gap_y
        # Top to bottom: brand strip, the display window (bezel, glass with
        # the annunciator strip and the dot area), then the keys.
        self.brand_h = 30
        disp_w = (6 * 22 - 1) * self.xscale
        disp_h = 8 * rows * self.yscale
        self.lcd_pad = 5
        self.ann_h = 14
        self.lcd = (self.width - disp_w) // 2 - self.lcd_pad
        self.lcd_w = disp_w + 2 * self.lcd_pad
        self.bezel = 9
        self.bezel_y = self.brand_h
        self.lcd_y = self.bezel_y + self.bezel
        self.display_x = self.lcd + self.lcd_pad
        self.display_y = self.lcd_y + self.ann_h
        self.lcd_h = self.ann_h + disp_h + self.lcd_pad
        self.bezel_h = self.lcd_h + 2 * self.bezel
        self.keys_top = self.bezel_y + self.bezel_h + 14
        self.keys = {}  # key -> (x, y, w, h) of the cap
        y = self.keys_top + label_h
        inner = self.width - 2 * margin
        for row in KEY_ROWS:
            units = 6 if len(row) == 6 or 13 in row else 5
            gap = 8 if units == 6 else 10
            unit_w = (inner - (units - 1) * gap) / units
            x = float(margin)
            for k in row:
                span = 2 if k == 13 else 1
                w = unit_w * span + gap * (span - 1)
                self.keys[k] = (int(round(x)), y, int(round(x + w)) - int(round(x)), key_h)
                x += w + gap
            y += key_h + gap_y + label_h
        self.height = y - label_h - gap_y + 18
        # The strip below the skin: pressed keys at their own x, rows packed;
        # lit annunciators after them.
        self.strip_top = self.height
        self.pressed = {}
        for i, row in enumerate(KEY_ROWS):
            for k in row:
                x, ky, w, h = self.keys[k]
                self.pressed[k] = (x, self.strip_top + i * (key_h + 2))
        ann_top = self.strip_top + len(KEY_ROWS) * (key_h + 2)
        # Annunciators 1..7 along the glass's top strip.
        self.annunciators = {}
        self.ann_lit = {}
        widths = {1: 22, 2: 16, 3: 16, 4: 16, 5: 22, 6: 12, 7: 30}
        places = {1: 0, 2: 30, 3: 54, 4: 78, 5: 102, 6: 200, 7: 220}
        for n in range(1, 8):
            ax = self.display_x + places[n]
            self.annunciators[n] = (ax, self.lcd_y + 2, widths[n], self.ann_h - 3)
            self.ann_lit[n] = (self.display_x + places[n], ann_top)
        self.picture_h = ann_top + self.ann_h
        self.zone = None

    # ---- the layout ---------------------------------------------------------------
    def layout(self):
        bg = "%02x%02x%02x" % COLOURS["lcd"]
        fg = "%02x%02x%02x" % COLOURS["lcd_ink"]
        lines = [
            "# Vornak skin \"%s\", generated by tools/gen_skins.py: edit the generator, not this file." % self.name,
            "# Drawn for a display of %d rows of 22 characters." % self.rows,
            "skin: 0,0,%d,%d" % (self.width, self.height),
        ]
        if self.rows == 2:
            lines.append("display: %d,%d %d %d %s %s" % (self.display_x, self.display_y,
                                                        self.xscale, self.yscale, bg, fg))
            lines.append("displaysize: 22,2")
            top, bottom = self.zone
            lines.append("# Grown for more rows by repeating glass rows from the middle of the dot area.")
            lines.append("displayexpansionzone: %d %d" % (top, bottom))
        else:
            # Two rows sit at the bottom of the glass, above the menu keys, as
            # every other size does (its origin is moved down by the rows it
            # does not use).
            two_row_y = self.display_y + 8 * (self.rows - 2) * self.yscale
            lines.append("display: %d,%d %d %d %s %s" % (self.display_x, two_row_y,
                                                        self.xscale, self.yscale, bg, fg))
            lines.append("displaysize: 22,%d %d %d %d" % (self.rows, self.display_y, self.yscale, self.rows))
        lines.append("# Annunciators: up/down, shift, print, run, battery, G, RAD.")
        for n in range(1, 8):
            x, y, w, h = self.annunciators[n]
            sx, sy = self.ann_lit[n]
            lines.append("annunciator: %d %d,%d,%d,%d %d,%d" % (n, x, y, w, h, sx, sy))
        lines.append("# Keys: number, where a click presses it, where its pressed image goes, the image.")
        for row in KEY_ROWS:
            for k in row:
                x, y, w, h = self.keys[k]
                sx, sy = self.pressed[k]
                lines.append("key: %d %d,%d,%d,%d %d,%d,%d,%d %d,%d" % (k, x, y, w, h, x, y, w, h, sx, sy))
        return "\n".join(lines) + "\n"

    # ---- the picture --------------------------------------------------------------
    def draw(self, names):
        c = Canvas(self.width, self.picture_h, "body")
        # The case: a lighter rim, a darker lower part behind the keys.
        c.rounded(0, 0, self.width, self.height, 14, "body_edge")
        c.rounded(2, 2, self.width - 4, self.height - 4, 12, "body")
        c.fill(8, self.keys_top - 6, self.width - 16, 1, "body_dark")
        draw_text(c, b"VORNAK", self.lcd, 9, 2, "brand")
        model = b"RPN SCIENTIFIC"
        draw_text(c, model, self.lcd + self.lcd_w - text_width(model, 1), 13, 1, "brand")
        # The display window.
        c.rounded(self.lcd - self.bezel, self.bezel_y, self.lcd_w + 2 * self.bezel, self.bezel_h, 6,
                  "bezel_edge")
        c.rounded(self.lcd - self.bezel + 1, self.bezel_y + 1, self.lcd_w + 2 * self.bezel - 2,
                  self.bezel_h - 2, 5, "bezel")
        c.fill(self.lcd, self.lcd_y, self.lcd_w, self.lcd_h, "lcd")
        c.fill(self.lcd, self.lcd_y, self.lcd_w, 1, "lcd_shade")
        c.fill(self.lcd, self.lcd_y, 1, self.lcd_h, "lcd_shade")
        # The keys, with the shifted function above each.
        for k, (x, y, w, h) in self.keys.items():
            self.draw_key(c, k, x, y, w, h, names, pressed=False)
            shifted = label_text(KEYPAD[k][1], names)
            if shifted:
                tw = text_width(shifted, 1)
                draw_text(c, shifted, x + (w - tw) // 2, y - self.label_h + 1, 1, "shifted")
        # The strip: pressed keys, lit annunciators.
        c.fill(0, self.height, self.width, self.picture_h - self.height, "body")
        for k, (x, y, w, h) in self.keys.items():
            sx, sy = self.pressed[k]
            self.draw_key(c, k, sx, sy, w, h, names, pressed=True)
        for n in range(1, 8):
            x, y, w, h = self.annunciators[n]
            sx, sy = self.ann_lit[n]
            c.fill(sx, sy, w, h, "lcd")
            draw_annunciator(c, n, sx, sy, w, h)
        return c

    def draw_key(self, c, k, x, y, w, h, names, pressed):
        kind = "sh" if k == SHIFT_KEY else "dig" if k in DIGIT_KEYS else "op" if k in OPERATOR_KEYS else "fn"
        # The key's well, then the cap: a lit top edge, the face, a skirt
        # below it; pressed, the cap sits lower and darker with no skirt.
        c.rounded(x, y, w, h, 5, "cap_outline")
        if pressed:
            c.rounded(x + 1, y + 3, w - 2, h - 4, 4, kind + "_skirt")
            c.rounded(x + 2, y + 4, w - 4, h - 6, 3, kind + "_face")
            dy = 3
        else:
            c.rounded(x + 1, y + 1, w - 2, h - 2, 4, kind + "_skirt")
            c.rounded(x + 1, y + 1, w - 2, h - 6, 4, kind + "_light")
            c.rounded(x + 2, y + 2, w - 4, h - 8, 3, kind + "_face")
            dy = 0
        text = label_text(KEYPAD[k][0], names)
        if not text:
            if k == SHIFT_KEY:
                draw_shift_arrow(c, x + w // 2, y + 6 + dy, "label_dark")
            return
        scale = 2 if text_width(text, 2) <= w - 10 else 1
        tw = text_width(text, scale)
        th = 6 * scale
        colour = "label"
        draw_text(c, text, x + (w - tw + 1) // 2, y + 1 + (h - 6 - th) // 2 + dy, scale, colour)


SHIFT_ARROW = [
    "....#....",
    "...###...",
    "..#####..",
    ".#######.",
    "#########",
    "..#####..",
    "..#####..",
    "..#####..",
]

ANNUNCIATOR_ART = {
    1: ["..#.......", ".###......", "#####.....", "......####", ".......###", "........#."],
    2: ["..#...", ".###..", "#####.", ".###..", ".###..", ".###.."],
    3: [".####.", ".#..#.", "######", "#....#", "######", ".####."],
    4: ["######", ".#..#.", "..##..", "..##..", ".#..#.", "######"],
    5: ["###########.", "#.........##", "#.####.....#", "#.####.....#", "#.........##", "###########."],
}


def draw_shift_arrow(c, cx, y, name):
    for j, row in enumerate(SHIFT_ARROW):
        for i, ch in enumerate(row):
            if ch == "#":
                c.fill(cx - 4 + i, y + 2 * j, 1, 2, name)
                c.fill(cx - 4 + i, y + 2 * j, 1, 2, name)


def draw_annunciator(c, n, x, y, w, h):
    if n in ANNUNCIATOR_ART:
        art = ANNUNCIATOR_ART[n]
        top = y + (h - len(art)) // 2
        for j, row in enumerate(art):
            for i, ch in enumerate(row):
                if ch == "#":
                    c.fill(x + i, top + j, 1, 1, "lcd_ink")
    else:
        text = b"G" if n == 6 else b"RAD"
        draw_text(c, text, x, y + (h - 6) // 2, 1, "lcd_ink")


SKINS = [
    # name, resource, rows drawn, side margin, key height, shifted-label height, row gap
    Skin("Standard", "standard", 8, 16, 30, 11, 5),
    Skin("Compact", "compact", 2, 14, 26, 10, 3),
]
SKINS[1].zone = (SKINS[1].display_y + 8, SKINS[1].display_y + 24)


def write_png(path, canvas):
    raw = bytearray()
    for y in range(canvas.height):
        raw.append(0)
        for i in canvas.pixels[y * canvas.width:(y + 1) * canvas.width]:
            raw += bytes(canvas.table[i])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    args = sys.argv[1:]
    png_folder = args[args.index("--png") + 1] if "--png" in args else None
    names = command_names()
    os.makedirs(OUT, exist_ok=True)
    for skin in SKINS:
        canvas = skin.draw(names)
        gif = write_gif(canvas.width, canvas.height,
                        [Image(canvas.width, canvas.height, canvas.pixels)],
                        global_table=canvas.table, version=b"87a")
        with open(os.path.join(OUT, skin.resource + ".gif"), "wb") as f:
            f.write(gif)
        with open(os.path.join(OUT, skin.resource + ".layout"), "w", encoding="ascii") as f:
            f.write(skin.layout())
        if png_folder:
            write_png(os.path.join(png_folder, skin.resource + ".png"), canvas)
    with open(os.path.join(OUT, "builtin_skins.txt"), "w", encoding="ascii") as f:
        for skin in SKINS:
            f.write("%s\t%s\n" % (skin.name, skin.resource))


if __name__ == "__main__":
    main()
