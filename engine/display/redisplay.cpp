// Map: the screens that replace everything (equation editor, CLALL); message
// rows; the menu row; prompts; the header; the four views.
#include "display/redisplay.h"
#include "core/key_screens.h"

#include "core/command_table.h"
#include "core/eng.h"
#include "core/entry.h"
#include "core/keys.h"
#include "core/program.h"
#include "display/catalog.h"
#include "display/disp_append.h"
#include "display/disp_bitmap.h"
#include "display/disp_editor_view.h"
#include "display/disp_header.h"
#include "display/disp_program.h"
#include "display/disp_prompt.h"
#include "display/disp_stack.h"
#include "display/disp_toggles.h"
#include "display/menu_keys.h"
#include "display/menu_user.h"
#include "display/menus.h"
#include "matrix/mat_index.h"
#include "memory/alpha.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "display/disp_own.h"

namespace {

constexpr int ARG_TYPE_ASSIGN = 10;

void draw_clall_question() {
    disp_clear();
    disp_draw_text(0, 0, "Clear All Memory?", 17);
    // The answers sit on the outer keys 0 and 5, with the keys between them drawn blank to remove
    // the old menu.
    for (int k = 0; k < MENU_KEYS; k++) {
        const char *label = k == 0 ? "YES" : (k == 5 ? "NO" : "");
        int length = k == 0 ? 3 : (k == 5 ? 2 : 0);
        menu_draw_key(k, false, false, label, length, false);
    }
    disp_flush();
}

void draw_table_menu(int id) {
    const MenuDef *def = menu_def(id);
    // With no definition for this id the row stays as compose cleared it.
    if (def == nullptr) return;
    for (int k = 0; k < MENU_KEYS; k++) {
        const MenuItem &item = def->items[k];
        // A command item takes its label from the command table and can show a mark, if the item
        // allows one and the command's state is on. Other items show their own title, without a
        // mark.
        if (menu_item_is_command(item) && command_is_valid(menu_item_command(item))) {
            int cmd = menu_item_command(item);
            bool marked = (item.id & MENU_ITEM_MARKABLE) != 0 && menu_cmd_is_marked(cmd);
            const CommandEntry &e = command_table[cmd];
            menu_draw_key(k, marked, true, e.name, e.name_length, false);
        } else {
            menu_draw_key(k, false, false, item.title, item.title_length, item.id == 1);
        }
    }
}

// Mode 2 keeps the menu only while XEQ or GTO picks a program from the
// catalogue's program lists.
bool menu_kept_while_held(int id) {
    if (id != MENUID_CATALOG) return false;
    if (key_pending().command != CMD_XEQ && key_pending().command != CMD_GTO) return false;
    int section = catalog_get_section();
    return section == CATSECT_PGM || section == CATSECT_PGM_ARG;
}

// Draws the menu row; false when none is shown.  *closed: the variable menu
// closed itself while drawing (its program lost its MVAR steps).
bool draw_menu_row(int mode, bool *closed) {
    *closed = false;
    // *closed is set before this so that the early returns leave it valid. When the variable menu
    // closes itself the result is still true, and compose must look at *closed before it relies on
    // the row.
    int id = menu_top_id();
    if (id == MENUID_NONE) return false;
    if (mode == 2 && !menu_kept_while_held(id)) return false;
    if (id == MENUID_CATALOG) {
        catalog_draw();
    } else if (id == MENUID_VARMENU) {
        menu_draw_varmenu();
        *closed = varmenu_state().label_length == 0 && varmenu_state().equation == nullptr;
    } else if (id >= MENUID_CUSTOM1 && id <= MENUID_CUSTOM3) {
        menu_draw_custom_row(id, arg_entry().active && arg_entry().type == ARG_TYPE_ASSIGN);
    } else if (id == MENUID_PROGRAMMABLE) {
        menu_draw_prog_menu();
    } else {
        draw_table_menu(id);
    }
    return true;
}

void draw_program_view(int top, int bottom) {
    ProgramEntry *p = prog_current();
    // prgm_row is the row of the current line within the view. It can't be larger than the
    // program's last line number, or the rows above would have no lines to show.
    int last = prog_offset_to_line(p != nullptr ? p->code_length : 0);
    if (disp_screen_own().prgm_row > last) disp_screen_own().prgm_row = last;
    int kept = disp_screen_own().prgm_row;
    // The current line is drawn first because it may take several rows and may move prgm_row; the
    // loops below depend on both results.
    int n = disp_draw_prgm_line(0, top, bottom);
    for (int i = 0; i < disp_screen_own().prgm_row; i++) disp_draw_prgm_line(i - disp_screen_own().prgm_row, top, 0);
    // The last row the current line uses. With prgm_row 1 and n 2 it is 2, so row 3 shows the line
    // one step further on.
    int p_last = disp_screen_own().prgm_row + n - 1;
    for (int i = p_last + 1; i < disp_screen_own().rows - top - bottom; i++)
        disp_draw_prgm_line(i - p_last, top, 0);
    // The move made while drawing serves this screen only.
    disp_screen_own().prgm_row = kept;
}

// ALPHA bottom-aligned above the bottom rows, wrapped every C characters,
// keeping its end (the start is cut behind the ellipsis).
void draw_alpha_view(int available, int bottom) {
    int cols = disp_screen_own().cols;
    bool cursor = key_flags().alpha_entry_active;
    // One cell is kept for the cursor. With 22 columns, 2 rows and a cursor the capacity is 43; a
    // text of 50 is cut to its last 42 characters, which with the ellipsis and the cursor fill all
    // 44 cells.
    int capacity = cols * available - (cursor ? 1 : 0);
    int n = alpha_register().length;
    bool cut = n > capacity;
    if (cut) n = capacity - 1;
    // Rounds up to whole rows, counting the ellipsis and the cursor as characters. An empty ALPHA
    // without a cursor still gets one row.
    int rows = (n + (cut ? 1 : 0) + (cursor ? 1 : 0) + cols - 1) / cols;
    if (rows < 1) rows = 1;
    const char *next = alpha_register().text + (alpha_register().length - n);
    int remaining = n;
    bool cursor_drawn = false;
    for (int r = 0; r < rows; r++) {
        int row = disp_screen_own().rows - bottom - rows + r;
        int col = 0;
        int take = remaining < cols ? remaining : cols;
        if (r == 0 && cut) {
            disp_draw_char(0, row, CHAR_ELLIPSIS);
            col = 1;
            // The ellipsis has taken the first cell, so a full row holds one character less.
            if (take == cols) take = cols - 1;
        }
        disp_draw_text(col, row, next, take);
        next += take;
        remaining -= take;
        // If the text ends exactly at the right edge the cursor doesn't fit and goes to the start
        // of the next row, which the count of rows has already allowed for.
        if (remaining == 0 && cursor && !cursor_drawn && col + take < cols) {
            disp_draw_char(col + take, row, '_');
            cursor_drawn = true;
        }
    }
}

void draw_alpha_row(int row) {
    int cols = disp_screen_own().cols;
    disp_clear_row(row);
    disp_draw_char(0, row, CHAR_SMALL_A);
    disp_draw_char(1, row, CHAR_NARROW_COLON);
    disp_draw_char(2, row, '"');
    // Three cells go to the leading characters and one to the closing quote or the ellipsis: 22
    // columns show 18 characters.
    int shown = alpha_register().length < cols - 4 ? alpha_register().length : cols - 4;
    disp_draw_text(3, row, alpha_register().text, shown);
    disp_draw_char(3 + shown, row, alpha_register().length > shown ? CHAR_ELLIPSIS : '"');
}

void draw_stack_view(int top, int available, int bottom) {
    // The header has row 0 only on a display of at least 4 rows, so the fixed rows start below it
    // there.
    int base_row = disp_modes_own().header_on && disp_screen_own().rows >= 4 ? 1 : 0;
    bool ltop_drawn = false;
    // Drawn only if its row isn't covered by messages and another row remains for the stack.
    if (disp_modes_own().ltop_on && base_row >= top && available > 1) {
        disp_draw_stack_row(-1, base_row);
        ltop_drawn = true;
        top++;
        available--;
    }
    int alpha_row = base_row + (ltop_drawn ? 1 : 0);
    if (disp_modes_own().atop_on && alpha_row >= top && available > 1) {
        draw_alpha_row(alpha_row);
        top++;
        available--;
    }
    available = disp_screen_own().rows - top - bottom;
    // The entry line is drawn first, from the bottom up, and returns the rows it used; the stack
    // gets what is left.
    int used = disp_draw_entry_line(disp_screen_own().rows - bottom - 1, available);
    available -= used;
    // Levels count upward from the bottom: with top 1 and 3 rows available, rows 1, 2 and 3 show
    // levels 3, 2 and 1.
    for (int r = top; r < top + available; r++) disp_draw_stack_row(top + available - r, r);
}

// How many disp_redisplay calls are running inside each other; compose uses it to start again at
// most once.
int redisplay_depth = 0;

void compose(int mode) {
    // A key screen that draws itself replaces everything, and compose then leaves without a flush
    // of its own. If its draw returns false the normal screen follows.
    if (const KeyScreen *screen = key_screen_active(); screen && screen->draw && screen->draw()) return;
    if (key_flags().confirm_clear_all) {
        draw_clall_question();
        return;
    }
    const int rows = disp_screen_own().rows;
    int top = disp_screen_own().message_rows;
    // In the graphics case the message rows are neither cleared nor written, which keeps what has
    // been drawn there.
    if (top != MESSAGE_ROWS_GRAPHICS) {
        for (int i = 0; i < top && i < rows; i++) {
            disp_clear_row(i);
            if (i < static_cast<int>(disp_screen_own().messages.size()))
                disp_draw_text(0, i, disp_screen_own().messages[i].data(),
                               static_cast<int>(disp_screen_own().messages[i].size()));
        }
    }
    if (top >= rows) {
        disp_flush();
        return;
    }
    for (int i = top; i < rows; i++) disp_clear_row(i);

    bool closed;
    int bottom = draw_menu_row(mode, &closed) ? 1 : 0;
    // The closed menu has left a row that is no longer wanted, so the whole screen is composed
    // again. The depth test stops a second closing from starting a third pass.
    if (closed && redisplay_depth == 1) {
        disp_redisplay(0);
        return;
    }
    int available = rows - top - bottom;
    if (available <= 0) {
        disp_flush();
        return;
    }

    bool program_mode = flag_is_set(FLAG_PROGRAM_MODE);
    if (!program_mode) {
        // In mode 1, or while an argument is typed, the prompt stands just above the menu and
        // takes rows from the bottom. In other modes a pending command is drawn from row 0, and
        // its result is the new top. Program mode has no prompt here.
        if (arg_entry().active || (key_pending().command >= 0 && mode == 1)) {
            int end_row = bottom > 0 ? rows - 2 : rows - 1;
            int used = arg_entry().active ? disp_draw_assign_prompt(end_row, available)
                                        : disp_draw_pending_command(end_row, available);
            bottom += used;
            available -= used;
        } else if (key_pending().command >= 0) {
            top = disp_draw_pending_command(0, available);
            available = rows - top - bottom;
        }
    }

    bool header_drawn = false;
    // The header needs row 0, so it is left out when messages or a pending command have taken it.
    if (top == 0 && disp_draw_header()) {
        top = 1;
        header_drawn = true;
        available = rows - 1 - bottom;
    }
    if (available <= 0) {
        disp_flush();
        return;
    }

    // A number being typed keeps the ALPHA view away, as its digits appear in the stack view's
    // entry line. The editor view can refuse by returning false, and then the stack is drawn.
    bool typing = number_entry().mode != 0;
    if (program_mode) {
        draw_program_view(top, bottom);
    } else if (eng_alpha_menu_active() && !typing && !arg_entry().active && mode == 0) {
        draw_alpha_view(available, bottom);
    } else if (!disp_modes_own().stk_in_editor && (mat_index().index_target_mode == 2 || mat_index().index_target_mode == 3) &&
               rows >= 4 && disp_draw_editor_view(top, bottom, header_drawn)) {
        // drawn by the editor
    } else {
        draw_stack_view(top, available, bottom);
    }
    disp_flush();
}

}  // namespace

void disp_redisplay(int mode) {
    if (!disp_is_ready()) return;
    // Counted here and not in compose, whose many returns would each have to lower it again.
    redisplay_depth++;
    compose(mode);
    redisplay_depth--;
}
