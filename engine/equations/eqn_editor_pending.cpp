// The least of the equation editor that the catalogue links against until the
// editor itself joins: it opens on an entry, closes, and keeps the menu id.
#include <cstring>

#include "equations/eqn_editor.h"
#include "equations/eqn_list.h"
#include "equations/eqn_state.h"
#include "display/disp_bitmap.h"
#include "numbers/mem.h"
#include "numbers/value.h"
#include "vornak_engine.h"

// Keeps the editor's state in the shared catalogue record, so that an entry can be opened,
// extended, drawn and closed, while keys are accepted without effect. eqn_edit_at_position copies
// the selected entry's text into a separate buffer and places the cursor, eqn_insert_text splices
// into that buffer, and eqn_end_edit frees it and sets the cursor to -1, the mark of a closed
// editor. Insertion therefore needs an open editor, with the cursor in 0..length.
int eqn_key_editing(int, bool, int *repeat_kind) {
    *repeat_kind = 0;
    return 1;
}

bool eqn_insert_text(const char *text, int length, bool) {
    EqnCatalogState &e = eqn_catalog;
    // The new block is filled before the old one is freed, so a failed allocation returns false
    // with text and cursor unchanged. Inserting "+" at cursor 1 of "AB" gives "A+B", length 3,
    // cursor 2.
    char *b = static_cast<char *>(mem_alloc(e.length + length + 1));
    if (b == nullptr) return false;
    if (e.length > 0) std::memcpy(b, e.buffer, e.cursor);
    std::memcpy(b + e.cursor, text, length);
    if (e.length > e.cursor) std::memcpy(b + e.cursor + length, e.buffer + e.cursor, e.length - e.cursor);
    mem_free(e.buffer);
    e.buffer = b;
    e.length += length;
    e.capacity = e.length + 1;
    e.cursor += length;
    return true;
}

void eqn_edit_at_position(int position) {
    EqnCatalogState &e = eqn_catalog;
    const char *text;
    int length;
    eqn_entry_text(e.list != nullptr && e.selected >= 0 && e.selected < e.count ? e.list->body->items[e.selected]
                                                                                : nullptr,
                   &text, &length);
    mem_free(e.buffer);
    e.buffer = static_cast<char *>(mem_alloc(length > 0 ? length : 1));
    if (e.buffer != nullptr) std::memcpy(e.buffer, text, length);
    e.length = e.capacity = length;
    e.is_new = false;
    // Clamped because a cursor of -1 would mean a closed editor: position 9 in a text of 4 becomes
    // 4, -3 becomes 0.
    e.cursor = position < 0 ? 0 : position > length ? length : position;
    e.scroll = 0;
    e.menu = -1;
}

void eqn_end_edit() {
    EqnCatalogState &e = eqn_catalog;
    mem_free(e.buffer);
    e.buffer = nullptr;
    e.length = e.capacity = 0;
    e.cursor = -1;
    e.menu = -1;
    host_set_skin_mode(0);
}

void eqn_choose_menu(int menu) {
    // One level only: a second choice overwrites the menu remembered by the first.
    eqn_catalog.previous_menu = eqn_catalog.menu;
    eqn_catalog.menu = menu;
}

void eqn_restore_menu() {
    eqn_catalog.menu = eqn_catalog.previous_menu;
    eqn_catalog.previous_menu = -1;
}

void eqn_draw_editor() { disp_draw_text(0, 0, eqn_catalog.buffer, eqn_catalog.length < disp_cols ? eqn_catalog.length : disp_cols); }
void eqn_draw_cursor(bool) {}
void eqn_draw_menu_keys(bool) {}
void eqn_update_skin_mode() { host_set_skin_mode(eqn_catalog.cursor == -1 ? 0 : 1); }
