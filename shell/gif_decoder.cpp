// The GIF decoder of skin pictures.
//
// Divisions: input; colour tables; the canvas and its changes of depth;
// drawing one pixel; placing pixels (interlace); LZW image data; delivery;
// the header and the block loop.
//
// The canvas starts at 1 bit a pixel when the global table holds only black
// and white, else at 8 bits, and is promoted (8, then 24 bits) in the middle
// of an image as soon as a colour does not fit.  Everything lives in one
// decoder record on the stack and in vectors, so every way out releases it.
#include "gif_decoder.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int GIF_MAX_CODES = 4096;  // LZW codes are at most 12 bits
constexpr int GIF_MAX_CODE_WIDTH = 12;

// ---- input --------------------------------------------------------------

struct GifColourTable {
    uint8_t colours[256][4];  // red, green, blue, unused
    int16_t map[256];         // canvas value given to each GIF index, -1 when not met yet
};

struct GifCanvas {
    uint8_t palette[256][4];     // red, green, blue, unused (depth 8)
    int depth;                   // 1, 8 or 24 bits a pixel
    int width, height;           // the logical screen
    size_t bytes_per_row;
    std::vector<uint8_t> data;   // height rows of bytes_per_row
    bool black_used, white_used; // depth 1
    int palette_used;            // depth 8: palette entries in use
};

struct GifDecoder {
    const SkinGifIo *io;
    GifCanvas canvas;
    GifColourTable global;
    GifColourTable local;
    // The LZW dictionary: each code is a prefix code plus one character.
    uint16_t prefix[GIF_MAX_CODES];
    uint8_t suffix[GIF_MAX_CODES];
    uint8_t first[GIF_MAX_CODES];  // first character of the code's string
    uint8_t string[GIF_MAX_CODES]; // a string being emitted, in reverse
};

// How reading stopped short of the trailer.
enum GifStop {
    GIF_STOP_NONE,  // keep going
    GIF_STOP_EOF,   // end of file: deliver what was drawn
    GIF_STOP_DATA,  // bad compressed data: deliver what was drawn
    GIF_STOP_FAIL,  // refuse the file
    GIF_STOP_DONE,  // the trailer
};

bool skin_gif_read_u8(GifDecoder &d, int &value) {
    value = d.io->read_byte(d.io->context);
    return value >= 0 && value <= 255;
}

bool skin_gif_read_u16(GifDecoder &d, int &value) {
    int lo, hi;
    if (!skin_gif_read_u8(d, lo) || !skin_gif_read_u8(d, hi)) return false;
    value = lo | hi << 8;
    return true;
}

// ---- colour tables --------------------------------------------------------

void skin_gif_clear_palette(GifColourTable &table) {
    std::memset(table.colours, 0, sizeof table.colours);
    for (int16_t &m : table.map) m = -1;
}

bool gif_read_table(GifDecoder &d, GifColourTable &table, int entries) {
    for (int i = 0; i < entries; i++) {
        for (int c = 0; c < 3; c++) {
            int v;
            if (!skin_gif_read_u8(d, v)) return false;
            table.colours[i][c] = static_cast<uint8_t>(v);
        }
    }
    return true;
}

bool gif_is_black(const uint8_t *c) { return c[0] == 0 && c[1] == 0 && c[2] == 0; }
bool gif_is_white(const uint8_t *c) { return c[0] == 255 && c[1] == 255 && c[2] == 255; }

// ---- the canvas -----------------------------------------------------------

