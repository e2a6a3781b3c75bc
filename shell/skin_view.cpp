/*
 * Keeps the view's drawn state (the highlighted key, the annunciators and a one-bit copy of the
 * display) and turns a point into a key. Rectangles come from the shared skin_layout, so a layout
 * must be loaded first. A changed highlight, annunciator or block of pixels has its rectangle
 * worked out here and sent through skin_invalidate to the window layer's callback.
 * skin_display_pixel reads the display copy back, while skin_clip_piece works only on its
 * arguments.
 */
#include "skin_view.h"

#include <algorithm>
#include <cstdint>

int skin_active_key = -1;
int skin_annunciator_drawn[SKIN_ANNUNCIATORS + 1];
SkinMode skin_current_mode = 0;

// Keeps invalidate_fn from ever being null, so skin_invalidate can call it without a test.
static void no_invalidate(const SkinArea &) {}
static SkinInvalidateFn invalidate_fn = no_invalidate;

void skin_set_invalidate(SkinInvalidateFn fn) { invalidate_fn = fn != nullptr ? fn : no_invalidate; }
void skin_invalidate(const SkinArea &area) { invalidate_fn(area); }

// Assigns directly: the old index belongs to the previous key list, and skin_set_active_key would
// look it up in the new one.
void skin_view_reset() { skin_active_key = -1; }

int skin_find_key_index(int code) {
    const std::vector<KeyArea> &keys = skin_layout.keys;
    for (size_t i = 0; i < keys.size(); i++)
        if (keys[i].code == code) return static_cast<int>(i);
    // A second pass, so that an unshifted match late in the list still beats a shifted match
    // before it.
    for (size_t i = 0; i < keys.size(); i++)
        if (keys[i].shifted_code == code) return static_cast<int>(i);
    return -1;
}

void skin_hit_test(int x, int y, bool shift, bool menu_keys_active, int *skin_key, int *key) {
    const SkinLayout &l = skin_layout;
    if (menu_keys_active) {
        double dx = x - l.display_x, dy = y - l.display_y;
        if (dx >= 0 && dx < l.pixel_width * l.display_xscale && dy >= 0 && dy < 8 * l.display_yscale) {
            // With columns 22 and display_xscale 2 a menu cell is 44 wide: dx 50 gives 1 + 1 = key
            // 2, stored as skin key -3. Points right of the sixth cell go on to the skin keys.
            int m = static_cast<int>(dx / (l.columns * l.display_xscale)) + 1;
            if (m >= 1 && m <= 6) {
                *key = m;
                *skin_key = -m - 1;
                return;
            }
        }
    }
    for (size_t i = 0; i < l.keys.size(); i++) {
        const SkinRect &r = l.keys[i].sensitive;
        if (x - r.x >= 0 && x - r.x < r.width && y - r.y >= 0 && y - r.y < r.height) {
            *skin_key = static_cast<int>(i);
            *key = shift ? l.keys[i].shifted_code : l.keys[i].code;
            return;
        }
    }
    *skin_key = -1;
    *key = 0;
}

void skin_invalidate_key(int index) {
    const SkinLayout &l = skin_layout;
    if (index >= 0 && index < static_cast<int>(l.keys.size())) {
        const SkinRect &r = l.keys[static_cast<size_t>(index)].display;
        skin_invalidate({double(r.x), double(r.y), double(r.width), double(r.height)});
    } else if (index <= -2 && index >= -7) {
        // Undoes the -m - 1 of skin_hit_test: -3 gives menu key 2. The area is one column and one
        // row smaller than the cell that takes the click.
        int m = -index - 1;
        skin_invalidate({double(int((m - 1) * l.columns * l.display_xscale + l.display_x)), double(l.display_y),
                         double(int((l.columns - 1) * l.display_xscale)), double(int(7 * l.display_yscale))});
    }
}

void skin_set_active_key(int index) {
    if (index == skin_active_key) return;
    // Both the key losing the highlight and the one gaining it need a redraw; -1 matches neither
    // branch of skin_invalidate_key, so "none" needs no special case.
    skin_invalidate_key(skin_active_key);
    skin_invalidate_key(index);
    skin_active_key = index;
}

