// The equation editor: edits one entry of the equation list (eqn_list.cpp)
// in the record the two share, with its menus, cursor and drawing.
//
// Map of this file:
//   geometry                the text area's rows and columns, redraws
//   text helpers            inserting and removing bytes at the cursor
//   names                   the names function keys insert, their labels
//   menu helpers            showing a menu, section rows, readouts
//   cursor moves            left, right, pages, up, down, deletion
//   the entry being edited  EXIT and the page keys
//   menu keys by menu       custom, catalogue and plain menus, the keypad
//   keys                    the key handlers while editing (entry points from here on)
//   the text                insertion from outside, opening and ending an edit
//   menus                   the menu state: rings, choosing, the units catalogue
//   drawing                 the editor, its cursor, the menu keys

#include "equations/eqn_editor.h"

#include <cstring>
#include <string>
#include <vector>

#include "commands/program_control.h"
#include "core/command_numbers.h"
#include "core/command_table.h"
#include "core/eng.h"
#include "core/entry.h"
#include "core/program.h"
#include "display/catalog.h"
#include "display/disp_bitmap.h"
#include "display/disp_show.h"
#include "display/disp_toggles.h"
#include "display/menu_keys.h"
#include "display/menu_user.h"
#include "equations/eqn_data.h"
#include "equations/eqn_list.h"
#include "equations/eqn_state.h"
#include "vornak_engine.h"
#include "memory/alpha.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "numbers/unit_expr.h"
#include "numbers/value.h"
#include "memory/variables.h"
#include "equations/eqn_own.h"

#include "equations/eqn_editor_tables.inc"
#include "vornak_chars.h"

