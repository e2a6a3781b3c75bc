// Reads a menu key's label back from the pixels.  The pixel row above the
// caps is not part of a key, so it is darkened first to read light text on a
// dark cap.  Hollow keys are not decoded (their frame shares rows with the
// glyphs): the caller names them and they read as "(h)".
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "display/disp_bitmap.h"
#include "display/menu_keys.h"
#include "display/menus.h"
#include "display/screen_reader.h"
#include "display/menus_own.h"

inline std::string menu_key_label(int k, bool hollow = false) {
    if (hollow) return "(h)";
    int x0 = k * disp_screen().cols, x1 = x0 + disp_screen().cols - 1;
    for (int x = x0; x < x1; x++) disp_put_pixel(x, disp_screen().height - 8, true);
    return screen_small_text(x0, x1, disp_screen().height - 8, false);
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

// Whether key k, as drawn now, is exactly the label text in that style:
// the label is drawn again over a copy and the key's pixels compared.  Reads
// hollow keys, which menu_key_label cannot.
inline bool menu_key_shows(int k, const char *text, bool hollow) {
    size_t size = static_cast<size_t>(disp_screen().bytes_per_line) * disp_screen().height;
    std::vector<uint8_t> saved(disp_screen().bitmap, disp_screen().bitmap + size);
    unsigned char kinds[6];
    std::memcpy(kinds, menu_state().key_kinds, sizeof kinds);
    menu_draw_key(k, false, false, text, static_cast<int>(std::strlen(text)), hollow);
    bool same = true;
    for (int y = disp_screen().height - 7; y < disp_screen().height && same; y++)
        for (int x = k * disp_screen().cols; x < (k + 1) * disp_screen().cols - 1 && same; x++) {
            int i = y * disp_screen().bytes_per_line + x / 8, b = x % 8;
            same = ((saved[i] >> b) & 1) == ((disp_screen().bitmap[i] >> b) & 1);
        }
    std::memcpy(disp_screen().bitmap, saved.data(), size);
    std::memcpy(menu_state_own().key_kinds, kinds, sizeof kinds);
    return same;
}

// The six keys against labels, "(name)" for a hollow key: "" when all
// match, else the first key that does not with what a plain reading gives.
inline std::string menu_row_mismatch(std::initializer_list<const char *> keys) {
    int k = 0;
    for (const char *want : keys) {
        std::string w = want;
        bool hollow = w.size() >= 2 && w.front() == '(' && w.back() == ')';
        if (hollow) w = w.substr(1, w.size() - 2);
        if (!menu_key_shows(k, w.c_str(), hollow))
            return "key " + std::to_string(k) + " is not " + want + " (plain reading: \"" +
                   menu_key_label(k) + "\")";
        k++;
    }
    return "";
}
