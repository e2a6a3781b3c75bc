// The skin picture's pixel rows, as the picture decoder delivers them.
#include "skin_image.h"

#include <cstring>
#include <new>

#include "skin_layout.h"

// Collects a picture row by row into a pending image, leaving the picture in use alone.
// skin_image_begin checks the size, copies the palette and allocates zeroed rows;
// skin_image_add_row then converts incoming rows into the next free slot. The pending type stays 0
// until a begin has succeeded, and rows that arrive while it is 0 are dropped. The palette and row
// counter are shared by the whole file, so one picture can be received at a time.
SkinImage skin_image_pending;
SkinImage skin_image;

static uint8_t pending_palette[256 * 4];
static int pending_rows;   // rows received so far
static uint8_t bit_reversed[256];

bool skin_image_begin(int type, int colours, const uint8_t *palette, int width, int height) {
    skin_image_pending = SkinImage{};
    pending_rows = 0;
    if (width < 1 || height < 1 || width > SKIN_PICTURE_MAX || height > SKIN_PICTURE_MAX ||
        static_cast<int64_t>(width) * height > SKIN_AREA_MAX)
        return false;
    int bytes_per_row;
    switch (type) {
    case SKIN_IMAGE_MONO: bytes_per_row = (width + 7) / 8; break;
    case SKIN_IMAGE_GRAY: bytes_per_row = width; break;
    case SKIN_IMAGE_INDEXED:
    case SKIN_IMAGE_RGB: bytes_per_row = 3 * width; break;
    default: return false;
    }
    // An index beyond the given colours then comes out black instead of taking an earlier
    // picture's entry.
    std::memset(pending_palette, 0, sizeof pending_palette);
    if (palette != nullptr && colours > 0)
        std::memcpy(pending_palette, palette, 4 * static_cast<size_t>(colours < 256 ? colours : 256));
    // Entry 1 becomes 0x80 once the table is filled, so a zero there means it has yet to be built.
    // For example 0x06 maps to 0x60.
    if (bit_reversed[1] == 0) {
        for (int i = 0; i < 256; i++) {
            int r = 0;
            for (int bit = 0; bit < 8; bit++)
                if (i & (1 << bit)) r |= 0x80 >> bit;
            bit_reversed[i] = static_cast<uint8_t>(r);
        }
    }
    try {
        skin_image_pending.pixels.assign(static_cast<size_t>(bytes_per_row) * static_cast<size_t>(height), 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    skin_image_pending.type = type;
    skin_image_pending.width = width;
    skin_image_pending.height = height;
    skin_image_pending.bytes_per_row = bytes_per_row;
    return true;
}

void skin_image_add_row(const uint8_t *row) {
    SkinImage &image = skin_image_pending;
    if (image.type == 0 || pending_rows >= image.height) return;
    uint8_t *out = image.pixels.data() + static_cast<size_t>(pending_rows) * image.bytes_per_row;
    pending_rows++;
    switch (image.type) {
    case SKIN_IMAGE_MONO:
        // The decoder puts the leftmost pixel in the low bit; images want it high.
        for (int i = 0; i < image.bytes_per_row; i++) out[i] = bit_reversed[row[i]];
        break;
    case SKIN_IMAGE_INDEXED:
        // Palette entries lie 4 bytes apart and 3 are copied: index 5 takes bytes 20 to 22.
        for (int x = 0; x < image.width; x++) std::memcpy(out + 3 * x, pending_palette + 4 * row[x], 3);
        break;
    default:
        std::memcpy(out, row, static_cast<size_t>(image.bytes_per_row));
        break;
    }
}

void skin_image_end() {}

void skin_image_free_pixels() { skin_image = SkinImage{}; }