namespace {

// State shared with the list. buffer holds length bytes out of capacity, with no terminator;
// cursor is the index where the next byte goes in, scroll the index shown in the first text cell.
// A cursor of -1 means no entry is being edited.
EqnCatalogState &E = eqn_detail::catalog;


constexpr int MENU_PROB = 38;
// The custom menus are consecutive, and custom_key relies on it: menu 40, key 3 is label (40 - 39)
// * 6 + 3 = 9.
constexpr int MENU_CUSTOM_FIRST = 39;
constexpr int MENU_CUSTOM_LAST = 41;
constexpr int MENU_TOP_FCN = 51;

// ---- geometry -------------------------------------------------------------------
int cols() { return disp_screen().cols; }
// The bottom row holds the menu, so a two-row display has a single text row. That row scrolls
// sideways, taller displays scroll by whole rows, and the cursor code below branches on this.
bool two_row() { return disp_screen().rows <= 2; }
int text_rows() {
    // One row goes to the menu and one to the header when shown: 8 rows with a header leave 6. The
    // floor of 1 keeps area() above zero on a two-row display with a header.
    int n = disp_screen().rows - (E.header_shown ? 1 : 0) - 1;
    return n < 1 ? 1 : n;
}
int area() { return text_rows() * cols(); }

void redraw() { eqn_redraw(); }

// Positions also come from a stored file: held inside the text, so that no
// insertion or drawing reaches outside the buffer.
void clamp_positions() {
    if (E.cursor == -1) return;  // the list is shown
    if (E.length < 0) E.length = 0;
    if (E.buffer == nullptr) E.length = 0;
    if (E.cursor < 0) E.cursor = 0;
    if (E.cursor > E.length) E.cursor = E.length;
    if (E.scroll < 0) E.scroll = 0;
    if (E.scroll > E.length) E.scroll = E.length;
}

void blink_and_redraw() {
    eqn_restart_cursor_blink();
    redraw();
}

bool in_range(int v, int lo, int hi) { return v >= lo && v <= hi; }

// ---- text helpers -----------------------------------------------------------------
bool insert_bytes(const std::string &s) {
    return eqn_insert_text(s.data(), static_cast<int>(s.size()), true);
}
bool insert_cstr(const char *s) { return eqn_insert_text(s, static_cast<int>(std::strlen(s)), true); }
bool insert_char(int c) {
    char b = static_cast<char>(c);
    return eqn_insert_text(&b, 1, false);
}

std::string plain_text(const char *text, int length) {
    std::string s(text, static_cast<size_t>(length));
    for (char &c : s) c = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
    return s;
}

// Closes the gap in place but leaves cursor and scroll alone, so the caller must put them right.
// The range has to lie inside the text, or the length of the move would wrap to a huge size.
void remove_range(int from, int count) {
    std::memmove(E.buffer + from, E.buffer + from + count,
                 static_cast<size_t>(E.length - from - count));
    E.length -= count;
}

// ---- names ------------------------------------------------------------------------
// What a command or an extra name is called in an equation (no "(").
bool function_name(int id, std::string *name, bool *paren) {
    // Extra names have their own id range, tested before the command table. They carry a flag for
    // the parenthesis, while a command gets one when it takes arguments. An unknown id returns
    // false and leaves both outputs untouched.
    if (id >= EQN_EXTRA_FIRST && id < EQN_EXTRA_FIRST + EQN_EXTRA_COUNT) {
        const EqnExtraName &x = eqn_extra_names[id - EQN_EXTRA_FIRST];
        *name = plain_text(x.text, x.length);
        *paren = !x.no_parenthesis;
        return true;
    }
    if (!command_is_valid(id)) return false;
    const CommandEntry &c = command_table[id];
    *name = plain_text(c.name, c.name_length);
    *paren = c.arg_count != 0;
    return true;
}

bool in_function_table(int id) {
    for (const auto &row : eqn_function_table)
        for (int16_t v : row)
            if (v == id && id != CMD_NULL) return true;
    return false;
}

// The label a catalogue item shows: a command by its (droppable) name, an
// extra name by its text.
void draw_item_label(int key, int id, bool marked) {
    if (id == CMD_NULL) return menu_draw_key(key, false, false, "", 0, false);
    if (id >= EQN_EXTRA_FIRST && id < EQN_EXTRA_FIRST + EQN_EXTRA_COUNT) {
        const EqnExtraName &x = eqn_extra_names[id - EQN_EXTRA_FIRST];
        return menu_draw_key(key, false, true, x.text, x.length, false);
    }
    if (!command_is_valid(id)) return menu_draw_key(key, false, false, "", 0, false);
    const CommandEntry &c = command_table[id];
    menu_draw_key(key, marked, true, c.name, c.name_length, false);
}

// ---- menu helpers -------------------------------------------------------------------------------
void show_menu(int menu) {
    eqn_set_menu_state(menu, E.catalog_section, E.catalog_rows, E.catalog_row, E.units_entered);
}

int section_rows(int section, int row) {
    if (section == CATSECT_FCN) return EQN_FUNCTION_ROWS;
    return catalog_render_section(section, row, E.catalog_items);
}

// After a successful insertion from a menu or the catalogue.
void inserted_from_menu(bool ok) {
    // A failed insertion leaves the menu open. After a good one, eqn_restore_menu goes back to the
    // earlier menu unless the present one is sticky.
    if (!ok) return;
    eqn_restore_menu();
    redraw();
}

void show_memory_readout() {
    disp_show_memory();
    E.timer_action = EQN_TIMER_REDRAW;
    host_request_timeout3(2000);
}

// ---- cursor moves -----------------------------------------------------------------------
void move_left(bool shifted, int *repeat) {
    int C = cols();
    if (E.cursor > 0) {
        if (!shifted) {
            E.cursor--;
            *repeat = REPEAT_TYPE;
        } else {
            // With 22 columns, cursor 50 goes to 50 / 22 * 22 = 44, the start of its row.
            E.cursor = two_row() ? 0 : E.cursor / C * C;
        }
    }
    // A cursor behind text that exactly fills its rows occupies an extra row. Stepping back onto
    // the last character frees that row, so the view moves up by one.
    if (!two_row() && E.cursor == E.length - 1 && E.length % C == 0 && E.scroll >= C)
        E.scroll -= C;
    // In a scrolled view the first cell shows an ellipsis, so the cursor may not rest there. With
    // 22 columns, scroll 44 steps to 43 / 22 * 22 = 22; a single text row moves back one cell at a
    // time.
    while (E.cursor - E.scroll <= 0 && !(E.scroll == 0 && E.cursor - E.scroll == 0) && E.scroll > 0) {
        if (two_row())
            E.scroll--;
        else
            E.scroll = (E.scroll - 1) / C * C;
    }
}

void move_right(bool shifted, int *repeat) {
    int C = cols(), A = area();
    if (E.cursor < E.length) {
        if (!shifted) {
            E.cursor++;
            *repeat = REPEAT_TYPE;
        } else if (two_row()) {
            E.cursor = E.length;
        } else {
            int end = E.cursor / C * C + C - 1;
            E.cursor = end < E.length ? end : E.length;
        }
    }
    for (;;) {
        int column = E.cursor - E.scroll;
        // The last cell of the area is usable only when no text lies beyond it, because otherwise
        // an ellipsis is drawn there. The view moves on until the cursor is clear of that cell.
        if (column < A - 1) break;
        if (E.length <= E.scroll + A && column == A - 1) break;
        E.scroll += two_row() ? 1 : C;
    }
}

void page_left(bool shifted, int *repeat) {
    if (shifted) return move_left(true, repeat);
    int C = cols();
    // The ellipsis takes column 0 once the view is scrolled, so the leftmost resting place is then
    // column 1. The first press goes there, and a press made from there turns the page.
    int first = E.scroll > 0 ? 1 : 0;
    if (E.cursor - E.scroll > first) {
        E.cursor = E.scroll + first;
    } else {
        // A page is two cells short of the width, one for each ellipsis. With 22 columns, scroll
        // 40 and cursor 41 become scroll 20 and cursor 21, again column 1.
        E.cursor -= C - 2;
        if (E.cursor < 0) E.cursor = 0;
        E.scroll = E.cursor > 0 ? E.cursor - 1 : 0;
    }
}

void page_right(bool shifted, int *repeat) {
    if (shifted) return move_right(true, repeat);
    int C = cols();
    if (E.length - E.scroll > C) {
        // While text runs past the right edge, the cursor first goes to column C - 2, just before
        // the ellipsis. From there both values grow by C - 2: with 22 columns and 50 bytes, scroll
        // 0 and cursor 20 become 20 and 40.
        if (E.cursor < E.scroll + C - 2) {
            E.cursor = E.scroll + C - 2;
        } else {
            E.cursor += C - 2;
            E.scroll += C - 2;
            if (E.cursor > E.length) {
                E.cursor = E.length;
                E.scroll = E.length - C + 2;
            }
        }
    } else {
        E.cursor = E.length;
        // The rest is visible, so the cursor goes behind the text, into the last column if the
        // text is long: 30 bytes on 22 columns give scroll 9. A short text gives a negative value,
        // set to 0.
        E.scroll = E.length - C + 1;
        if (E.scroll < 0) E.scroll = 0;
    }
}

void move_up(bool shifted, int *repeat) {
    int C = cols();
    if (E.cursor - C < 0) return;
    if (shifted) {
        E.cursor %= C;
        E.scroll = 0;
        return;
    }
    // Tested before the cursor moves: it stands in the extra row behind text that fills its rows,
    // and that row goes away with it, so the view moves back one row.
    bool was_end = E.cursor == E.length && E.length > 0 && E.length % C == 0;
    E.cursor -= C;
    *repeat = REPEAT_TYPE;
    if (was_end) {
        E.scroll = E.scroll >= C ? E.scroll - C : 0;
    } else if (E.cursor <= E.scroll) {
        // The cursor's row becomes the top row, unless the ellipsis would then cover the cursor.
        // With 22 columns and scroll 44, cursor 66 inside the text moves to 44 and scroll ends at
        // 22.
        E.scroll = E.cursor / C * C;
        if (E.cursor == E.scroll && E.scroll > 0) E.scroll -= C;
    }
}

void move_down(bool shifted, int *repeat) {
    int C = cols();
    if (!shifted) {
        // Without a full row ahead, the cursor goes to the text end. With 22 columns and 50 bytes,
        // cursor 10 goes to 32 and then to 50; with shift it stops at 32, still in its column.
        if (E.cursor + C <= E.length) {
            E.cursor += C;
            *repeat = REPEAT_TYPE;
        } else {
            E.cursor = E.length;
        }
    } else {
        while (E.cursor + C <= E.length) E.cursor += C;
    }
    while (E.cursor - E.scroll >= area()) E.scroll += C;
}

void delete_at_cursor(int *repeat) {
    if (E.cursor >= E.length) return disp_beep_error();
    int C = cols();
    remove_range(E.cursor, 1);
    // The removal can leave text that fills its rows exactly, with one row fewer to show. The view
    // then moves up, except with the cursor at the end, where it still needs a row of its own.
    if (!two_row() && E.cursor < E.length && E.length % C == 0 && E.scroll >= C &&
        E.length < E.scroll + area())
        E.scroll -= C;
    *repeat = REPEAT_TYPE;
}

void backspace(int *repeat) {
    if (E.cursor <= 0) return disp_beep_error();
    int C = cols(), A = area();
    remove_range(E.cursor - 1, 1);
    E.cursor--;
    if (E.scroll > 0) {
        if (two_row()) {
            E.scroll--;
        } else {
            // A whole empty row at the bottom pulls the view back by one. The next line undoes
            // this when the cursor, at the text end, would fall just below the area: with 22
            // columns, area 44 and 44 bytes left, scroll 22 goes to 0 and back to 22.
            if (E.scroll + A - E.length >= C) E.scroll = (E.scroll - 1) / C * C;
            if (E.cursor == E.length && E.cursor == E.scroll + A) E.scroll += C;
        }
    }
    *repeat = REPEAT_TYPE;
}

// The editor's own menu row (menu -1); keys are 1..6 as pressed.
void editor_menu_key(int key, bool shifted, int *repeat) {
    if (key == KEY_MENU6) {
        // The letters are opened without eqn_choose_menu, so the way back is set here. A leftover
        // sticky would make eqn_restore_menu do nothing.
        E.previous_menu = -1;
        E.sticky = false;
        show_menu(MENUID_ALPHA1);
        return redraw();
    }
    if (key == KEY_MENU1) {
        delete_at_cursor(repeat);
    } else if (two_row()) {
        switch (key) {
            case KEY_MENU2: page_left(shifted, repeat); break;
            case KEY_MENU3: move_left(shifted, repeat); break;
            case KEY_MENU4: move_right(shifted, repeat); break;
            case KEY_MENU5: page_right(shifted, repeat); break;
        }
    } else {
        switch (key) {  // labels: left, up, down, right
            case KEY_MENU2: move_left(shifted, repeat); break;
            case KEY_MENU3: move_up(shifted, repeat); break;
            case KEY_MENU4: move_down(shifted, repeat); break;
            case KEY_MENU5: move_right(shifted, repeat); break;
        }
    }
    blink_and_redraw();
}

// ---- the entry being edited ---------------------------------------------------------------
void selected_entry_text(const char **text, int *length) {
    *text = "";
    *length = 0;
    if (E.list == nullptr || E.selected < 0 || E.selected >= E.list->count) return;
    eqn_entry_text(E.list->body->items[E.selected], text, length);
}

void exit_key() {
    if (E.menu == MENUID_NONE) {
        const char *text;
        int length;
        selected_entry_text(&text, &length);
        // Only an existing entry with unchanged text closes at once. A new one asks about saving
        // even when nothing was typed.
        if (!E.is_new && alpha_text_equal(E.buffer, E.length, text, length)) {
            eqn_end_edit();
        } else {
            E.prompt = EQN_PROMPT_SAVE;
        }
        return redraw();
    }
    if (E.menu == MENUID_CATALOG) {
        int s = E.catalog_section, to;
        // Each section goes back to the page that holds its key. The value 1 in the skin flags
        // puts the functions on the first top page, the value 2 puts the units on the second.
        // catalog_key reads the same flags, and the two must agree.
        bool fcn_first = (disp_modes().skin_flags & 1) != 0;
        if (s == CATSECT_LIST || s == CATSECT_EQN || s == CATSECT_EQN_NAMED || s == CATSECT_OTHER)
            to = CATSECT_TOP_2;
        else if (s == CATSECT_FCN)
            to = fcn_first ? CATSECT_TOP : CATSECT_TOP_2;
        else if (s == CATSECT_TOP || s == CATSECT_TOP_2)
            to = -1;
        else if (in_range(s, CATSECT_UNITS_1_FIRST, CATSECT_UNITS_1_LAST))
            to = CATSECT_UNITS_1;
        else if (in_range(s, CATSECT_UNITS_2_FIRST, CATSECT_UNITS_2_LAST))
            to = CATSECT_UNITS_2;
        else if (in_range(s, CATSECT_UNITS_3_FIRST, CATSECT_UNITS_3_LAST))
            to = CATSECT_UNITS_3;
        else if (in_range(s, CATSECT_UNITS_1, CATSECT_UNITS_3))
            to = (disp_modes().skin_flags & 2) ? CATSECT_TOP_2 : CATSECT_TOP;
        else
            to = CATSECT_TOP;
        if (to < 0) {
            // sticky is cleared first, or eqn_restore_menu would return at once and the catalogue
            // would stay.
            E.sticky = false;
            eqn_restore_menu();
        } else {
            // If UNITS opened the catalogue, going up from a units page leaves the catalogue
            // inside this call.
            eqn_set_catalog_section(to);
        }
        return redraw();
    }
    if (eqn_menu_is_transient(E.menu)) {
        E.sticky = false;
        eqn_restore_menu();
    } else {
        const MenuDef *d = eqn_menu_def(E.menu);
        show_menu(d ? d->parent : MENUID_NONE);
    }
    redraw();
}

void page_key(bool up, int *repeat) {
    if (E.menu == MENUID_CATALOG) {
        int s = E.catalog_section;
        if (s == CATSECT_TOP || s == CATSECT_TOP_2) {
            eqn_set_catalog_section(s == CATSECT_TOP ? CATSECT_TOP_2 : CATSECT_TOP);
        } else if (in_range(s, CATSECT_UNITS_1, CATSECT_UNITS_3)) {
            int n = s + (up ? -1 : 1);
            if (n < CATSECT_UNITS_1) n = CATSECT_UNITS_3;
            if (n > CATSECT_UNITS_3) n = CATSECT_UNITS_1;
            eqn_set_catalog_section(n);
        } else {
            // Rows wrap at both ends: with 3 rows, up from row 0 gives 2 and down from 2 gives 0.
            // Counting at least one row keeps an empty section on row 0.
            int rows = E.catalog_rows > 0 ? E.catalog_rows : 1;
            int r = E.catalog_row + (up ? -1 : 1);
            if (r < 0) r = rows - 1;
            if (r >= rows) r = 0;
            E.catalog_row = r;
        }
        *repeat = REPEAT_MOVE;
        return redraw();
    }
    const MenuDef *d = eqn_menu_def(E.menu);
    if (d == nullptr || d->next < 0) return disp_beep_error();
    show_menu(up ? d->prev : d->next);
    *repeat = REPEAT_MOVE;
    redraw();
}

// ---- menu keys by menu -----------------------------------------------------------------------
void name_with(const char *before, const char *name, int length, const char *after) {
    std::string s(before);
    s.append(name, static_cast<size_t>(length));
    s += after;
    inserted_from_menu(insert_bytes(s));
}

void insert_unit_from_menu(const char *name, int length, bool divide) {
    inserted_from_menu(eqn_insert_unit(name, length, divide));
}

void custom_key(int k, bool shifted) {
    char label[8];
    int length = 0;
    menu_get_custom_label((E.menu - MENU_CUSTOM_FIRST) * 6 + k, label, &length);
    if (length <= 0) return disp_beep_error();
    ProgramPosition found{};
    // The order decides what a label means when several things share the name: program label,
    // variable, command, unit. Shift matters only for units, where it divides.
    if (prog_find_global_label(label, length, &found)) return name_with("XEQ(", label, length, ":");
    if (Value *v = var_find(label, length, nullptr)) {
        if (val_as_equation(v) != nullptr) return name_with("EVALN(", label, length, ":");
        if (val_as_unit(v) != nullptr) return insert_unit_from_menu(label, length, shifted);
        return name_with("", label, length, "");
    }
    int command = key_find_command_by_name(label, length);
    if (command >= 0) return inserted_from_menu(eqn_insert_command_text(command));
    if (unit_check_names(label, length)) return insert_unit_from_menu(label, length, shifted);
    disp_beep_error();
}

void choose_section(int section) {
    eqn_set_catalog_section(section);
    redraw();
}

void catalog_key(int k, bool shifted) {
    int s = E.catalog_section;
    unsigned skin = static_cast<unsigned>(disp_modes().skin_flags);
    if (s == CATSECT_TOP) {
        switch (k) {
            case KEY_MENU1: return (skin & 1) ? choose_section(CATSECT_FCN) : disp_beep_error();
            case KEY_MENU2: return choose_section(CATSECT_PGM);
            case KEY_MENU3: case KEY_MENU4: case KEY_MENU5:
                // The key codes serve directly as section numbers here. A category with no
                // variable in it beeps instead of opening an empty section.
                return var_any_in_category(k) ? choose_section(k) : disp_beep_error();
            default:
                return (skin & 2) ? show_memory_readout() : choose_section(CATSECT_UNITS_1);
        }
    }
    if (s == CATSECT_TOP_2) {
        switch (k) {
            case KEY_MENU1: return var_any_in_category(CATSECT_LIST) ? choose_section(CATSECT_LIST) : disp_beep_error();
            case KEY_MENU2: return var_any_in_category(CATSECT_EQN) ? choose_section(CATSECT_EQN) : disp_beep_error();
            case KEY_MENU3: return var_any_named_eqn() ? choose_section(CATSECT_EQN_NAMED) : disp_beep_error();
            case KEY_MENU4: return var_any_in_category(CATSECT_OTHER) ? choose_section(CATSECT_OTHER) : disp_beep_error();
            case KEY_MENU5: return (skin & 1) ? disp_beep_error() : choose_section(CATSECT_FCN);
            default:
                return (skin & 2) ? choose_section(CATSECT_UNITS_1) : show_memory_readout();
        }
    }
    if (s == CATSECT_FCN) {
        int row = E.catalog_row;
        if (row < 0 || row >= EQN_FUNCTION_ROWS) return disp_beep_error();
        int id = eqn_function_table[row][key_menu_index(k)];
        if (id == CMD_NULL) return disp_beep_error();
        return inserted_from_menu(eqn_insert_command_text(id));
    }
    if (in_range(s, CATSECT_UNITS_1, CATSECT_UNITS_3)) {
        // The third units page uses four keys. Section numbers run on from the page's first, so
        // key 3 gives first + 2.
        if (s == CATSECT_UNITS_3 && k > 4) return disp_beep_error();
        int first = s == CATSECT_UNITS_1 ? CATSECT_UNITS_1_FIRST
                    : s == CATSECT_UNITS_2 ? CATSECT_UNITS_2_FIRST
                                           : CATSECT_UNITS_3_FIRST;
        return choose_section(first + k - 1);
    }
    if (s == CATSECT_EQN_NAMED) {
        std::vector<std::string> names;
        var_collect_eqn_names(&names);
        // Row 2, key 3 is name 2 * 6 + 2 = 14. The names are collected anew on each press, so the
        // index is tested against the present count; a negative row has its own test because the
        // cast makes it unsigned.
        size_t i = static_cast<size_t>(E.catalog_row) * 6 + static_cast<size_t>(k - 1);
        if (E.catalog_row < 0 || i >= names.size()) return disp_beep_error();
        return name_with("", names[i].data(), static_cast<int>(names[i].size()), "(");
    }
    if (in_range(s, CATSECT_UNIT_FIRST, CATSECT_UNIT_LAST)) {
        char labels[6][8];
        int lengths[6] = {0, 0, 0, 0, 0, 0}, row = E.catalog_row, rows = 0;
        catalog_get_unit_row(s, labels, lengths, &row, &rows);
        if (lengths[key_menu_index(k)] <= 0) return disp_beep_error();
        return insert_unit_from_menu(labels[key_menu_index(k)], lengths[key_menu_index(k)], shifted);
    }
    // What remains are programs and variables. The item is an index into the current directory
    // that was filled in by rendering, so it is tested against the directory's present counts
    // before use.
    int item = E.catalog_items[key_menu_index(k)];
    const Directory *d = dir_current();
    if (s == CATSECT_PGM) {
        if (item < 0 || d == nullptr || item >= d->label_count) return disp_beep_error();
        const LabelEntry &l = d->labels[item];
        if (l.length == 0) return disp_beep_error();
        return name_with("XEQ(", l.name, l.length, ":");
    }
    if (item < 0 || d == nullptr || item >= d->variable_count) return disp_beep_error();
    const VarEntry &v = d->variables[item];
    if (s == CATSECT_EQN) return name_with("EVALN(", v.name, v.length, ":");
    name_with("", v.name, v.length, "");
}

void plain_menu_key(int k, bool shifted) {
    static const int top_fcn_shifted[6] = {CMD_SIGMA_MINUS, CMD_Y_POW_X, CMD_X_POW_2,
                                           CMD_10_POW_X, CMD_E_POW_X, EQN_EXTRA_FIRST + 13};
    if (E.menu == MENU_TOP_FCN && shifted)
        return inserted_from_menu(eqn_insert_command_text(top_fcn_shifted[key_menu_index(k)]));
    const MenuDef *d = eqn_menu_def(E.menu);
    if (d == nullptr) return disp_beep_error();
    const MenuItem &it = d->items[key_menu_index(k)];
    if (E.menu >= EQN_MENU_FIRST) {
        // In the editor's own menus both flags together mean a submenu, with its number in the low
        // 12 bits. The command flag alone means a command in those bits, and without that flag the
        // id is used whole.
        int both = MENU_ITEM_COMMAND | MENU_ITEM_MARKABLE;
        if ((it.id & both) == both) {
            show_menu(it.id & 0xFFF);
            return redraw();
        }
        int id = (it.id & MENU_ITEM_COMMAND) ? it.id & 0xFFF : it.id;
        if (id == CMD_NULL) return disp_beep_error();
        return inserted_from_menu(eqn_insert_command_text(id));
    }
    if (menu_item_is_command(it)) {
        int id = menu_item_command(it);
        if (id == CMD_NULL) return disp_beep_error();
        return inserted_from_menu(eqn_insert_command_text(id));
    }
    // In the shared menu table an id from 2 up to the table's size opens that menu. A key without
    // a title falls through to the beep.
    if (it.id >= 2 && it.id < MENU_COUNT && it.title_length > 0) {
        show_menu(it.id);
        return redraw();
    }
    if (it.id == MENU_ITEM_CHAR && it.title_length > 0)
        return inserted_from_menu(eqn_insert_text(it.title, it.title_length, false));
    disp_beep_error();
}

void menu_key(int k, bool shifted, int *repeat) {
    int m = E.menu;
    if (m == MENUID_NONE) return editor_menu_key(k, shifted, repeat);
    if (m == MENUID_ALPHA1 || m == MENUID_ALPHA2) {
        const MenuItem &it = menu_table[m].items[key_menu_index(k)];
        if (it.id < 2 || it.id > MENUID_ALPHA_LAST) return disp_beep_error();
        show_menu(it.id);
        return redraw();
    }
    if (in_range(m, 2, MENUID_ALPHA_LAST)) {
        const MenuDef &d = menu_table[m];
        const MenuItem &it = d.items[key_menu_index(k)];
        if (it.title_length <= 0) return disp_beep_error();
        int c = static_cast<unsigned char>(it.title[0]);
        // Shift turns capitals into small letters, 'B' (66) into 'b' (98); other characters stay
        // as they are.
        if (shifted && c >= 'A' && c <= 'Z') c += 'a' - 'A';
        // The parent menu is set before the insertion because inserting redraws, and that redraw
        // should already show it.
        show_menu(d.parent);
        insert_char(c);
        return;
    }
    if (in_range(m, MENU_CUSTOM_FIRST, MENU_CUSTOM_LAST)) return custom_key(k, shifted);
    if (m == MENUID_CATALOG) return catalog_key(k, shifted);
    plain_menu_key(k, shifted);
}

void insert_decimal_mark(bool other) {
    // The inequality flips the choice: with the flag set, the plain key gives a point and the
    // shifted key a comma; with it clear, the other way round.
    bool point = flag_is_set(FLAG_DECIMAL_POINT) != other;
    insert_char(point ? '.' : ',');
}

// The keypad.  A shifted key without a meaning beeps.
void keypad_key(int key, bool shifted, int *repeat) {
    if (!shifted) {
        switch (key) {
            case KEY_STO: eqn_insert_command_text(CMD_GSTO); return;
            case KEY_RCL: eqn_insert_command_text(CMD_GRCL); return;
            case KEY_ROLL_DOWN: return eqn_choose_menu(EQN_MENU_STACK);
            case KEY_SIN: eqn_insert_command_text(CMD_SIN); return;
            case KEY_COS: eqn_insert_command_text(CMD_COS); return;
            case KEY_TAN: eqn_insert_command_text(CMD_TAN); return;
            case KEY_ENTER:
                if (E.length == 0) return disp_beep_error();
                eqn_save_edit();
                return;
            case KEY_SWAP: insert_char('('); return;
            case KEY_SIGN: insert_char(')'); return;
            case KEY_EXPONENT: insert_char(CHAR_EXPONENT); return;
            case KEY_BACKSPACE: backspace(repeat); return blink_and_redraw();
            case KEY_UP: return page_key(true, repeat);
            case KEY_DOWN: return page_key(false, repeat);
            // The digit is the key's distance from the first of its row, which needs the three key
            // codes to be consecutive.
            case KEY_7: case KEY_8: case KEY_9: insert_char('7' + key - KEY_7); return;
            case KEY_DIV: insert_char(CHAR_DIVIDE); return;
            case KEY_4: case KEY_5: case KEY_6: insert_char('4' + key - KEY_4); return;
            case KEY_MUL: insert_char(CHAR_MULTIPLY); return;
            case KEY_1: case KEY_2: case KEY_3: insert_char('1' + key - KEY_1); return;
            case KEY_SUB: insert_char('-'); return;
            case KEY_EXIT: return exit_key();
            case KEY_0: insert_char('0'); return;
            case KEY_RADIX: return insert_decimal_mark(false);
            case KEY_RUN_STOP: insert_char('='); return;
            case KEY_ADD: insert_char('+'); return;
            default: return disp_beep_error();
        }
    }
    switch (key) {
        case KEY_STO:
            eqn_insert_command_text(flag_is_set(FLAG_POLAR) ? CMD_PCOMPLX : CMD_RCOMPLX);
            return;
        case KEY_RCL: insert_char('%'); return;
        case KEY_ROLL_DOWN: eqn_insert_command_text(CMD_PI); return;
        case KEY_SIN: eqn_insert_command_text(CMD_ASIN); return;
        case KEY_COS: eqn_insert_command_text(CMD_ACOS); return;
        case KEY_TAN: eqn_insert_command_text(CMD_ATAN); return;
        case KEY_ENTER: return eqn_choose_menu(MENUID_ALPHA1);
        case KEY_SWAP: insert_char('['); return;
        case KEY_SIGN: insert_char(']'); return;
        case KEY_BACKSPACE:
            // Shift empties the text at once, without a question. The buffer and its capacity stay
            // for what is typed next.
            E.length = E.cursor = E.scroll = 0;
            return blink_and_redraw();
        case KEY_UP: return page_key(true, repeat);
        case KEY_DOWN: return page_key(false, repeat);
        case KEY_8: eqn_insert_command_text(CMD_SIGMA_MINUS); return;
        case KEY_9: return eqn_choose_menu(EQN_MENU_MATRIX);
        case KEY_DIV: return eqn_choose_menu(EQN_MENU_STATISTICS);
        case KEY_4: return eqn_choose_menu(EQN_MENU_BASE);
        case KEY_5: return eqn_choose_menu(EQN_MENU_CONVERSIONS);
        case KEY_6: return eqn_choose_menu(EQN_MENU_FUNCTIONS);
        case KEY_MUL: return eqn_choose_menu(MENU_PROB);
        case KEY_2: return eqn_choose_menu(MENU_CUSTOM_FIRST);
        case KEY_3: return eqn_choose_menu(EQN_MENU_PROGRAMMING);
        case KEY_SUB:
            E.cursor_shown = false;
            return eqn_choose_menu(EQN_MENU_PRINT1);
        case KEY_EXIT: cmd_off(nullptr); return;
        case KEY_0: return eqn_choose_menu((disp_modes().skin_flags & 4) ? EQN_MENU_TVM : MENU_TOP_FCN);
        case KEY_RADIX: return insert_decimal_mark(true);
        case KEY_RUN_STOP: insert_char(':'); return;
        case KEY_ADD: return eqn_choose_menu(MENUID_CATALOG);
        default: return disp_beep_error();
    }
}

// Where a text row starts on the display and how many it takes.
int first_text_row(int *needed) {
    int C = cols();
    int v = E.length - E.scroll;
    if (v > area()) v = area();
    if (v < 0) v = 0;
    int n = (v + C - 1) / C;
    if (n < 1) n = 1;
    // A cursor behind text that fills its rows exactly needs a row to stand in. The next line
    // still caps the count at the text rows available.
    if (!two_row() && E.cursor == E.length && E.length > 0 && E.length % C == 0) n++;
    if (n > text_rows()) n = text_rows();
    if (needed) *needed = n;
    // The text sits directly above the menu row and grows upward: on 8 rows, 3 text rows start at
    // row 4.
    return disp_screen().rows - 1 - n;
}

}  // namespace

