#!/usr/bin/env python3
"""Writes the GIF decoder's test pictures, their reference pixels and the
seeds of its fuzz target.

For each case it writes tests/data/gif/NAME.gif with our GIF writer and
tests/data/gif/NAME.ppm (binary P6, the composed picture in RGB): the pixels
the case meant to draw.  Where Pillow is installed (Debian python3-pil) the
script also checks that Pillow, an independent decoder, reads the GIF as
those pixels, and stops if it does not; without Pillow the same files are
written unchecked (tools/regenerate.sh runs it either way):

    /usr/bin/python3 tools/gen_gif_fixtures.py
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gif_writer import Extension, Image, write_gif  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'data', 'gif')

BLACK, WHITE, RED = (0, 0, 0), (255, 255, 255), (255, 0, 0)
BW = [BLACK, WHITE]


def colours(n, seed):
    """n distinct colours, none black or white."""
    rnd = random.Random(seed)
    seen, out = {BLACK, WHITE}, []
    while len(out) < n:
        c = (rnd.randrange(256), rnd.randrange(256), rnd.randrange(256))
        if c not in seen:
            seen.add(c)
            out.append(c)
    return out


def compose(width, height, blocks, global_table, background):
    """The picture the blocks draw, and which pixels an image covers.  The
    canvas starts at the background colour (black without a global table),
    and each image's pixels are painted over it."""
    if global_table is not None:
        fill = global_table[background] if background < len(global_table) else BLACK
    else:
        fill = BLACK
    canvas = [fill] * (width * height)
    covered = [False] * (width * height)
    for b in blocks:
        if not isinstance(b, Image):
            continue
        table = b.local_table if b.local_table is not None else global_table
        for y in range(b.height):
            for x in range(b.width):
                canvas[(b.top + y) * width + b.left + x] = table[b.pixels[y * b.width + x]]
                covered[(b.top + y) * width + b.left + x] = True
    return canvas, covered


def pillow_pixels(path):
    """The picture as Pillow reads it, or None without Pillow."""
    try:
        from PIL import Image as PilImage
    except ImportError:
        return None
    with PilImage.open(path) as im:
        frames = getattr(im, 'n_frames', 1)
        im.seek(frames - 1)
        rgb = im.convert('RGB')
        return rgb.size, list(rgb.getdata())