void gif_canvas_to_depth_8(GifDecoder &d, GifColourTable &active) {
    GifCanvas &cv = d.canvas;
    std::vector<uint8_t> data(size_t(cv.width) * size_t(cv.height));
    bool both = cv.black_used && cv.white_used;
    if (both) {
        for (int y = 0; y < cv.height; y++) {
            const uint8_t *src = &cv.data[size_t(y) * cv.bytes_per_row];
            uint8_t *dst = &data[size_t(y) * size_t(cv.width)];
            for (int x = 0; x < cv.width; x++) dst[x] = (src[x >> 3] >> (x & 7)) & 1;
        }
    }
    std::memset(cv.palette, 0, sizeof cv.palette);
    if (both) {
        std::memset(cv.palette[1], 255, 3);
        cv.palette_used = 2;
    } else if (cv.white_used) {
        std::memset(cv.palette[0], 255, 3);
        cv.palette_used = 1;
        // White was 1 and is now entry 0.  Both live tables can hold it: the
        // active one and, when a local table is active, the global one.
        for (GifColourTable *t : {&active, &d.global})
            for (int16_t &m : t->map)
                if (m == 1) m = 0;
    } else {
        cv.palette_used = cv.black_used ? 1 : 0;
    }
    cv.data.swap(data);
    cv.bytes_per_row = size_t(cv.width);
    cv.depth = 8;
}

void gif_canvas_to_depth_24(GifCanvas &cv) {
    std::vector<uint8_t> data(size_t(cv.width) * size_t(cv.height) * 3);
    for (size_t i = 0, n = size_t(cv.width) * size_t(cv.height); i < n; i++)
        std::memcpy(&data[3 * i], cv.palette[cv.data[i]], 3);
    cv.data.swap(data);
    cv.bytes_per_row = 3 * size_t(cv.width);
    cv.depth = 24;
}

// ---- drawing one pixel ----------------------------------------------------

void gif_draw(GifDecoder &d, GifColourTable &table, int index, int x, int y) {
    GifCanvas &cv = d.canvas;
    const uint8_t *colour = table.colours[index];
    int value = table.map[index];
    if (cv.depth == 1) {
        if (value < 0) {
            if (gif_is_black(colour)) {
                value = table.map[index] = 0;
                cv.black_used = true;
            } else if (gif_is_white(colour)) {
                value = table.map[index] = 1;
                cv.white_used = true;
            } else {
                gif_canvas_to_depth_8(d, table);
            }
        }
        if (cv.depth == 1) {
            uint8_t &byte = cv.data[size_t(y) * cv.bytes_per_row + size_t(x >> 3)];
            uint8_t bit = static_cast<uint8_t>(1u << (x & 7));
            byte = value ? byte | bit : byte & ~bit;
            return;
        }
    }
    if (cv.depth == 8) {
        if (value < 0) {
            for (int i = 0; i < cv.palette_used; i++) {
                if (std::memcmp(cv.palette[i], colour, 3) == 0) {
                    value = i;
                    break;
                }
            }
            if (value < 0 && cv.palette_used < 256) {
                value = cv.palette_used++;
                std::memcpy(cv.palette[value], colour, 3);
            }
            if (value < 0) {
                gif_canvas_to_depth_24(cv);
            } else {
                table.map[index] = static_cast<int16_t>(value);
            }
        }
        if (cv.depth == 8) {
            cv.data[size_t(y) * cv.bytes_per_row + size_t(x)] = static_cast<uint8_t>(value);
            return;
        }
    }
    std::memcpy(&cv.data[size_t(y) * cv.bytes_per_row + 3 * size_t(x)], colour, 3);
}

// ---- placing pixels -------------------------------------------------------

struct GifPlacement {
    int left, top, width, height;
    bool interlaced;
    int column, row;
    bool complete;
};

// Moves to the next row: by one, or through the four interlace passes (rows
// 0, 8, ...; 4, 12, ...; 2, 6, ...; 1, 3, ...), skipping passes that hold no
// row in a picture of fewer than 5 rows.
void gif_next_row(GifPlacement &p) {
    if (!p.interlaced) {
        p.complete = ++p.row >= p.height;
        return;
    }
    switch (p.row % 8) {
    case 0:
        p.row += 8;
        if (p.row >= p.height) {
            if (p.height >= 5) p.row = 4;
            else if (p.height >= 3) p.row = 2;
            else if (p.height == 2) p.row = 1;
            else p.complete = true;
        }
        break;
    case 4:
        p.row += 8;
        if (p.row >= p.height) p.row = 2;
        break;
    case 2:
    case 6:
        p.row += 4;
        if (p.row >= p.height) p.row = 1;
        break;
    default:
        p.row += 2;
        if (p.row >= p.height) p.complete = true;
        break;
    }
}