// ---- keys -------------------------------------------------------------------------------------------
EqnKeyAnswer eqn_key_editing(int key, bool shifted, int *repeat_kind) {
    int repeat = REPEAT_NONE;
    E.inserted_count = 0;
    eqn_edit_key(key, shifted, &repeat);
    // A key that put in exactly one byte repeats as that character and not as the key, because the
    // menu it came from may have closed meanwhile. The count was set to zero above for this test.
    if (entry_prefs().auto_repeat_enabled && E.inserted_count == 1) {
        repeat = REPEAT_TYPE;
        E.repeat_key = E.inserted_char;
    } else if (repeat != 0) {
        E.repeat_key = key;
    }
    if (repeat_kind) *repeat_kind = repeat;
    return EQN_KEY_HANDLED;
}

EqnKeyAnswer eqn_edit_key(int key, bool shifted, int *repeat_kind) {
    int dummy = 0;
    int *repeat = repeat_kind ? repeat_kind : &dummy;
    clamp_positions();
    // Codes above the keypad carry a command number or a character code as an offset. Commands are
    // tested first because their base lies above that of the characters.
    if (key >= KEY_COMMAND_BASE) {
        int command = key - KEY_COMMAND_BASE;
        if (command == CMD_UNITS)
            eqn_enter_unit_catalog(CATSECT_UNITS_1);
        else
            eqn_insert_command_text(command);
        return EQN_KEY_HANDLED;
    }
    if (key >= KEY_CHAR_BASE) {
        int c = key - KEY_CHAR_BASE;
        if (c > 255) {
            disp_beep_error();
        } else {
            insert_char(c);
        }
        return EQN_KEY_HANDLED;
    }
    if (key >= KEY_MENU1 && key <= KEY_MENU6)
        menu_key(key, shifted, repeat);
    else if (key != KEY_SHIFT)
        keypad_key(key, shifted, repeat);
    return EQN_KEY_HANDLED;
}