def cases():
    c = []

    def add(name, width, height, blocks, global_table=None, background=0, **kw):
        c.append((name, width, height, blocks, global_table, background, kw))

    # Black and white: stays 1 bit a pixel; 37 wide crosses byte and word edges.
    px = [(x * 7 + y * 3 + x * y // 5) % 2 for y in range(19) for x in range(37)]
    add('mono_37x19', 37, 19, [Image(37, 19, px)], BW, version=b'87a')

    # 257 wide: the last pixel alone in its byte; minimum code size 8 for two colours.
    px = [(x // 3 + y) % 2 for y in range(3) for x in range(257)]
    add('mono_257x3_code_size_8', 257, 3, [Image(257, 3, px, min_code_size=8)], BW)

    # A small image on a white background (background index 1).
    px = [(x + y) % 2 for y in range(7) for x in range(10)]
    add('mono_offset_white_background', 30, 15, [Image(10, 7, px, left=5, top=3)], BW, background=1)

    # One red pixel in a second image with a local table: black, white and red.
    px = [(x // 4 + y // 4) % 2 for y in range(24) for x in range(40)]
    local = [WHITE, RED, BLACK, BLACK]
    px2 = [0, 2] * 27
    px2[20] = 1
    add('mono_then_red_local', 40, 24, [Image(40, 24, px), Image(9, 6, px2, left=7, top=5, local_table=local)], BW)

    # A table listed white first, only white drawn, then a colour in a local
    # table, then the global table again with both of its colours.
    wb = [WHITE, BLACK]
    add('white_first_then_green', 16, 12, [
        Image(16, 4, [0] * 64),
        Image(4, 4, [1, 0] * 8, left=2, top=4, local_table=[WHITE, (0, 160, 0)]),
        Image(16, 4, [(x + y) % 2 for y in range(4) for x in range(16)], top=8),
    ], wb)

    # 256 colours of random pixels: codes grow to 12 bits and the dictionary
    # fills many times.  Once with a clear code at every full dictionary, once
    # with the dictionary kept full.
    table = colours(256, 1)
    rnd = random.Random(2)
    px = [rnd.randrange(256) for _ in range(160 * 120)]
    add('indexed_random_clear', 160, 120, [Image(160, 120, px)], table, background=3)
    rnd = random.Random(3)
    px = [rnd.randrange(256) for _ in range(97 * 91)]
    add('indexed_frozen_dictionary', 97, 91, [Image(97, 91, px, clear_when_full=False)], table)

    # Codes that straddle sub-blocks of one byte.
    px = [(x * x + y) % 5 for y in range(13) for x in range(11)]
    add('indexed_tiny_sub_blocks', 11, 13, [Image(11, 13, px, block_size=1)], colours(5, 4))

    # 300 distinct colours across two local tables: 24 bits a pixel.
    many = colours(300, 5)
    top_px = list(range(150)) * 2
    add('rgb_300_colours', 30, 20, [
        Image(30, 10, top_px, local_table=many[:150]),
        Image(30, 10, top_px, top=10, local_table=many[150:]),
    ], BW)

    # No global table: a 16-step grey ramp from the size field.
    ramp = [(i * 255 // 15,) * 3 for i in range(16)]
    px = [(x + 2 * y) % 16 for y in range(6) for x in range(9)]
    add('grey_ramp_no_table', 9, 6, [Image(9, 6, px)], None, global_bits=3, ramp=ramp)

    # Interlaced images whose rows all differ.
    rows = colours(16, 6)
    for h in (1, 2, 3, 4, 5, 13):
        px = [y for y in range(h) for x in range(3)]
        add('interlaced_h%d' % h, 3, h, [Image(3, h, px, interlaced=True)], rows)

    # Extensions of every kind are skipped.
    px = [(x ^ y) % 4 for y in range(11) for x in range(21)]
    add('extensions_89a', 21, 11, [
        Extension(0xF9, [bytes([0, 10, 0, 0])]),
        Extension(0xFE, [b'made by our GIF writer', b'second block']),
        Extension(0xFF, [b'VORNAKXX1.0', b'\x01\x00\x00']),
        Image(21, 11, px, local_table=colours(4, 7)),
        Extension(0xFE, [b'after']),
    ], BW)

    # A single pixel.
    add('single_pixel', 1, 1, [Image(1, 1, [2], local_table=[BLACK, WHITE, RED])], BW)
    return c


SEEDS = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'fuzz', 'corpus', 'fuzz_gif')


def hostile_seeds():
    """Small files at the decoder's limits, for the fuzz target."""
    one = Image(2, 1, [0, 1])
    yield 'code_size_255', write_gif(2, 1, [one], BW).replace(b'\x02\x02', b'\xff\x02', 1)
    yield 'image_outside', write_gif(2, 1, [Image(2, 1, [0, 1], left=1)], BW)
    yield 'no_trailer_band_outside', write_gif(2, 3, [Image(2, 3, [0, 1] * 3)], BW, trailer=False) + b'\x20\xf0\x40'
    yield 'interlaced_local_wide', write_gif(300, 5, [Image(300, 5, [i % 7 for i in range(1500)], interlaced=True,
                                                             local_table=colours(7, 8))], BW) + b'\x05\x12\x14'


def main():
    os.makedirs(OUT, exist_ok=True)
    os.makedirs(SEEDS, exist_ok=True)
    checked = False
    for name, width, height, blocks, table, background, kw in cases():
        ramp = kw.pop('ramp', None)
        data = write_gif(width, height, blocks, table, background, **kw)
        path = os.path.join(OUT, name + '.gif')
        with open(path, 'wb') as f:
            f.write(data)
        for b in blocks:  # images without a table of their own use the ramp
            if isinstance(b, Image) and b.local_table is None and table is None:
                b.local_table = ramp
        meant, covered = compose(width, height, blocks, table, background)
        read = pillow_pixels(path)
        if read is None:
            checked = False
        else:
            checked = True
            size, got = read
            if ramp:
                # Without any table Pillow shows index i as grey i: it confirms
                # the indexes, and the ramp gives their colours.
                got = [ramp[g[0]] if g[0] < len(ramp) else None for g in got]
            # Pillow paints what no image covers in colour 0, not the background,
            # so the background there is ours; every covered pixel must agree.
            if size != (width, height) or any(c and g != m for c, g, m in zip(covered, got, meant)):
                sys.exit('%s: Pillow reads other pixels than the case drew' % name)
        with open(os.path.join(OUT, name + '.ppm'), 'wb') as f:
            f.write(b'P6\n%d %d\n255\n' % (width, height))
            f.write(bytes(v for p in meant for v in p))
        if checked:
            print(name, '' if all(covered) else '(background not covered by Pillow)')
        if len(data) < 15000:  # the 12-bit dictionary cases but one
            with open(os.path.join(SEEDS, name), 'wb') as f:
                f.write(data)
    for name, data in hostile_seeds():
        with open(os.path.join(SEEDS, name), 'wb') as f:
            f.write(data)
    if not checked:
        print('gen_gif_fixtures: Pillow is not installed; the pictures were not '
              'checked against an independent decoder', file=sys.stderr)


if __name__ == '__main__':
    main()