SkinArea skin_display_area() {
    const SkinLayout &l = skin_layout;
    return {double(l.display_x), double(l.display_y), l.pixel_width * l.display_xscale,
            l.pixel_height * l.display_yscale};
}

void skin_invalidate_display() { skin_invalidate(skin_display_area()); }

void skin_update_annunciator(int number, int on) {
    // The range test comes first because number indexes the array.
    if (number < 1 || number > SKIN_ANNUNCIATORS || skin_annunciator_drawn[number] == on) return;
    skin_annunciator_drawn[number] = on;
    const SkinRect &r = skin_layout.annunciators[number].display;
    skin_invalidate({double(r.x), double(r.y), double(r.width), double(r.height)});
}

void skin_display_blit(const uint8_t *bits, int bytes_per_row, int x, int y, int width, int height) {
    const SkinLayout &l = skin_layout;
    if (bits == nullptr || x < 0 || y < 0 || x >= l.pixel_width || y >= l.pixel_height) return;
    width = std::min(width, l.pixel_width - x);
    height = std::min(height, l.pixel_height - y);
    if (width <= 0 || height <= 0) return;
    const int stride = skin_display_bytes_per_row();
    // A buffer not yet sized for this layout is left alone; the writes below would run past its
    // end.
    if (skin_display_buffer.size() < static_cast<size_t>(stride) * l.pixel_height) return;
    for (int i = y; i < y + height; i++) {
        const uint8_t *src = bits + static_cast<size_t>(bytes_per_row) * i;
        uint8_t *dst = skin_display_buffer.data() + static_cast<size_t>(stride) * (l.pixel_height - 1 - i);
        for (int j = x; j < x + width; j++) {
            // The bit order is mirrored within each byte: pixel 3 is read from bit 3 (0x08) and
            // written to 0x80 >> 3 = 0x10.
            uint8_t bit = static_cast<uint8_t>(0x80 >> (j % 8));
            if ((src[j / 8] >> (j % 8)) & 1) dst[j / 8] |= bit;
            else dst[j / 8] &= static_cast<uint8_t>(~bit);
        }
    }
    // Rows are counted from the bottom here: in a display 16 rows high, y 0 and height 8 start at
    // row 16 - 0 - 8 = 8.
    skin_invalidate({x * l.display_xscale + l.display_x, (l.pixel_height - y - height) * l.display_yscale + l.display_y,
                     width * l.display_xscale, height * l.display_yscale});
}

bool skin_display_pixel(int column, int row) {
    const SkinLayout &l = skin_layout;
    if (column < 0 || row < 0 || column >= l.pixel_width || row >= l.pixel_height) return false;
    const int stride = skin_display_bytes_per_row();
    size_t at = static_cast<size_t>(stride) * (l.pixel_height - 1 - row) + column / 8;
    if (at >= skin_display_buffer.size()) return false;
    return (skin_display_buffer[at] >> (7 - column % 8)) & 1;
}

bool skin_clip_piece(SkinPiece *piece, int picture_width, int picture_height) {
    SkinPiece &p = *piece;
    if (p.width <= 0 || p.height <= 0) return false;
    // 64-bit: the corners of a rectangle from a layout may pass INT_MAX.
    int64_t left = p.src_x, top = p.src_y;
    int64_t right = left + p.width, bottom = top + p.height;
    // For src_x -3, width 10 and a picture 5 wide, right is 7, cut to 5, and cut_left is 3: the
    // piece becomes src_x 0, width 5, and dest_x moves by 3.
    const int64_t cut_left = left < 0 ? -left : 0, cut_top = top < 0 ? -top : 0;
    if (right > picture_width) right = picture_width;
    if (bottom > picture_height) bottom = picture_height;
    left += cut_left;
    top += cut_top;
    if (right <= left || bottom <= top) return false;
    p.dest_x += static_cast<double>(cut_left);
    p.dest_y += static_cast<double>(cut_top);
    p.src_x = static_cast<int>(left);
    p.src_y = static_cast<int>(top);
    p.width = static_cast<int>(right - left);
    p.height = static_cast<int>(bottom - top);
    return true;
}