// ---- the text ------------------------------------------------------------------------------------
bool eqn_insert_text(const char *text, int n, bool clear_high_bits) {
    if (n <= 0) return true;
    // Only one-byte insertions raise the count, and the first of them is kept as the repeat
    // character, in the form of a key code that eqn_edit_key takes.
    if (n == 1 && ++E.inserted_count == 1)
        E.inserted_char = (static_cast<unsigned char>(text[0]) & (clear_high_bits ? 0x7F : 0xFF)) +
                          KEY_CHAR_BASE;
    clamp_positions();
    if (E.length + n > E.capacity || E.buffer == nullptr) {
        // The 32 spare bytes save an allocation on every keystroke: 40 bytes plus 5 give a
        // capacity of 77. buffer and capacity change only after success, so on failure the fields
        // still describe the old text.
        int capacity = E.length + n + 32;
        char *grown = static_cast<char *>(mem_realloc(E.buffer, static_cast<size_t>(capacity)));
        if (grown == nullptr) {
            eqn_show_message(E_INSUFFICIENT_MEMORY);
            return false;
        }
        E.buffer = grown;
        E.capacity = capacity;
    }
    std::memmove(E.buffer + E.cursor + n, E.buffer + E.cursor,
                 static_cast<size_t>(E.length - E.cursor));
    for (int i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        E.buffer[E.cursor + i] = static_cast<char>(clear_high_bits ? c & 0x7F : c);
    }
    E.length += n;
    E.cursor += n;
    int C = cols();
    // The view follows the cursor, by cells in a single text row and by whole rows otherwise. This
    // must come after length and cursor have their new values.
    if (two_row()) {
        while (E.cursor - E.scroll > C - 1) E.scroll++;
        // The ellipsis of more text would cover the cursor in the last column.
        if (E.cursor - E.scroll == C - 1 && E.cursor < E.length - 1) E.scroll++;
    } else {
        while (E.cursor >= E.scroll + area()) E.scroll += C;
    }
    blink_and_redraw();
    return true;
}

