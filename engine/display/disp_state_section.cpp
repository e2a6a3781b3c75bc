#include "display/disp_state_section.h"

#include <cstring>

#include "core/state.h"
#include "core/state_try.h"
#include "display/catalog.h"
#include "display/disp_bitmap.h"
#include "display/disp_geometry_commands.h"
#include "display/disp_toggles.h"
#include "display/menu_keys.h"
#include "display/menu_user.h"
#include "display/menus.h"
#include "numbers/variables.h"
#include "display/disp_own.h"
#include "display/menus_own.h"

namespace {

// A size beyond what the layout commands can ask for is refused: the bitmap
// is read whole.  A message row is never longer than the display is wide.
constexpr int MAX_MESSAGE = 4096;

bool size_in_bounds(int32_t rows, int32_t cols) {
    return rows >= 0 && rows <= DISP_MAX_ROWS && cols >= 0 && cols <= DISP_MAX_COLS;
}

// The bits right of the last pixel column of each row are never drawn:
// whatever a file holds there is cleared.
void mask_row_padding() {
    const int spare = disp_screen_own().bytes_per_line * 8 - disp_screen_own().width;
    if (spare <= 0) return;
    const uint8_t keep = static_cast<uint8_t>(0xFF >> spare);
    for (int y = 0; y < disp_screen_own().height; y++) disp_screen_own().bitmap[y * disp_screen_own().bytes_per_line + disp_screen_own().bytes_per_line - 1] &= keep;
}

bool write_label(const char *label, int length) {
    return state_write_int(length) && state_write_bytes(label, 7);
}
bool read_label(char *label, int *length, int version) {
    int32_t n;
    W(state_read_int(&n) && state_read_bytes(label, 7));
    if (n < 0 || n > 7) return false;
    if (version < STATE_VERSION_CARET_SWAP) alpha_swap_caret_chars(label, n);
    *length = n;
    return true;
}

}  // namespace

bool disp_write_state() {
    for (int level = 0; level < MENU_LEVELS; level++) {
        W(state_write_int(catalog_state_own().section[level]) && state_write_int(menu_state_own().row_count[level]) &&
          state_write_int(menu_state_own().row[level]));
        for (int k = 0; k < 6; k++)
            W(state_write_int(catalog_state_own().key_dirs[level][k]) && state_write_int(catalog_state_own().key_items[level][k]));
    }
    W(state_write_bool(catalog_state_own().section_chosen) && state_write_int(catalog_state_own().return_section));
    for (int r = 0; r < 3; r++)
        for (int k = 0; k < 6; k++) W(write_label(user_menu_own().custom_labels[r][k], user_menu_own().custom_lens[r][k]));
    for (int i = 0; i < 9; i++) W(state_write_arg(user_menu_own().prog_args[i]));
    for (int i = 0; i < 9; i++) W(state_write_bool(user_menu_own().prog_is_gto[i]));
    for (int i = 0; i < 6; i++) W(write_label(user_menu_own().prog_labels[i], user_menu_own().prog_label_lens[i]));
    W(state_write_int(disp_screen_own().rows) && state_write_int(disp_screen_own().cols));
    W(state_write_int(disp_screen_own().req_rows) && state_write_int(disp_screen_own().req_cols));
    if (disp_screen_own().bitmap != nullptr) {
        W(state_write_bytes(disp_screen_own().bitmap, disp_screen_own().height * disp_screen_own().bytes_per_line));
    } else {
        for (int i = 0; i < disp_screen_own().height * disp_screen_own().bytes_per_line; i++) W(state_write_byte(0));
    }
    W(state_write_int(disp_modes_own().skin_flags) && state_write_int(menu_state_own().exit_kind));
    W(state_write_bytes(menu_state_own().key_kinds, 6));
    W(state_write_int(static_cast<int32_t>(disp_screen_own().messages.size())));
    for (const std::string &m : disp_screen_own().messages)
        W(state_write_short(static_cast<int16_t>(m.size())) && state_write_bytes(m.data(), static_cast<int>(m.size())));
    const PixelCursor &c = disp_screen_own().pixel_cursor;
    return state_write_short(c.x) && state_write_short(c.y) && state_write_short(static_cast<int16_t>(c.saved)) &&
           state_write_bool(c.shown);
}

