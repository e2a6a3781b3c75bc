// ALPHA-mode keys: an ALPHA menu is in front and no number or argument entry
// runs.  Outside program mode the keys type into the ALPHA register; in
// program mode they type a text line that becomes a string step, and
// backspace deletes program lines.  The other keys open menus or run the
// commands that make sense with text.
//
// Map of this file:
//   key numbers and the keypad characters
//   typing
//   program-line deletion
//   EXIT, backspace and ENTER
//   the key table of menus and commands
//   key_alpha_keydown
#include "core/keys.h"
#include "core/key_state_own.h"
#include "vornak_keys.h"
#include "core/command_numbers.h"

#include "core/command_table.h"
#include "core/entry.h"
#include "core/display_calls.h"
#include "core/key_menus.h"
#include "core/program.h"
#include "core/run_loop.h"
#include "display/disp_bitmap.h"
#include "display/disp_error.h"
#include "display/disp_toggles.h"
#include "display/menus.h"
#include "display/print_trace.h"
#include "display/redisplay.h"
#include "memory/alpha.h"
#include "memory/flags.h"
#include "vornak_engine.h"

namespace {

// ---- key numbers and the keypad characters ----------------------------------------------------
constexpr int FLAG_ALPHA_DATA = 23;
constexpr int SHOW_MS = 2000;

bool program_mode() { return flag_is_set(FLAG_PROGRAM_MODE); }

// The character a keypad key types, -1 when it types none.
int keypad_char(bool shift, int key) {
    if (shift) return key == KEY_RCL ? '%' : key == KEY_ROLL_DOWN ? CHAR_PI : -1;
    switch (key) {
    case KEY_EXPONENT: return CHAR_EXPONENT;
    case KEY_7: case KEY_8: case KEY_9: return '7' + key - KEY_7;
    case KEY_DIV: return CHAR_DIVIDE;
    case KEY_4: case KEY_5: case KEY_6: return '4' + key - KEY_4;
    case KEY_MUL: return CHAR_MULTIPLY;
    case KEY_1: case KEY_2: case KEY_3: return '1' + key - KEY_1;
    case KEY_SUB: return '-';
    case KEY_0: return '0';
    case KEY_RADIX: return '.';
    case KEY_ADD: return '+';
    default: return -1;
    }
}

// ---- typing ----------------------------------------------------------------------------------------
void show_text_line_refusal() {
    const ProgramEntry *e = prog_current();
    const bool here = e != nullptr && dir_current() != nullptr && prog_state().pos.dir == dir_current()->id;
    disp_show_error(here ? E_PROGRAM_LOCKED : E_RESTRICTED_OPERATION);
    disp_redisplay();
}

// Types c.  A character from a menu or the computer keyboard (first_test)
// cannot open a text line when it has bit 7 set, and repeats as that
// character; a keypad character repeats as its key.
void type_char(int c, bool first_test, bool shift, int key) {
    if (!program_mode()) {
        if (!key_flags_own().alpha_entry_active) {
            // A new text replaces the old one.
            alpha_clear();
            flag_set(FLAG_ALPHA_DATA);
            key_flags_own().alpha_entry_active = true;
        }
        alpha_append_char(static_cast<char>(c));
        if (alpha_register().length == ALPHA_SIZE) disp_beep_error();
    } else {
        if (!key_flags_own().alpha_entry_active && !key_prgm_text_begin()) return show_text_line_refusal();
        if (first_test && prgm_text_line_own().length == 0 && (c & 0x80)) disp_beep_error();
        else if (prgm_text_line_own().length < PRGM_TEXT_CAPACITY) prgm_text_line_own().text[prgm_text_line_own().length++] = static_cast<char>(c);
    }
    if (entry_prefs().auto_repeat_enabled) {
        if (first_test) key_arm_repeat(REPEAT_TYPE, false, KEY_CHAR_BASE + (c & 0xFF));
        else key_arm_repeat(REPEAT_TYPE, shift, key);
    }
    disp_redisplay();
}

// A menu key of the ALPHA menu on level 1: a submenu opens, a character is
// typed and level 1 returns to the row the submenu came from.
void menu_key(bool shift, int key) {
    const MenuDef *m = menu_def(menu_state().levels[MENU_LEVEL_ALPHA]);
    if (m == nullptr) return disp_beep_error();
    const MenuItem &item = m->items[key_menu_index(key)];
    if (item.id >= 2 && item.title_length > 0 && !menu_item_is_command(item)) {
        menu_set(MENU_LEVEL_ALPHA, item.id);
        disp_redisplay();
        return;
    }
    if (item.id != MENU_ITEM_CHAR || item.title_length == 0) return disp_beep_error();
    int c = static_cast<unsigned char>(item.title[0]);
    if (shift && c >= 'A' && c <= 'Z') c += 'a' - 'A';
    const int parent = m->parent;
    type_char(c, true, shift, key);
    if (parent >= 0) {
        menu_set(MENU_LEVEL_ALPHA, parent);
        disp_redisplay();
    }
}

// A typing entry ends: the text line is stored, or ALPHA is printed when
// tracing.
void end_entry() {
    if (!key_flags_own().alpha_entry_active) return;
    if (program_mode()) key_prgm_text_end();
    else if (print_tracing()) print_alpha();
    key_flags_own().alpha_entry_active = false;
}

// ---- program-line deletion ------------------------------------------------------------------------
void delete_program_line() {
    ProgramEntry *e = prog_current();
    Directory *d = dir_by_id(prog_state().pos.dir);
    const int line = prog_offset_to_line(prog_state().pos.offset);
    if (e == nullptr || d == nullptr || line == 0) return;
    const bool on_end = prog_state().pos.offset >= e->code_length - 2;
    const bool has_next = prog_state().pos.program < d->program_count - 1;
    if (on_end && !has_next) {
        // The last END is never deleted: only the position moves up.
        prog_set_offset(prog_line_to_offset(line - 1));
        disp_set_prgm_row(disp_screen().prgm_row - 1);
        return;
    }
    if (dir_current() == nullptr || d != dir_current()) return disp_show_error(E_RESTRICTED_OPERATION);
    if (e->flags & PROG_FLAG_LOCKED) return disp_show_error(E_PROGRAM_LOCKED);
    if (on_end && (d->programs[prog_state().pos.program + 1].flags & PROG_FLAG_LOCKED))
        return disp_show_error(E_NEXT_PROGRAM_LOCKED);
    prog_delete_step(prog_state().pos.offset);
    prog_set_offset(prog_line_to_offset(line - 1));
    disp_set_prgm_row(disp_screen().prgm_row - 1);
}

// ---- EXIT, backspace and ENTER ----------------------------------------------------------------------
void exit_key() {
    const MenuDef *m = menu_def(menu_state().levels[MENU_LEVEL_ALPHA]);
    menu_set(MENU_LEVEL_ALPHA, m != nullptr ? m->parent : -1);
    if (menu_state().levels[MENU_LEVEL_ALPHA] >= 0) return disp_redisplay();
    end_entry();
    print_trace_name("EXIT", 4);
    key_pending_own().command = PENDING_CANCELLED;
}

void backspace_key(bool shift) {
    if (program_mode()) {
        if (key_flags_own().alpha_entry_active) {
            if (prgm_text_line_own().length > 0) {
                prgm_text_line_own().length--;
                if (entry_prefs().auto_repeat_enabled) key_arm_repeat(REPEAT_TYPE, shift, KEY_BACKSPACE);
            } else {
                key_prgm_text_end();
            }
        } else {
            delete_program_line();
            const int id = menu_state().levels[MENU_LEVEL_ALPHA];
            if (id > MENUID_ALPHA2 && id <= MENUID_ALPHA_LAST) menu_set(MENU_LEVEL_ALPHA, menu_def(id)->parent);
        }
        disp_redisplay();
    } else if (key_flags_own().alpha_entry_active && alpha_register().length > 0) {
        alpha_delete_last();
        if (entry_prefs().auto_repeat_enabled) key_arm_repeat(REPEAT_TYPE, shift, KEY_BACKSPACE);
        disp_redisplay();
    } else {
        key_pending_own().command = CMD_CLA;
    }
}

void enter_key(bool shift) {
    if (program_mode()) {
        if (key_flags_own().alpha_entry_active) {
            key_prgm_text_end();
            menu_set(MENU_LEVEL_ALPHA, -1);
        } else if (shift) {
            menu_set(MENU_LEVEL_ALPHA, -1);
            print_trace_name("ALPHA", 5);
        } else if (key_prgm_text_begin()) {
            // A line that starts with the append mark appends to ALPHA when run.
            prgm_text_line_own().text[0] = 127;
            prgm_text_line_own().length = 1;
        } else {
            return show_text_line_refusal();
        }
    } else if (shift || key_flags_own().alpha_entry_active) {
        if (key_flags_own().alpha_entry_active && print_tracing()) print_alpha();
        key_flags_own().alpha_entry_active = false;
        menu_set(MENU_LEVEL_ALPHA, -1);
    } else {
        // The next characters append to the text already there.
        key_flags_own().alpha_entry_active = true;
    }
    disp_redisplay();
}

// ---- the key table of menus and commands ---------------------------------------------------------------
enum AlphaAction : uint8_t { AA_MAIN, AA_APP, AA_COMMAND, AA_SOLVE, AA_INTEG, AA_CUSTOM, AA_TOP, AA_SHOW };

struct AlphaKey {
    int8_t key;
    bool shift;
    AlphaAction action;
    int16_t id;         // the menu, or the command
    const char *name;   // the main menu's trace name
};

const AlphaKey alpha_keys[] = {
    {15, true, AA_MAIN, MENUID_MODES1, "MODES"},     {16, true, AA_MAIN, MENUID_DISP1, "DISP"},
    {17, true, AA_MAIN, MENUID_CLEAR1, "CLEAR"},     {19, true, AA_SOLVE, 0, nullptr},
    {20, true, AA_INTEG, 0, nullptr},                {21, true, AA_APP, MENUID_MATRIX1, "MATRIX"},
    {22, true, AA_APP, MENUID_STAT1, "STAT"},        {23, true, AA_COMMAND, CMD_SST, nullptr},
    {24, true, AA_APP, MENUID_BASE, "BASE"},         {25, true, AA_MAIN, MENUID_CONVERT1, "CONVERT"},
    {26, true, AA_MAIN, MENUID_FLAGS, "FLAGS"},      {27, true, AA_MAIN, MENUID_PROB, "PROB"},
    {30, true, AA_CUSTOM, CMD_CUSTOM, nullptr},      {31, true, AA_MAIN, MENUID_PGM_FCN1, "PGM.FCN"},
    {32, true, AA_MAIN, MENUID_PRINT1, "PRINT"},     {34, true, AA_TOP, MENUID_TOP_FCN, "TOP.FCN"},
    {35, true, AA_SHOW, 0, nullptr},                 {37, true, AA_MAIN, MENUID_CATALOG, "CATALOG"},
    {7, false, AA_COMMAND, CMD_ASTO, nullptr},       {8, false, AA_COMMAND, CMD_ARCL, nullptr},
    {36, false, AA_COMMAND, CMD_RUN, nullptr},
};

int name_length(const char *name) {
    int n = 0;
    while (name[n] != 0) n++;
    return n;
}

void leave_for_menu() {
    end_entry();
    menu_set(MENU_LEVEL_ALPHA, -1);
}

void table_key(const AlphaKey &k) {
    switch (k.action) {
    case AA_SHOW:
        // Shown over the entry, which goes on.
        alpha_show_value();
        key_pending_own().command = PENDING_MSG_HELD;
        host_request_timeout3(SHOW_MS);
        return;
    case AA_CUSTOM:
        if (!program_mode()) end_entry();
        menu_set(MENU_LEVEL_MAIN, -1);
        if (program_mode()) key_pending_own().command = CMD_CUSTOM;
        else key_invoke_command(CMD_CUSTOM);
        return;
    case AA_COMMAND:
        end_entry();
        key_invoke_command(k.id);
        return;
    case AA_SOLVE:
    case AA_INTEG:
        leave_for_menu();
        key_select_solve_program(k.action == AA_SOLVE);
        return;
    case AA_TOP:
        if (disp_modes().skin_flags & 4) {
            end_entry();
            key_invoke_command(CMD_TVM);
            return;
        }
        [[fallthrough]];
    case AA_MAIN:
        leave_for_menu();
        menu_show_main(k.id, k.name, name_length(k.name));
        break;
    case AA_APP:
        leave_for_menu();
        if (menu_set_app_menu(k.id, false) == E_NONE && menu_state().levels[MENU_LEVEL_APP] == k.id) {
            print_trace_name(k.name, name_length(k.name));
            if (k.id == MENUID_BASE) {
                menu_set_exit_kind(MENU_EXIT_BASE);
                key_flags_own().base_keys_active = true;
            }
        }
        break;
    }
    disp_redisplay();
}

}  // namespace