bool eqn_insert_command_text(int id) {
    if (id == CMD_PCT) return insert_char('%');
    if (id == CMD_PI) return flag_is_set(FLAG_EQN_COMPAT) ? insert_cstr("PI") : insert_char(CHAR_PI);
    if (id == CMD_NULL) {
        disp_beep_error();
        return false;
    }
    // A CMD_NULL entry ends this table. It is searched before the function table, so a spelling
    // given here wins over the command's general name.
    for (const EqnInsertion *e = eqn_insert_table; e->command != CMD_NULL; e++) {
        if (e->command != id) continue;
        if (id == CMD_LAND || id == CMD_LOR || id == CMD_LXOR || id == CMD_LNOT) {
            // Word operators stand apart from their operands by single blanks.
            std::string s;
            // A blank is added only where none stands yet: behind an operand at the end of the
            // text both go in, in an empty text only the second.
            if (E.cursor > 0 && E.buffer[E.cursor - 1] != ' ') s += ' ';
            s.append(e->text, static_cast<size_t>(e->length));
            if (!(E.cursor < E.length && E.buffer[E.cursor] == ' ')) s += ' ';
            return eqn_insert_text(s.data(), static_cast<int>(s.size()), false);
        }
        return eqn_insert_text(e->text, e->length, false);
    }
    std::string name;
    bool paren = false;
    if (in_function_table(id) && function_name(id, &name, &paren)) {
        if (paren) name += '(';
        return insert_bytes(name);
    }
    disp_beep_error();
    return false;
}