// ---- LZW image data -------------------------------------------------------

// The image data's bytes, taken from its sub-blocks in order.
struct GifSubBlocks {
    int remaining;  // bytes left in the current sub-block
    bool ended;     // the zero-length sub-block was read
};

// The next data byte, or -1 when the sub-blocks have ended; false at end of file.
bool gif_next_data_byte(GifDecoder &d, GifSubBlocks &s, int &byte) {
    while (s.remaining == 0) {
        if (s.ended) {
            byte = -1;
            return true;
        }
        if (!skin_gif_read_u8(d, s.remaining)) return false;
        s.ended = s.remaining == 0;
    }
    s.remaining--;
    return skin_gif_read_u8(d, byte);
}

// Reads and ignores the rest of the sub-blocks; false at end of file.
bool gif_skip_data(GifDecoder &d, GifSubBlocks &s) {
    int byte;
    do {
        if (!gif_next_data_byte(d, s, byte)) return false;
    } while (byte >= 0);
    return true;
}

GifStop gif_decode_image(GifDecoder &d, GifColourTable &table, GifPlacement &p) {
    int m;
    GifSubBlocks blocks = {0, false};
    if (!skin_gif_read_u8(d, m) || !skin_gif_read_u8(d, blocks.remaining)) return GIF_STOP_EOF;
    blocks.ended = blocks.remaining == 0;
    // Up to 8 bits every character is a colour index; the GIF format allows
    // no more, and 2^m must leave room below 4096 for the clear and end codes.
    if (m < 1 || m > 8) {
        std::fprintf(stderr, "Invalid LZW minimum code size %d.\n", m);
        return GIF_STOP_DATA;
    }
    const int clear_code = 1 << m, end_code = clear_code + 1;
    for (int c = 0; c < clear_code; c++) {
        d.prefix[c] = 0;
        d.suffix[c] = d.first[c] = static_cast<uint8_t>(c);
    }
    int next_free = clear_code + 2, width = m + 1, previous = -1;
    uint32_t bits = 0;
    int bit_count = 0;
    p.complete = p.width == 0 || p.height == 0;
    while (!p.complete) {
        while (bit_count < width) {
            int byte;
            if (!gif_next_data_byte(d, blocks, byte)) return GIF_STOP_EOF;
            if (byte < 0) return GIF_STOP_NONE;  // data ended without an end code
            bits |= uint32_t(byte) << bit_count;
            bit_count += 8;
        }
        int code = static_cast<int>(bits & ((1u << width) - 1));
        bits >>= width;
        bit_count -= width;

        if (code == end_code) break;
        if (code == clear_code) {
            next_free = clear_code + 2;
            width = m + 1;
            previous = -1;
            continue;
        }
        if (code > next_free || (code == next_free && previous < 0)) {
            std::fprintf(stderr, "Out-of-sequence code in compressed data.\n");
            return GIF_STOP_DATA;
        }
        if (previous >= 0 && next_free < GIF_MAX_CODES) {
            // For the code not yet in the dictionary its string is the previous
            // one plus that string's own first character.
            d.prefix[next_free] = static_cast<uint16_t>(previous);
            d.first[next_free] = d.first[previous];
            d.suffix[next_free] = code == next_free ? d.first[previous] : d.first[code];
            if (++next_free == 1 << width && width < GIF_MAX_CODE_WIDTH) width++;
        }
        previous = code;

        // Walk the prefix links to a single character, then emit in reverse.
        int length = 0;
        for (int c = code;; c = d.prefix[c]) {
            d.string[length++] = d.suffix[c];
            if (c < clear_code) break;
        }
        while (length > 0 && !p.complete) {
            gif_draw(d, table, d.string[--length], p.left + p.column, p.top + p.row);
            if (++p.column == p.width) {
                p.column = 0;
                gif_next_row(p);
            }
        }
    }
    return gif_skip_data(d, blocks) ? GIF_STOP_NONE : GIF_STOP_EOF;
}

