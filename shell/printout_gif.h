// The GIF87a writer of the GIF print files: a two-colour image 143 dots
// wide, LZW-coded as it is printed.  The caller owns the file and hands in
// the callbacks that write to it and seek in it.
#pragma once

#include <cstdint>

struct GifSink {
    void *context;
    void (*write)(void *context, const uint8_t *bytes, int count);
    void (*seek)(void *context, long offset);  // from the start of the file
};

// Writes the header with `max_height` as both heights and readies the
// encoder (allocated once and kept); false when it cannot be allocated.
bool printout_gif_begin(const GifSink &sink, int width, int max_height);
// Encodes height rows of dots, each as exactly the image's width in pixels
// (dot j = bit j % 8 of byte j / 8; dots past `width` are white).
void printout_gif_add_rows(const uint8_t *bits, int bytes_per_row, int x, int y, int width, int height,
                           const GifSink &sink);
// Ends the data and patches both heights to the rows written.
void printout_gif_finish(const GifSink &sink);
void printout_gif_free();
