"""A small GIF writer (standard library only).

Writes GIF87a and GIF89a files: a global colour table or none, images with
or without local tables, interlaced or not, extensions, and the LZW image
data with a chosen minimum code size.  Used to make the skins' pictures and
the decoder's test files.

    from gif_writer import Image, Extension, write_gif
    data = write_gif(4, 2, [Image(4, 2, [0, 1, 1, 0, 1, 0, 0, 1])],
                     global_table=[(0, 0, 0), (255, 255, 255)])
"""

import struct


class Image:
    """One image: pixels are colour indexes in rows top to bottom."""

    def __init__(self, width, height, pixels, left=0, top=0, local_table=None,
                 interlaced=False, min_code_size=None, clear_when_full=True,
                 table_bits=None, block_size=255):
        assert len(pixels) == width * height
        self.width, self.height, self.pixels = width, height, list(pixels)
        self.left, self.top = left, top
        self.local_table = local_table
        self.interlaced = interlaced
        self.min_code_size = min_code_size
        # True: send a clear code when the dictionary is full (4096 codes);
        # False: keep the full dictionary and go on sending 12-bit codes.
        self.clear_when_full = clear_when_full
        self.table_bits = table_bits
        self.block_size = block_size  # bytes a data sub-block, at most 255


class Extension:
    """An extension block: a label and its data sub-blocks."""

    def __init__(self, label, blocks):
        self.label, self.blocks = label, blocks


def table_size_bits(entries):
    """The size field n for a table of 2^(n+1) entries holding `entries`."""
    n = 0
    while (2 << n) < entries:
        n += 1
    assert n <= 7, "a colour table holds at most 256 colours"
    return n


def table_bytes(table, bits):
    out = bytearray()
    for r, g, b in table:
        out += bytes((r, g, b))
    out += bytes(3 * ((2 << bits) - len(table)))
    return bytes(out)


def interlace_order(height):
    """Row numbers in the order the four passes store them."""
    return (list(range(0, height, 8)) + list(range(4, height, 8))
            + list(range(2, height, 4)) + list(range(1, height, 2)))


class BitPacker:
    """Packs codes least significant bit first into bytes."""

    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.count = 0

    def put(self, code, width):
        assert 0 <= code < (1 << width)
        self.acc |= code << self.count
        self.count += width
        while self.count >= 8:
            self.out.append(self.acc & 255)
            self.acc >>= 8
            self.count -= 8

    def finish(self):
        if self.count:
            self.out.append(self.acc & 255)
        self.acc = self.count = 0
        return bytes(self.out)


def lzw_encode(indices, min_code_size, clear_when_full=True):
    """The LZW code stream of a list of colour indexes, packed into bytes.

    The code width grows when the next code to be assigned exceeds 2^width
    (the decoder, one code behind, grows when its next code reaches 2^width).
    """
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    packer = BitPacker()
    width = min_code_size + 1

    def reset():
        return {}, end + 1, min_code_size + 1

    table, next_code, width = reset()
    packer.put(clear, width)
    prefix = None
    sent = 0  # codes sent since the last clear code
    for pixel in indices:
        assert 0 <= pixel < clear, "colour index too big for the code size"
        if prefix is None:
            prefix = pixel
            continue
        key = (prefix, pixel)
        if key in table:
            prefix = table[key]
            continue
        packer.put(prefix, width)
        sent += 1
        if next_code < 4096:
            table[key] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        if next_code == 4096 and clear_when_full:
            packer.put(clear, width)
            table, next_code, width = reset()
            sent = 0
        prefix = pixel
    if prefix is not None:
        packer.put(prefix, width)
        # The decoder adds an entry for this last code when one came before
        # it, which can widen the end code.
        if sent > 0 and next_code == (1 << width) and width < 12:
            width += 1
    packer.put(end, width)
    return packer.finish()


def pack_codes(codes, widths):
    """Raw codes at given widths, for hand-made (bad) code streams."""
    packer = BitPacker()
    for code, width in zip(codes, widths):
        packer.put(code, width)
    return packer.finish()


def sub_blocks(data, size=255):
    """Data split into sub-blocks of at most `size` bytes, then the terminator."""
    out = bytearray()
    for i in range(0, len(data), size):
        chunk = data[i:i + size]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def image_bytes(image, min_code_size, lzw=None):
    flags = 0
    if image.local_table is not None:
        bits = image.table_bits
        if bits is None:
            bits = table_size_bits(len(image.local_table))
        flags |= 0x80 | bits
    if image.interlaced:
        flags |= 0x40
    out = bytearray(b',')
    out += struct.pack('<HHHHB', image.left, image.top, image.width, image.height, flags)
    if image.local_table is not None:
        out += table_bytes(image.local_table, flags & 7)
    rows = interlace_order(image.height) if image.interlaced else range(image.height)
    ordered = []
    for y in rows:
        ordered += image.pixels[y * image.width:(y + 1) * image.width]
    if lzw is None:
        lzw = lzw_encode(ordered, min_code_size, image.clear_when_full)
    out.append(min_code_size)
    out += sub_blocks(lzw, image.block_size)
    return bytes(out)


def natural_code_size(image, global_table):
    table = image.local_table if image.local_table is not None else global_table
    entries = max(len(table) if table else 2, max(image.pixels, default=0) + 1)
    return max(2, table_size_bits(entries) + 1)


def write_gif(width, height, blocks, global_table=None, background=0,
              version=b'89a', global_bits=None, aspect=0, trailer=True):
    """The bytes of a GIF file.

    blocks: Image and Extension objects in file order.  Without a global table
    the size field is global_bits (default 0, a two-entry grey ramp).
    """
    flags = 0
    if global_table is not None:
        bits = global_bits if global_bits is not None else table_size_bits(len(global_table))
        flags = 0x80 | 0x70 | bits
    elif global_bits is not None:
        flags = 0x70 | global_bits
    out = bytearray(b'GIF' + version)
    out += struct.pack('<HHBBB', width, height, flags, background, aspect)
    if global_table is not None:
        out += table_bytes(global_table, flags & 7)
    for block in blocks:
        if isinstance(block, Extension):
            out += b'!' + bytes((block.label,))
            for data in block.blocks:
                out.append(len(data))
                out += data
            out.append(0)
        else:
            m = block.min_code_size or natural_code_size(block, global_table)
            out += image_bytes(block, m)
    if trailer:
        out += b';'
    return bytes(out)