// Inserts a unit at the cursor, or multiplies or divides the unit literal that the cursor is in or
// directly behind. With 5_"m" before the cursor, dividing by s builds m/(s), removes the four
// bytes from index 1 and inserts the new literal there.
bool eqn_insert_unit(const char *name, int length, bool divide) {
    int start = -1, closing = -1;
    // Starting no later than the second to last byte keeps i + 1 inside the text. A closing quote
    // in the very last byte is missed here and found by the forward search below.
    int from = E.cursor - 1 < E.length - 2 ? E.cursor - 1 : E.length - 2;
    for (int i = from; i >= 0; i--) {
        if (E.buffer[i] == '_' && E.buffer[i + 1] == '"') {
            start = i;
            break;
        }
        // The quote of a literal's own start is no closing quote.
        if (E.buffer[i] == '"' && closing < 0 && !(i > 0 && E.buffer[i - 1] == '_')) closing = i;
    }
    bool literal = start >= 0;
    if (literal) {
        // With no closing quote seen on the way back, the cursor is inside the literal or at the
        // end of the text, so the quote is looked for ahead. One preceded by an underscore opens
        // another literal, and then this one is not extended.
        if (closing < 0) {
            for (int j = start + 2; j < E.length; j++) {
                if (E.buffer[j] == '"') {
                    closing = j;
                    break;
                }
            }
            if (closing < 0 || E.buffer[closing - 1] == '_') literal = false;
        } else if (closing != E.cursor - 1) {
            // This literal closed before the byte left of the cursor, so the unit starts a literal
            // of its own.
            literal = false;
        }
    }
    std::string u(name, static_cast<size_t>(length));
    if (literal) {
        std::string x(E.buffer + start + 2, static_cast<size_t>(closing - start - 2));
        u = divide ? x + "/(" + u + ")" : x + "*" + u;
    } else if (divide) {
        u = "1/(" + u + ")";
    }
    std::string canonical;
    if (unit_normalize_text(u.data(), static_cast<int>(u.size()), &canonical)) u = canonical;
    if (literal) {
        remove_range(start, closing - start + 1);
        E.cursor = start;
        // The cursor went back to the literal's start, perhaps left of the view. The view follows,
        // to one cell before it in a single text row, else to the start of its row.
        if (E.cursor < E.scroll) E.scroll = two_row() ? (E.cursor > 0 ? E.cursor - 1 : 0)
                                                      : E.cursor / cols() * cols();
    }
    // An empty normalized unit inserts nothing, so a literal removed above is not replaced.
    if (u.empty()) {
        blink_and_redraw();
        return true;
    }
    return insert_bytes("_\"" + u + "\"");
}

