// Reads a menu key's label back from the pixels.  The pixel row above the
// caps is not part of a key, so it is darkened first to read light text on a
// dark cap.  Hollow keys are not decoded (their frame shares rows with the
// glyphs): the caller names them and they read as "(h)".
#pragma once

#include <string>

#include "display/disp_bitmap.h"
#include "display/screen_reader.h"

inline std::string menu_key_label(int k, bool hollow = false) {
    if (hollow) return "(h)";
    int x0 = k * disp_cols, x1 = x0 + disp_cols - 1;
    for (int x = x0; x < x1; x++) disp_put_pixel(x, disp_height - 8, true);
    return screen_small_text(x0, x1, disp_height - 8, false);
}

// hollow: bit k set for a hollow key k.
inline std::string menu_row_labels(int hollow = 0) {
    std::string s;
    for (int k = 0; k < 6; k++) {
        if (k) s += ' ';
        s += menu_key_label(k, (hollow >> k) & 1);
    }
    return s;
}