// ---- key_alpha_keydown -------------------------------------------------------------------------
void key_alpha_keydown(bool shift, int key) {
    if (key >= KEY_CHAR_BASE && key < KEY_COMMAND_BASE) return type_char(key - KEY_CHAR_BASE, true, false, key);
    if (key >= KEY_COMMAND_BASE) {
        const int command = key - KEY_COMMAND_BASE;
        if (command >= CMD_COUNT) return disp_beep_error();
        end_entry();
        key_invoke_command(command);
        return;
    }
    if (key_is_menu(key)) return menu_key(shift, key);
    const int c = keypad_char(shift, key);
    if (c >= 0) return type_char(c, false, shift, key);
    if (!shift && (key == KEY_UP || key == KEY_DOWN)) {
        const MenuDef *m = menu_def(menu_state().levels[MENU_LEVEL_ALPHA]);
        const int row = m == nullptr ? -1 : key == KEY_UP ? m->prev : m->next;
        if (row >= 0) menu_set(MENU_LEVEL_ALPHA, row);
        return disp_redisplay();
    }
    if (key == KEY_EXIT) return exit_key();
    if (!shift && key == KEY_BACKSPACE) return backspace_key(shift);
    if (key == KEY_ENTER) return enter_key(shift);
    for (const AlphaKey &k : alpha_keys)
        if (k.key == key && k.shift == shift) return table_key(k);
    disp_beep_error();
}