void eqn_edit_at_position(int position) {
    const char *text;
    int length;
    selected_entry_text(&text, &length);
    // One byte is asked for even when the entry is empty. The old buffer is freed only after the
    // copy is made, so running out of memory leaves the present edit as it was.
    char *copy = static_cast<char *>(mem_alloc(static_cast<size_t>(length > 0 ? length : 1)));
    if (copy == nullptr) return eqn_show_message(E_INSUFFICIENT_MEMORY);
    std::memcpy(copy, text, static_cast<size_t>(length));
    mem_free(E.buffer);
    E.buffer = copy;
    E.length = length;
    E.capacity = length > 0 ? length : 1;
    E.is_new = false;
    // Error positions come from outside (a stored file, an old program):
    // past the end, the next insertion would open a gap outside the buffer.
    if (position < 0) position = 0;
    if (position > length) position = length;
    E.cursor = position;
    eqn_update_skin_mode();
    E.scroll = 0;
    int C = cols();
    // The view moves down until the cursor is at most half the area from its top, then back while
    // the bottom row would be empty. With 22 columns, area 132, position 100 and 110 bytes, scroll
    // rises to 44 and returns to 0.
    if (!two_row()) {
        int A = area();
        while (A / 2 < position - E.scroll) E.scroll += C;
        while (E.scroll > 0 && length - E.scroll < A - C + 1) E.scroll -= C;
        // A text that fills the area exactly: the cursor after it needs a row.
        if (E.cursor - E.scroll >= A) E.scroll += C;
    } else {
        // The cursor aims at column 12, but the view stops at the text end: with 22 columns and 45
        // bytes, position 40 gives 28, then 45 - 22 = 23. Position 45 also gives 23, which the
        // last step raises to 24.
        if (position > 12) E.scroll = position - 12;
        if (length - position - C + 12 < 0) E.scroll = length < C ? 0 : length - C;
        // At the very end the cursor takes the cell after the text.
        if (E.cursor - E.scroll > C - 1) E.scroll = E.cursor - C + 1;
    }
    E.menu = MENUID_NONE;
    blink_and_redraw();
}

void eqn_end_edit() {
    // The text is dropped, so a caller that wants it must save it first. The cursor becomes -1
    // before eqn_update_skin_mode, which reads it.
    mem_free(E.buffer);
    E.buffer = nullptr;
    E.length = E.capacity = 0;
    E.scroll = 0;
    E.cursor = -1;
    eqn_update_skin_mode();
    E.menu = MENUID_NONE;
}

// ---- menus ----------------------------------------------------------------------------------------
bool eqn_menu_is_transient(int menu) {
    // These menus give way to the menu before them after an insertion, unless sticky.
    // eqn_choose_menu does not remember them as a place to return to.
    return in_range(menu, MENU_PROB, MENU_CUSTOM_LAST) || menu == MENUID_CATALOG ||
           menu == EQN_MENU_PROGRAMMING || menu == EQN_MENU_PROGRAMMING + 1 ||
           in_range(menu, EQN_MENU_MATRIX, EQN_MENU_FUNCTIONS + 3);
}

bool eqn_menus_in_same_ring(int a, int b) {
    if (a < 0 || b < 0) return false;
    // Follows the next links from a, and a menu counts as in its own ring. The walk ends on coming
    // back to a; the step limit ends it if the links loop without passing a again.
    int m = a;
    for (int steps = 0; steps <= EQN_MENU_COUNT + MENU_COUNT; steps++) {
        if (m == b) return true;
        const MenuDef *d = eqn_menu_def(m);
        if (d == nullptr || d->next < 0 || d->next == a) return false;
        m = d->next;
    }
    return false;
}

const MenuDef *eqn_menu_def(int menu) {
    // The editor's own menus and the shared table have separate number ranges. A number in
    // neither, such as the -1 of the editor's key row, gives null, which callers have to test.
    if (menu >= EQN_MENU_FIRST && menu < EQN_MENU_FIRST + EQN_MENU_COUNT)
        return &eqn_editor_menus[menu - EQN_MENU_FIRST];
    if (menu >= 0 && menu < MENU_COUNT) return menu_def(menu);
    return nullptr;
}

void eqn_set_menu_state(int menu, int section, int rows, int row, bool units_entered) {
    E.menu = menu;
    E.catalog_section = section;
    E.catalog_rows = rows;
    E.catalog_row = row;
    E.units_entered = units_entered;
    const MenuDef *d = eqn_menu_def(menu);
    // The up/down annunciator shows that there is another page: more than one catalogue row, or a
    // next link.
    bool more = menu == MENUID_CATALOG ? rows > 1 : d != nullptr && d->next >= 0;
    eng_update_annunciators({.updown = more ? 1 : 0});
}

void eqn_choose_menu(int menu) {
    // Going from one transient menu to another keeps the remembered state, so the way back still
    // leads to the last menu that was not transient.
    if (!eqn_menu_is_transient(E.menu)) {
        E.previous_menu = E.menu;
        E.previous_section = E.catalog_section;
        E.previous_rows = E.catalog_rows;
        E.previous_row = E.catalog_row;
        E.previous_units_entered = E.units_entered;
    }
    // Choosing a menu while it or another of its ring is shown makes it sticky: it stays open
    // after insertions, on the page shown. The test needs E.menu before it changes.
    E.sticky = eqn_menus_in_same_ring(menu, E.menu);
    if (menu != MENUID_CATALOG) {
        if (E.sticky) return;
        eqn_set_menu_state(menu, E.catalog_section, E.catalog_rows, E.catalog_row, false);
        return redraw();
    }
    if (E.menu == MENUID_CATALOG) return;
    // With this cleared first, the change to the top section cannot be taken for a return from
    // UNITS, which would close the catalogue. That call also counts the rows the next one passes
    // on.
    E.units_entered = false;
    E.catalog_section = -1;
    E.menu = MENUID_CATALOG;
    eqn_set_catalog_section(CATSECT_TOP);
    eqn_set_menu_state(MENUID_CATALOG, CATSECT_TOP, E.catalog_rows, 0, false);
    redraw();
}

void eqn_restore_menu() {
    if (E.sticky) return;
    eqn_set_menu_state(E.previous_menu, E.previous_section, E.previous_rows, E.previous_row,
                       E.previous_units_entered);
    // The remembered menu is used once; another restore without a new choice goes to the editor's
    // own row.
    E.previous_menu = MENUID_NONE;
}

