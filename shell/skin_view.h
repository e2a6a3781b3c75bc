// What the calculator view shows, kept apart from the window system: the
// skin's copy of the display, the drawn annunciators, the highlighted key
// and the hit test.  Rectangles are bottom-up skin pixels; the window layer
// turns them into its own coordinates when it invalidates and draws.
#pragma once

#include "skin_layout.h"

// A rectangle of the view in skin pixels (bottom-up), not yet rounded.
struct SkinArea {
    double x, y, width, height;
};

// The window layer's redraw request; the default does nothing.
using SkinInvalidateFn = void (*)(const SkinArea &area);
void skin_set_invalidate(SkinInvalidateFn fn);
void skin_invalidate(const SkinArea &area);

// The highlighted key: -1 none, 0.. a skin key, -2..-7 the menu keys 1..6.
extern int skin_active_key;
// The annunciators as drawn, 1..7 (0 unused).
extern int skin_annunciator_drawn[SKIN_ANNUNCIATORS + 1];
// The skin mode host_set_skin_mode gave last.
extern SkinMode skin_current_mode;

// Resets the drawn state after a skin load.
void skin_view_reset();

// The first skin key whose unshifted (else shifted) code is code, or -1.
int skin_find_key_index(int code);
// Menu row when the engine shows menu keys, else the first key rectangle
// holding the point.  Gives the skin key index and the key (0 when none).
void skin_hit_test(int x, int y, bool shift, bool menu_keys_active, int *skin_key, int *key);

void skin_set_active_key(int index);
void skin_invalidate_key(int index);
void skin_invalidate_display();
void skin_update_annunciator(int number, int on);
// Copies an engine bitmap rectangle (leftmost pixel in the low bit, top row
// first) into skin_display_buffer (leftmost pixel in the high bit, bottom
// row first) and invalidates what it covers.
void skin_display_blit(const uint8_t *bits, int bytes_per_row, int x, int y, int width, int height);
// A pixel of the skin's display copy, (column, row) from the top left.
bool skin_display_pixel(int column, int row);
// The display's rectangle in the view.
SkinArea skin_display_area();

// A piece of the picture drawn somewhere: its source rectangle in picture
// pixels (top-down) and the top-left corner of where it goes (top-down, the
// same size).  Layout files are outside input and may name rectangles that
// lie partly or wholly outside the picture.
struct SkinPiece {
    double dest_x, dest_y;
    int src_x, src_y, width, height;
};
// Cuts the piece to the picture, moving the destination with the source;
// false when nothing of it is left to draw.
bool skin_clip_piece(SkinPiece *piece, int picture_width, int picture_height);