// ---- delivery ---------------------------------------------------------------

bool gif_deliver(GifDecoder &d, int extra_rows, int zone_top, int zone_bottom) {
    const GifCanvas &cv = d.canvas;
    const SkinGifIo &io = *d.io;
    int type = cv.depth == 1 ? SKIN_IMAGE_MONO : cv.depth == 8 ? SKIN_IMAGE_INDEXED : SKIN_IMAGE_RGB;
    const uint8_t *palette = cv.depth == 8 ? &cv.palette[0][0] : nullptr;
    if (!io.image_begin(io.context, type, 256, palette, cv.width, cv.height + extra_rows)) return false;
    auto row = [&](int y) { io.image_add_row(io.context, &cv.data[size_t(y) * cv.bytes_per_row]); };
    if (extra_rows == 0) {
        for (int y = 0; y < cv.height; y++) row(y);
    } else {
        // The band comes from the skin layout, which may be downloaded: keep
        // it inside the picture and at least one row high.
        if (zone_bottom > cv.height) zone_bottom = cv.height;
        if (zone_bottom < 0) zone_bottom = 0;
        if (zone_top > zone_bottom) zone_top = zone_bottom;
        if (zone_top < 0) zone_top = 0;
        if (zone_top == zone_bottom) {
            if (zone_bottom > 0) zone_top = zone_bottom - 1;
            else zone_bottom = 1;
        }
        for (int y = 0; y < zone_bottom; y++) row(y);
        for (int i = 0, y = zone_top; i < extra_rows; i++) {
            row(y);
            if (++y == zone_bottom) y = zone_top;
        }
        for (int y = zone_bottom; y < cv.height; y++) row(y);
    }
    io.image_end(io.context);
    return true;
}

// ---- the header and the block loop -----------------------------------------

// Reads the signature, the screen descriptor and the global table, and sets
// up the canvas.
GifStop gif_read_header(GifDecoder &d, int extra_rows) {
    static const char signature[] = "GIF8?a";
    for (int i = 0; i < 6; i++) {
        int c;
        bool ok = skin_gif_read_u8(d, c);
        if (ok && i == 4) ok = c == '7' || c == '9';
        else if (ok) ok = c == signature[i];
        if (!ok) {
            std::fprintf(stderr, "GIF signature not found.\n");
            return GIF_STOP_FAIL;
        }
    }
    GifCanvas &cv = d.canvas;
    int flags, background, aspect;
    if (!skin_gif_read_u16(d, cv.width) || !skin_gif_read_u16(d, cv.height) || !skin_gif_read_u8(d, flags) ||
        !skin_gif_read_u8(d, background) || !skin_gif_read_u8(d, aspect) || aspect != 0) {
        std::fprintf(stderr, "Fatally premature EOF.\n");
        return GIF_STOP_FAIL;
    }
    // 65535 × 65535 pixels at 3 bytes would be 12 GB: refuse what no skin needs.
    int64_t pixels = int64_t(cv.width) * (int64_t(cv.height) + extra_rows);
    if (cv.width == 0 || cv.height == 0 || pixels > SKIN_GIF_MAX_PIXELS) {
        std::fprintf(stderr, "Unsupported picture size %d x %lld.\n", cv.width,
                     static_cast<long long>(cv.height) + extra_rows);
        return GIF_STOP_FAIL;
    }
    const int entries = 2 << (flags & 7);
    const bool has_table = (flags & 0x80) != 0;
    skin_gif_clear_palette(d.global);
    if (has_table) {
        if (!gif_read_table(d, d.global, entries)) {
            std::fprintf(stderr, "Fatally premature EOF.\n");
            return GIF_STOP_FAIL;
        }
    } else {
        for (int i = 0; i < entries; i++)
            std::memset(d.global.colours[i], i * 255 / (entries - 1), 3);
    }

    std::memset(cv.palette, 0, sizeof cv.palette);
    cv.black_used = cv.white_used = false;
    cv.palette_used = 0;
    bool mono = entries <= 2;
    for (int i = 0; i < entries && mono; i++)
        mono = gif_is_black(d.global.colours[i]) || gif_is_white(d.global.colours[i]);
    cv.depth = mono ? 1 : 8;
    // Rows of 1-bit pixels are padded to 32 bits; 8-bit rows are not padded, so
    // that the change to 24 bits can walk the pixels as one run.
    cv.bytes_per_row = mono ? size_t((cv.width + 31) / 32 * 4) : size_t(cv.width);
    // Pixels that no image covers show the background colour, or black when
    // the file has no global table.  (Going by the colour rather than by the
    // index keeps a table listed white first from filling the wrong way.)
    const uint8_t *fill = has_table ? d.global.colours[background] : nullptr;
    if (cv.depth == 1) {
        bool white = fill && gif_is_white(fill);
        cv.data.assign(cv.bytes_per_row * size_t(cv.height), white ? 255 : 0);
        (white ? cv.white_used : cv.black_used) = true;
    } else {
        cv.data.assign(cv.bytes_per_row * size_t(cv.height), 0);
        if (fill) {
            std::memcpy(cv.palette[0], fill, 3);
            d.global.map[background] = 0;
        }
        cv.palette_used = 1;
    }
    return GIF_STOP_NONE;
}

