#pragma once
// The GIF decoder of skin pictures: file bytes in, picture rows out.
//
// All images of the file are composed onto one canvas, which is delivered in
// the smallest of three pixel formats that holds the colours actually used.
// The picture can be stretched vertically by repeating a band of rows.
// Messages about bad files go to the standard error stream.
//
// Skin pictures are downloaded, so every size and code is checked: a bad
// file is refused (or delivered as far as it was drawn) and never makes the
// decoder read or write outside its buffers or allocate without bound.

#include <cstdint>

#include "skin_image.h"  // SkinImageType: the formats of the delivered rows

// Where the decoder reads its bytes and delivers its rows.  The skin loader
// fills this with its skin file reader and image callbacks; tests and the
// fuzz target use memory.  `context` is passed back to every call.
struct SkinGifIo {
    void *context;
    int (*read_byte)(void *context);  // next byte 0..255, or -1 at end of file
    // type: a SkinImageType; colours: always 256; palette: 256 × 4 bytes for
    // SKIN_IMAGE_INDEXED, else null; height includes the extra rows.
    // False refuses the picture: nothing more is called.
    bool (*image_begin)(void *context, int type, int colours, const uint8_t *palette, int width, int height);
    // One row, top to bottom: (width + 7) / 8 bytes for SKIN_IMAGE_MONO,
    // width for SKIN_IMAGE_INDEXED, 3 × width for SKIN_IMAGE_RGB.
    void (*image_add_row)(void *context, const uint8_t *row);
    void (*image_end)(void *context);
};

// The largest picture delivered, counted in pixels including the extra rows
// (16 M pixels, 48 MB at 24 bits a pixel; no skin comes near this).
constexpr int64_t SKIN_GIF_MAX_PIXELS = int64_t(1) << 24;

// Decodes the GIF read through io.  extra_rows (0 for none) rows are inserted
// after row zone_bottom - 1, repeating rows zone_top .. zone_bottom - 1 in
// turn.  A band outside the picture is clamped to it; an empty band repeats
// the row next to it.  Returns image_begin's result, or false when the file
// is refused (then no callback is made).
bool skin_gif_decode(const SkinGifIo &io, int extra_rows, int zone_top, int zone_bottom);
