// The skin picture as pixel rows, filled by the picture decoder through three
// callbacks.  The window-system layer makes its image object from it.
#pragma once

#include <cstdint>
#include <vector>

// The formats in which the picture decoder delivers rows to
// skin_image_add_row (and what skin_image_begin's type names).
enum SkinImageType {
    SKIN_IMAGE_MONO = 1,     // 1 bit a pixel, set bit white; delivered with the leftmost pixel in the
                             // least significant bit of each byte, stored with it in the most significant
    SKIN_IMAGE_GRAY = 2,     // 8-bit grey (the GIF decoder never delivers it)
    SKIN_IMAGE_INDEXED = 3,  // delivered as indices into 256 palette entries (red, green, blue, unused),
                             // stored as 24-bit RGB
    SKIN_IMAGE_RGB = 4,      // 24-bit RGB
};

struct SkinImage {
    int type;                    // SkinImageType, 0 when there is no picture
    int width, height;
    int bytes_per_row;           // of the stored rows
    std::vector<uint8_t> pixels; // height rows, top to bottom
};

// The picture being received.  It becomes the skin's picture only when the
// whole skin loads (skin_read_layout), so a failed load keeps the old one.
extern SkinImage skin_image_pending;
// The loaded skin's picture.
extern SkinImage skin_image;

// Starts a picture.  palette holds `colours` entries of 4 bytes (red, green,
// blue, unused) for type 3.  False for an unknown type, a size of 0 or above
// the picture limit, or when memory runs out.
bool skin_image_begin(int type, int colours, const uint8_t *palette, int width, int height);
// One row in the decoder's format: type 1 (width + 7) / 8 bytes, leftmost
// pixel in the low bit; type 2 and 3 width bytes; type 4 3 * width bytes.
// Rows past the height are dropped.
void skin_image_add_row(const uint8_t *row);
void skin_image_end();
// Releases the loaded picture's rows.
void skin_image_free_pixels();