GifStop gif_read_image(GifDecoder &d) {
    GifPlacement p = {};
    int flags;
    if (!skin_gif_read_u16(d, p.left) || !skin_gif_read_u16(d, p.top) || !skin_gif_read_u16(d, p.width) ||
        !skin_gif_read_u16(d, p.height) || !skin_gif_read_u8(d, flags))
        return GIF_STOP_EOF;
    if (p.top + p.height > d.canvas.height || p.left + p.width > d.canvas.width) {
        std::fprintf(stderr, "Image position and size not contained within screen size!\n");
        return GIF_STOP_FAIL;
    }
    GifColourTable *table = &d.global;
    if (flags & 0x80) {
        table = &d.local;
        skin_gif_clear_palette(d.local);
        if (!gif_read_table(d, d.local, 2 << (flags & 7))) return GIF_STOP_EOF;
    }
    p.interlaced = (flags & 0x40) != 0;
    return gif_decode_image(d, *table, p);
}

GifStop gif_skip_extension(GifDecoder &d) {
    int label;
    GifSubBlocks blocks = {0, false};
    if (!skin_gif_read_u8(d, label)) return GIF_STOP_EOF;
    return gif_skip_data(d, blocks) ? GIF_STOP_NONE : GIF_STOP_EOF;
}

GifStop gif_read_blocks(GifDecoder &d) {
    for (;;) {
        int tag;
        if (!skin_gif_read_u8(d, tag)) return GIF_STOP_EOF;
        GifStop stop;
        switch (tag) {
        case ',': stop = gif_read_image(d); break;
        case '!': stop = gif_skip_extension(d); break;
        case ';': return GIF_STOP_DONE;
        default:
            std::fprintf(stderr, "Unrecognized tag '%c' (0x%02x).\n", tag, tag);
            return GIF_STOP_FAIL;
        }
        if (stop != GIF_STOP_NONE) return stop;
    }
}

}  // namespace

bool skin_gif_decode(const SkinGifIo &io, int extra_rows, int zone_top, int zone_bottom) {
    if (extra_rows < 0) extra_rows = 0;
    auto holder = std::make_unique<GifDecoder>();  // about 15 KB: off the stack
    GifDecoder &d = *holder;
    d.io = &io;
    GifStop stop = gif_read_header(d, extra_rows);
    if (stop == GIF_STOP_NONE) stop = gif_read_blocks(d);
    if (stop == GIF_STOP_FAIL) return false;
    if (stop == GIF_STOP_EOF) std::fprintf(stderr, "Unexpected EOF.\n");
    return gif_deliver(d, extra_rows, zone_top, zone_bottom);
}
