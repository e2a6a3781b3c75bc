// Reads the display back as text for tests: large-font cells by exact lookup
// of their five column bytes, small-font text by matching glyphs left to
// right.  Also a mirror of what the engine has blitted to the front end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The text of large-font row `row` of the display: printable ASCII as is
// ('^' for the upward arrow), other codes as {n}, an unknown cell as '?'.
// Trailing spaces are dropped.
std::string screen_row_text(int row);
// The code drawn in a cell, or -1 when the cell matches no glyph.
int screen_cell_code(int column, int row);

// Decodes small-font text whose 8-row band starts at pixel row y, between
// pixel columns x0 and x1 (exclusive).  `dark` is the colour of the glyph
// pixels (false inside a normal key cap, where text is light on dark).
// A space is three blank columns plus the gap; blank columns before the
// first glyph and after the last are dropped.  Where pixels allow two readings, the one
// with fewer glyphs wins (three dots read as the ellipsis {26}).  Returns
// "<?>" when the pixels are not small-font text.
std::string screen_small_text(int x0, int x1, int y, bool dark = true);

// The display as text art, one line per pixel row, '#' dark, '.' clear.
std::string screen_art(int x, int y, int width, int height);

// A copy of what the front end would show: install() points disp_blit_fn at
// it; each blit copies its rectangle and is logged.
struct BlitRecord {
    int x, y, width, height;
};
struct ScreenMirror {
    std::vector<uint8_t> pixels;  // same layout as disp_screen().bitmap
    std::vector<BlitRecord> blits;
    void install();
    void uninstall();
    bool matches_engine() const;  // every visible pixel equal to disp_screen().bitmap's
};
extern ScreenMirror screen_mirror;