void eqn_set_catalog_section(int section) {
    int current = E.catalog_section;
    if (E.units_entered && in_range(current, CATSECT_UNITS_1, CATSECT_UNITS_3) &&
        (section == CATSECT_TOP || section == CATSECT_TOP_2)) {
        // Entered with UNITS: the way back leaves the catalogue.
        E.sticky = false;
        E.catalog_section = CATSECT_TOP;
        E.units_entered = false;
        eqn_restore_menu();
        return;
    }
    // The mark survives only moves between units sections. After any other move this is an
    // ordinary catalogue, where EXIT goes up to the top pages.
    if (E.units_entered && (!in_range(current, CATSECT_UNITS_1, CATSECT_UNIT_LAST) ||
                            !in_range(section, CATSECT_UNITS_1, CATSECT_UNIT_LAST)))
        E.units_entered = false;
    int rows = section_rows(section, 0);
    eqn_set_menu_state(E.menu, section, rows, 0, E.units_entered);
}

void eqn_enter_unit_catalog(int section) {
    if (E.menu != MENUID_CATALOG) eqn_choose_menu(MENUID_CATALOG);
    E.units_entered = false;
    eqn_set_catalog_section(section);
    // Set after the section change, because eqn_set_catalog_section clears the mark when it comes
    // from a section outside the units.
    E.units_entered = true;
    redraw();
}

// ---- drawing --------------------------------------------------------------------------------------
void eqn_draw_editor() {
    clamp_positions();
    int C = cols(), A = area();
    int v = E.length - E.scroll;
    if (v < 0) v = 0;
    // Where text continues beyond the view, the first or last cell of the area is overdrawn with
    // an ellipsis, which is why the moves above keep the cursor off those cells.
    bool lead = E.scroll > 0;
    bool more = A < v;
    if (more) v = A;
    int needed = 1;
    int top = first_text_row(&needed);
    for (int j = 0; j < needed; j++) {
        int from = j * C;
        int count = v - from < C ? v - from : C;
        if (count <= 0) break;
        disp_draw_text(0, top + j, E.buffer + E.scroll + from, count);
        if (j == 0 && lead) disp_draw_char(0, top, CHAR_ELLIPSIS);
        if (more && from + count == v) disp_draw_char(C - 1, top + j, CHAR_ELLIPSIS);
    }
    if (E.cursor_shown) eqn_draw_cursor(true);
    eqn_draw_menu_keys(false);
}

void eqn_draw_cursor(bool shown) {
    clamp_positions();
    int C = cols();
    int offset = E.cursor - E.scroll;
    if (offset < 0) return;
    int top = first_text_row(nullptr);
    int row = top + offset / C, column = offset % C;
    if (row >= disp_screen().rows - 1) return;
    // Hiding puts back the character underneath, or a blank behind the text, so blinking needs no
    // full redraw.
    if (shown)
        disp_draw_block_cursor(column, row);
    else
        disp_draw_char(column, row,
                       E.cursor < E.length ? static_cast<unsigned char>(E.buffer[E.cursor]) : ' ');
}

void eqn_draw_menu_keys(bool with_marks) {
    int m = E.menu;
    if (m == MENUID_NONE) {
        menu_draw_key(0, false, false, "DEL", 3, false);
        if (two_row()) {
            const char page_left[2] = {'<', CHAR_LEFT_ARROW}, page_right[2] = {CHAR_RIGHT_ARROW, '>'};
            const char left = CHAR_LEFT_ARROW, right = CHAR_RIGHT_ARROW;
            menu_draw_key(1, false, false, page_left, 2, false);
            menu_draw_key(2, false, false, &left, 1, false);
            menu_draw_key(3, false, false, &right, 1, false);
            menu_draw_key(4, false, false, page_right, 2, false);
        } else {
            const char left = CHAR_LEFT_ARROW, down = CHAR_DOWN_ARROW, right = CHAR_RIGHT_ARROW;
            menu_draw_key(1, false, false, &left, 1, false);
            menu_draw_key(2, false, false, "^", 1, false);
            menu_draw_key(3, false, false, &down, 1, false);
            menu_draw_key(4, false, false, &right, 1, false);
        }
        menu_draw_key(5, false, false, "ALPHA", 5, false);
        return;
    }
    if (m == EQN_MENU_PRINT1) return eqn_draw_print_menu1();
    if (m == EQN_MENU_PRINT2) return eqn_draw_print_menu2();
    if (in_range(m, MENU_CUSTOM_FIRST, MENU_CUSTOM_LAST)) {
        for (int k = 0; k < 6; k++) {
            char label[8];
            int length = 0;
            menu_get_custom_label((m - MENU_CUSTOM_FIRST) * 6 + k + 1, label, &length);
            menu_draw_key(k, false, false, label, length, false);
        }
        return;
    }
    if (m == MENUID_CATALOG) {
        if (E.catalog_section == CATSECT_FCN) {
            // The row is corrected in the shared state itself, so catalog_key then reads the same
            // row that is drawn.
            if (E.catalog_row < 0 || E.catalog_row >= EQN_FUNCTION_ROWS) E.catalog_row = 0;
            for (int k = 0; k < 6; k++) draw_item_label(k, eqn_function_table[E.catalog_row][k], false);
            eng_update_annunciators({.updown = 1});
            return;
        }
        int rows = catalog_render_section(E.catalog_section, E.catalog_row, E.catalog_items);
        E.catalog_rows = rows;
        // The section may have fewer rows now than when the row was chosen. The view falls back to
        // the last one and is rendered again, with catalog_items passed along for the keys.
        if (rows > 0 && E.catalog_row >= rows) {
            E.catalog_row = rows - 1;
            catalog_render_section(E.catalog_section, E.catalog_row, E.catalog_items);
        }
        return;
    }
    const MenuDef *d = eqn_menu_def(m);
    if (d == nullptr) return;
    for (int k = 0; k < 6; k++) {
        const MenuItem &it = d->items[k];
        if (m >= EQN_MENU_FIRST) {
            int both = MENU_ITEM_COMMAND | MENU_ITEM_MARKABLE;
            // Submenus and items without the command flag show their own title; the rest get the
            // label draw_item_label looks up.
            if ((it.id & both) == both || (it.id & MENU_ITEM_COMMAND) == 0)
                menu_draw_key(k, false, false, it.title, it.title_length, false);
            else
                draw_item_label(k, it.id & 0xFFF, false);
            continue;
        }
        if (menu_item_is_command(it)) {
            int c = menu_item_command(it);
            bool marked = with_marks && (it.id & MENU_ITEM_MARKABLE) && menu_cmd_is_marked(c);
            draw_item_label(k, c, marked);
        } else {
            menu_draw_key(k, false, false, it.title, it.title_length, it.id == 1);
        }
    }
}

void eqn_update_skin_mode() {
    // While an entry is edited, the host gets 1 for a decimal point and 2 for a comma; 0 stands
    // for the list or an inactive state. Code that moves the cursor to or from -1 must call this
    // afterwards.
    if (E.active && E.cursor != -1)
        host_set_skin_mode(flag_is_set(FLAG_DECIMAL_POINT) ? 1 : 2);
    else
        host_set_skin_mode(0);
}
