// The small font of menu keys, the header and plot labels: variable width,
// one byte a column, bit n the pixel row n.  Glyph i is the columns
// small_font_offsets[i] .. small_font_offsets[i + 1] - 1.
#pragma once

#include <cstdint>

constexpr int SMALL_FONT_CODES = 138;    // codes 138 and above use code & 127
constexpr int SMALL_FONT_GLYPHS = 136;   // codes 24 and 128 share the glyphs of E and :
constexpr int SMALL_FONT_COLUMNS = 454;

extern const uint8_t small_font_map[SMALL_FONT_CODES];              // code -> glyph index
extern const int16_t small_font_offsets[SMALL_FONT_GLYPHS + 1];     // the last is 454
extern const uint8_t small_font_columns[SMALL_FONT_COLUMNS];