bool disp_read_state(int version) {
    const int levels = version < 16 ? 5 : 6;
    for (int level = 0; level < levels; level++) {
        W(state_read_int(&catalog_state_own().section[level]) && state_read_int(&menu_state_own().row_count[level]) &&
          state_read_int(&menu_state_own().row[level]));
        if (menu_state_own().row_count[level] < 0 || menu_state_own().row[level] < 0) return false;
        for (int k = 0; k < 6; k++) {
            if (version > 10) {
                W(state_read_int(&catalog_state_own().key_dirs[level][k]));
            } else {
                catalog_state_own().key_dirs[level][k] = 2;
            }
            W(state_read_int(&catalog_state_own().key_items[level][k]));
        }
    }
    if (version < 16) {
        catalog_state_own().section[5] = catalog_state_own().section[4];
        menu_state_own().row_count[5] = menu_state_own().row_count[4];
        menu_state_own().row[5] = menu_state_own().row[4];
        std::memcpy(catalog_state_own().key_dirs[5], catalog_state_own().key_dirs[4], sizeof catalog_state_own().key_dirs[5]);
        std::memcpy(catalog_state_own().key_items[5], catalog_state_own().key_items[4], sizeof catalog_state_own().key_items[5]);
    }
    catalog_state_own().section_chosen = false;
    if (version >= 14) W(state_read_bool(&catalog_state_own().section_chosen));
    catalog_state_own().return_section = -1;
    if (version >= 42) W(state_read_int(&catalog_state_own().return_section));
    for (int r = 0; r < 3; r++)
        for (int k = 0; k < 6; k++) W(read_label(user_menu_own().custom_labels[r][k], &user_menu_own().custom_lens[r][k], version));
    for (int i = 0; i < 9; i++) W(state_read_arg(&user_menu_own().prog_args[i]));
    for (int i = 0; i < 9; i++) W(state_read_bool(&user_menu_own().prog_is_gto[i]));
    for (int i = 0; i < 6; i++) W(read_label(user_menu_own().prog_labels[i], &user_menu_own().prog_label_lens[i], version));
    int32_t rows = 2, cols = 22;
    if (version > 12) W(state_read_int(&rows) && state_read_int(&cols));
    int32_t req_rows = rows, req_cols = cols;
    if (version > 16) W(state_read_int(&req_rows) && state_read_int(&req_cols));
    if (!size_in_bounds(rows, cols) || !size_in_bounds(req_rows, req_cols)) return false;
    // Older files may hold less than the least size the display takes.
    disp_screen_own().req_rows = req_rows < DISP_MIN_ROWS ? DISP_MIN_ROWS : req_rows;
    disp_screen_own().req_cols = req_cols < DISP_MIN_COLS ? DISP_MIN_COLS : req_cols;
    disp_set_size(rows, cols);
    W(disp_screen_own().bitmap != nullptr);
    W(state_read_bytes(disp_screen_own().bitmap, disp_screen_own().height * disp_screen_own().bytes_per_line));
    mask_row_padding();
    if (version > 14) {
        int32_t skin;
        W(state_read_int(&skin));
        if (disp_modes_own().skin_flags == -1) disp_modes_own().skin_flags = skin;
    }
    int32_t exit_kind;
    W(state_read_int(&exit_kind));
    if (exit_kind < 0 || exit_kind >= MENU_EXIT_KINDS) return false;
    menu_state_own().exit_kind = exit_kind;
    W(state_read_bytes(menu_state_own().key_kinds, 6));
    disp_screen_own().messages.clear();
    if (version > 12) {
        int32_t n;
        W(state_read_count(&n, DISP_MAX_ROWS));
        for (int i = 0; i < n; i++) {
            int16_t length;
            W(state_read_short(&length));
            if (length < 0 || length > MAX_MESSAGE) return false;
            std::string text(static_cast<size_t>(length), '\0');
            W(state_read_bytes(&text[0], length));
            disp_screen_own().messages.push_back(text);
        }
    }
    PixelCursor &c = disp_screen_own().pixel_cursor;
    if (version < 20) {
        c = PixelCursor{-1, -1, 0, false};
        return true;
    }
    int16_t saved;
    W(state_read_short(&c.x) && state_read_short(&c.y) && state_read_short(&saved) && state_read_bool(&c.shown));
    c.saved = static_cast<uint16_t>(saved);
    return true;
}
