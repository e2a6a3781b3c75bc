// The display font: glyphs of 5 columns by 8 pixel rows, one byte a column
// from left to right, bit n the pixel row n (bit 0 the top).  The printer
// draws with the same glyphs.
#pragma once

#include <cstdint>

constexpr int LARGE_FONT_GLYPHS = 138;  // codes 0-137; 138 and above are drawn as code - 128

extern const uint8_t large_font[LARGE_FONT_GLYPHS * 5];  // glyph c at bytes 5c .. 5c + 4
