// Argument entry: the keys of an open prompt become the CommandArg of the
// pending command.  The situations are tested in a fixed order; the first
// that applies takes the key.
//
// Map of this file:
//   state and small helpers
//   completion
//   stack registers, LBL's first character, ASSIGN's and KEYG's keys
//   the catalogue and the variable menus
//   name mode
//   numeric mode
//   key_arg_entry_keydown
//   exec_finish_pending
#include "core/keys.h"
#include "core/key_state_own.h"
#include "vornak_keys.h"
#include "display/disp_show.h"
#include "core/key_commands.h"
#include "core/key_menus.h"

#include <cstring>

#include "commands/program_control.h"
#include "core/command_table.h"
#include "core/entry.h"
#include "core/program.h"
#include "core/program_edit.h"
#include "core/run_loop.h"
#include "display/catalog.h"
#include "display/disp_bitmap.h"
#include "display/disp_error.h"
#include "display/disp_toggles.h"
#include "display/menu_levels.h"
#include "display/redisplay.h"
#include "matrix/mat_editor.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "memory/variables.h"
#include "vornak_engine.h"

// ---- state and small helpers ------------------------------------------------------------------
namespace keys_detail {
// One prompt's whole state sits here, and the handlers below change it key by key. length counts
// digits in numeric mode and characters in name mode, so a switch between the two has to happen
// while nothing is typed, or convert what is there as the LBL case in key_arg_entry_keydown does.
ArgEntryState arg_entry;
}

// Adds ready-made text to a name being typed. Text that does not fit is cut: with room for 3
// characters, a call with 5 stores the first 3 and still returns true. False means nothing was
// stored, because the prompt is not in name mode, the buffer is full or length is not positive.
bool keys_arg_entry_append(const char *chars, int length) {
    ArgEntryState &a = arg_entry_own();
    if (!a.name_mode) return false;
    const int room = (a.type == ARG_LONG_TEXT ? ARG_ENTRY_LONG_TEXT_MAX : ARG_ENTRY_NAME_MAX) - a.length;
    if (room <= 0) return false;
    const int n = length > room ? room : length;
    if (n <= 0) return false;
    std::memcpy(a.text + a.length, chars, static_cast<size_t>(n));
    a.length += n;
    return true;
}

// Callers test the result for >= 0 to tell digit keys from the rest, so -1 must stay outside the
// digit range.
int key_keypad_digit(int key) {
    switch (key) {
    case KEY_0: return 0;
    case KEY_1: return 1;
    case KEY_2: return 2;
    case KEY_3: return 3;
    case KEY_4: return 4;
    case KEY_5: return 5;
    case KEY_6: return 6;
    case KEY_7: return 7;
    case KEY_8: return 8;
    case KEY_9: return 9;
    default: return -1;
    }
}

// Shown through VIEW without printing; the message is forgotten at once so
// that the next redraw, when the 2 s are over, brings the stack back.
void key_view_variable_timed(const char *name, int length) {
    CommandArg arg{};
    arg.kind = AK_NAME;
    // The cut has to come before the copy loop, which would otherwise write past the argument's
    // text.
    if (length > AK_NAME_CAPACITY) length = AK_NAME_CAPACITY;
    arg.length = static_cast<uint16_t>(length);
    for (int k = 0; k < length; k++) arg.payload.text[k] = name[k];
    ErrorCode e = view_show_value(&arg, false);
    if (e != E_NONE) {
        // On failure the error stays as the message, no timeout is started and no command is left
        // pending.
        disp_show_error(e);
        disp_flush();
        key_pending_own().command = PENDING_NONE;
        return;
    }
    disp_clear_messages();
    key_pending_own().command = PENDING_MSG_HELD;
    host_request_timeout3(2000);
}

namespace {

bool program_mode() { return flag_is_set(FLAG_PROGRAM_MODE); }
// The menu at the prompt's own level. A negative value means the prompt shows no menu, which
// several handlers treat as a case of its own.
int front() { return menu_state().levels[MENU_LEVEL_ARG]; }
bool alpha_menu(int id) { return id >= MENUID_ALPHA1 && id <= MENUID_ALPHA_LAST; }
// Leaves out the two top pages ALPHA1 and ALPHA2, so it is true just for the letter menus below
// them. This relies on the ids being numbered in that order.
bool alpha_submenu(int id) { return id > MENUID_ALPHA2 && id <= MENUID_ALPHA_LAST; }
bool menu_key(int key) { return key_is_menu(key); }
// Covers two blocks of commands, nine for GTO and nine for XEQ, with the GTO block first. key_pick
// computes commands inside these blocks and restart_key_prompt tells them apart by comparing with
// CMD_KEY1_XEQ, so their order in the numbering matters.
bool is_key_label_command(int c) { return c >= CMD_KEY1_GTO && c < CMD_KEY1_XEQ + 9; }

void redraw() { disp_redisplay(); }

// The character a keypad key types while a name is entered, -1 for none.
int key_name_char(bool shift, int key) {
    // With shift just two keys type something; a shifted digit gives -1 and so does not enter the
    // name.
    if (shift) return key == KEY_RCL ? '%' : key == KEY_ROLL_DOWN ? CHAR_PI : -1;
    int d = key_keypad_digit(key);
    if (d >= 0) return '0' + d;
    switch (key) {
    case KEY_EXPONENT: return CHAR_EXPONENT;
    case KEY_DIV: return CHAR_DIVIDE;
    case KEY_MUL: return CHAR_MULTIPLY;
    case KEY_SUB: return '-';
    case KEY_ADD: return '+';
    case KEY_RADIX: return '.';
    default: return -1;
    }
}

int text_limit() { return arg_entry_own().type == ARG_LONG_TEXT ? ARG_ENTRY_LONG_TEXT_MAX : ARG_ENTRY_NAME_MAX; }

// Turns the open prompt into its indirect form: two digits, or a variable picked from the
// catalogue. number and length are not reset, so call it while nothing is typed. Clearing
// name_mode sends the next digit to numeric_key.
void choose_ind() {
    arg_entry_own().ind = true;
    arg_entry_own().name_mode = false;
    arg_entry_own().max_digits = 2;
    catalog_set_arg_indirect(true);
    catalog_open(CATSECT_REAL_ARG);
}

// ---- completion ------------------------------------------------------------------------------
void cancel(int code) {
    // code is CMD_NULL when backspace leaves the prompt and PENDING_CANCELLED when EXIT does. Both
    // still go through exec_finish_pending, which closes the prompt and, in program mode, puts the
    // program position back.
    key_pending_own().command = code;
    exec_finish_pending(false);
}

void complete_number(bool show) {
    key_pending_own().command = arg_entry_own().command;
    key_pending_own().arg = CommandArg{};
    key_pending_own().arg.kind = arg_entry_own().ind ? AK_IND_NUMBER : AK_NUMBER;
    key_pending_own().arg.payload.num = arg_entry_own().number;
    // For a number, length carries the width of the prompt and not the count of keys typed: 5 and
    // ENTER at a two-digit prompt gives num 5 with length 2.
    key_pending_own().arg.length = static_cast<uint16_t>(arg_entry_own().max_digits);
    exec_finish_pending(show);
}

// The letter is stored the same way for direct and indirect use; just the kind tells the command
// whether the register is the operand or holds its address.
void complete_stack(char letter) {
    key_pending_own().command = arg_entry_own().command;
    key_pending_own().arg = CommandArg{};
    key_pending_own().arg.kind = arg_entry_own().ind ? AK_IND_STACK : AK_STACK;
    key_pending_own().arg.payload.letter = letter;
    exec_finish_pending(true);
}

// Fills the pending command but does not finish it, so that the caller can still adjust the kind,
// as catalog_pick does for units, or take another way out, as complete_name does for XEQ. Names
// beyond the argument's capacity are cut.
void set_name_arg(const char *text, int length) {
    key_pending_own().command = arg_entry_own().command;
    key_pending_own().arg = CommandArg{};
    key_pending_own().arg.kind = arg_entry_own().ind ? AK_IND_NAME : AK_NAME;
    if (length > AK_NAME_CAPACITY) length = AK_NAME_CAPACITY;
    std::memcpy(key_pending_own().arg.payload.text, text, static_cast<size_t>(length));
    key_pending_own().arg.length = static_cast<uint16_t>(length);
}

// The letters that make a one-character name a local label: A to J and a to e. K or f stays an
// ordinary name.
bool is_local_label_char(char c) { return (c >= 'A' && c <= 'J') || (c >= 'a' && c <= 'e'); }

// ENTER with a name typed (and a name picked from the catalogue).
void complete_name(const char *text, int length, bool clear_row) {
    int c = arg_entry_own().command;
    // A single letter becomes a local label just for the commands that take labels. GTO with A
    // yields AK_LOCAL_LABEL, while GTO with AB, or GTO IND with A, goes on below as a name.
    if (!arg_entry_own().ind && length == 1 && is_local_label_char(text[0]) &&
        (c == CMD_GTO || c == CMD_XEQ || c == CMD_LBL || is_key_label_command(c))) {
        key_pending_own().command = c;
        key_pending_own().arg = CommandArg{};
        key_pending_own().arg.kind = AK_LOCAL_LABEL;
        key_pending_own().arg.payload.letter = text[0];
        // Program mode is switched off for one redraw and the result is held for 125 ms. The flag
        // must be set again before exec_finish_pending, which tests it to decide whether the
        // command becomes a program step.
        if (program_mode()) {
            flag_clear(FLAG_PROGRAM_MODE);
            disp_redisplay(1);
            flag_set(FLAG_PROGRAM_MODE);
            host_sleep_ms(125);
        }
        // Callers that finish typed text ask for the row to go back to 0; picks from the catalogue
        // pass false, so the row the user had reached is kept.
        if (clear_row) menu_set_row(0);
        exec_finish_pending(false);
        return;
    }
    if (arg_entry_own().type == ARG_LONG_TEXT) {
        // The text stays in arg_entry().text: exec_finish_pending copies it
        // into the program, and key up runs the command before any edit.
        key_pending_own().command = c;
        key_pending_own().arg = CommandArg{};
        key_pending_own().arg.kind = AK_LONG_TEXT;
        key_pending_own().arg.payload.long_text = arg_entry_own().text;
        key_pending_own().arg.length = static_cast<uint16_t>(length);
        exec_finish_pending(true);
        return;
    }
    set_name_arg(text, length);
    // A direct XEQ of a name is handed to key_xeq_by_name with the pending argument already
    // filled. XEQ IND takes the ordinary way, since its name is that of a variable and not of the
    // thing to execute.
    if (c == CMD_XEQ && !arg_entry_own().ind) key_xeq_by_name();
    else exec_finish_pending(true);
}

// *restart*: the prompt's first menu comes back.
void restart() {
    // A direct real-variable prompt stays in name mode, so its next key still goes to
    // type_name_char. The other prompts fall back to numeric mode, where digits count as a number
    // again.
    if (!(arg_entry_own().type == ARG_REAL_VAR && !arg_entry_own().ind)) arg_entry_own().name_mode = false;
    int c = arg_entry_own().command;
    int app = menu_state().levels[MENU_LEVEL_APP];
    // While an application's variable menu is up at the application level, the prompt offers that
    // menu's variables instead of a catalogue section. The TVM screens all lead to the one
    // parameter menu.
    auto app_or = [&](int section) {
        if (app == MENUID_VARMENU || app == MENUID_INTEG_PARAMS) menu_set(MENU_LEVEL_ARG, app);
        else if (app >= MENUID_TVM_APP1 && app <= MENUID_TVM_TABLE) menu_set(MENU_LEVEL_ARG, MENUID_TVM_PARAMS);
        else catalog_open(section);
    };
    // IND is tested first because it replaces what the command's own type would offer: STO IND
    // needs the section for pointers, not the one for STO's targets.
    if (arg_entry_own().ind) catalog_open(CATSECT_REAL_ARG);
    else if (arg_entry_own().type == ARG_REG_OR_VAR) app_or(CATSECT_VARS);
    else if (arg_entry_own().type == ARG_LOOP_VAR) app_or(CATSECT_REAL_ARG);
    else if (arg_entry_own().type == ARG_LABEL) catalog_open(CATSECT_PGM_ARG);
    else if (c == CMD_GTO_DOT) menu_set(MENU_LEVEL_ARG, MENUID_IND);
    else if (c == CMD_LBL) menu_set(MENU_LEVEL_ARG, MENUID_ALPHA1);
    else menu_set(MENU_LEVEL_ARG, -1);
    redraw();
}

// Undoes key_pick: from the command of a chosen key it finds which of the two prompts led there.
// CMD_KEY1_GTO + 2 lies below CMD_KEY1_XEQ, so it goes back to CMD_KEYG.
void restart_key_prompt() {
    key_start_arg_entry(arg_entry_own().command < CMD_KEY1_XEQ ? CMD_KEYG : CMD_KEYX);
}

// Sets up the GTO . prompt with four digits, both when . follows GTO and when backspace empties a
// name typed there. number and length are left alone, so they must already be zero.
void to_gto_dot() {
    arg_entry_own().command = CMD_GTO_DOT;
    arg_entry_own().type = ARG_SPECIAL;
    arg_entry_own().max_digits = 4;
    arg_entry_own().name_mode = false;
    menu_set(MENU_LEVEL_ARG, MENUID_IND);
}

// ---- stack registers, LBL's first character, ASSIGN's and KEYG's keys ----------------------
void stack_menu_key(bool shift, int key) {
    int id = front();
    if (!shift && key == KEY_BACKSPACE) return cancel(CMD_NULL);
    // EXIT is accepted with or without shift, while backspace has to be unshifted; a shifted
    // backspace ends in the beep below.
    if (key == KEY_EXIT) return cancel(PENDING_CANCELLED);
    if (!shift && key == KEY_MENU1 && id == MENUID_IND_ST) {
        choose_ind();
        return redraw();
    }
    // The IND_ST menu has IND on its first key, which moves the letters one key to the right. The
    // first key of ST and the second key of IND_ST both give index 0, the letter L. The sixth key
    // of ST gives 5 and is refused.
    int index = id == MENUID_ST ? key_menu_index(key) : key_menu_index(key) - 1;
    if (!shift && menu_key(key) && index >= 0 && index < 5) return complete_stack("LXYZT"[index]);
    disp_beep_error();
}

void assign_key(bool shift, int key) {
    int row = front();
    // The prompt may begin with some other menu, or none, in front; keys then count as being on
    // the first custom row.
    if (row < MENUID_CUSTOM1 || row > MENUID_CUSTOM3) row = MENUID_CUSTOM1;
    if (menu_key(key)) {
        // key_pending().arg still holds the name chosen for ASSIGN.
        key_pending_own().command = CMD_ASSIGN_FIRST + 6 * (row - MENUID_CUSTOM1) + key_menu_index(key);
        exec_finish_pending(true);
    } else if (!shift && key == KEY_BACKSPACE) {
        cancel(CMD_NULL);
    } else if (key == KEY_EXIT) {
        cancel(PENDING_CANCELLED);
    } else if (!shift && (key == KEY_UP || key == KEY_DOWN)) {
        // UP and DOWN wrap around, so UP on the first custom row shows the third.
        if (key == KEY_UP) row = row == MENUID_CUSTOM1 ? MENUID_CUSTOM3 : row - 1;
        else row = row == MENUID_CUSTOM3 ? MENUID_CUSTOM1 : row + 1;
        menu_set(MENU_LEVEL_ARG, row);
        redraw();
    } else {
        disp_beep_error();
    }
}

void key_pick(bool shift, int key) {
    if (shift) return disp_beep_error();
    // EXIT stands for key 9 here, so it does not cancel; backspace does. Digit 0 matches nothing
    // and beeps, because n stays -1.
    int n = -1, d = key_keypad_digit(key);
    // The key code itself serves as the key number, which relies on the menu keys being numbered
    // from 1.
    if (menu_key(key)) n = key;
    else if (d >= 1) n = d;
    else if (key == KEY_UP) n = 7;
    else if (key == KEY_DOWN) n = 8;
    else if (key == KEY_EXIT) n = 9;
    if (n > 0) {
        // n runs from 1 to 9, hence the - 1: key 3 under CMD_KEYG opens the prompt for
        // CMD_KEY1_GTO + 2, which then asks for the label.
        int first = arg_entry_own().command == CMD_KEYG ? CMD_KEY1_GTO : CMD_KEY1_XEQ;
        key_start_arg_entry(first + n - 1);
    } else if (key == KEY_BACKSPACE) {
        cancel(CMD_NULL);
    } else {
        disp_beep_error();
    }
}

// ---- the catalogue and the variable menus ------------------------------------------------------
bool skin_bit(int bit) { return (disp_modes().skin_flags >> bit) & 1; }

// An empty category beeps and leaves the present section in place, so the user does not land on a
// page with nothing to pick.
void open_if_any(int section) {
    if (var_any_in_category(section)) {
        catalog_set_section(section);
        redraw();
    } else {
        disp_beep_error();
    }
}

void open_dirs() {
    // The null test must precede the count, as there may be no current directory. ASSIGN is
    // refused whether or not subdirectories exist.
    if (arg_entry_own().command == CMD_ASSIGN || dir_current() == nullptr || dir_current()->subdir_count == 0)
        return disp_beep_error();
    catalog_set_section(CATSECT_SUBDIRS);
    redraw();
}

// Uses the same 2 s hold as key_view_variable_timed. arg_entry is not touched here, so the
// prompt's command and typed input are kept meanwhile.
void open_mem() {
    disp_show_memory();
    key_pending_own().command = PENDING_MSG_HELD;
    host_request_timeout3(2000);
}

void open_units() {
    // Unit names can be picked just for ASSIGN; other commands get the beep.
    if (arg_entry_own().command != CMD_ASSIGN) return disp_beep_error();
    catalog_set_section(CATSECT_UNITS_1);
    redraw();
}

// A menu key on a row that only leads to other sections; false when the
// section is not one of those.
bool catalog_row_key(int section, int k) {
    // k is known to be a menu key, so default in these switches means the sixth key. A beep also
    // returns true: the key was dealt with and must not go on to catalog_pick.
    if (section == CATSECT_TOP) {
        switch (k) {
        case KEY_MENU1:
            // skin bit 0 decides which page carries the functions and which the directories: set,
            // the functions are on this key and the directories on the fifth key of the second
            // page; clear, they trade places. Bit 1 does the same for memory and units on the
            // sixth keys. The tests on both pages must stay opposite, or one entry appears twice
            // and the other cannot be reached.
            if (skin_bit(0)) { catalog_set_section(CATSECT_FCN); redraw(); }
            else open_dirs();
            break;
        case KEY_MENU2: catalog_set_section(CATSECT_PGM); redraw(); break;
        case KEY_MENU3: open_if_any(CATSECT_REAL); break;
        case KEY_MENU4: open_if_any(CATSECT_CPX); break;
        case KEY_MENU5: open_if_any(CATSECT_MAT); break;
        default: if (skin_bit(1)) open_mem(); else open_units(); break;
        }
        return true;
    }
    if (section == CATSECT_TOP_2) {
        switch (k) {
        case KEY_MENU1: open_if_any(CATSECT_LIST); break;
        case KEY_MENU2: open_if_any(CATSECT_EQN); break;
        case KEY_MENU3: disp_beep_error(); break;
        case KEY_MENU4: open_if_any(CATSECT_OTHER); break;
        case KEY_MENU5:
            if (!skin_bit(0)) { catalog_set_section(CATSECT_FCN); redraw(); }
            else open_dirs();
            break;
        default: if (!skin_bit(1)) open_mem(); else open_units(); break;
        }
        return true;
    }
    // Pairs a row with the first section it leads to; the key's index is added, so the sections
    // behind a row must be numbered in key order. The third key on CATSECT_EXT_1 opens
    // CATSECT_EXT_TIME + 2.
    static const int leads[][2] = {{CATSECT_EXT_1, CATSECT_EXT_TIME},
                                   {CATSECT_EXT_2, CATSECT_EXT_EQN},
                                   {CATSECT_UNITS_1, CATSECT_UNITS_1_FIRST},
                                   {CATSECT_UNITS_2, CATSECT_UNITS_2_FIRST},
                                   {CATSECT_UNITS_3, CATSECT_UNITS_3_FIRST}};
    for (const auto &l : leads) {
        if (l[0] != section) continue;
        // The third units row has four sections; the fifth and sixth keys would run past them into
        // other section numbers.
        if (section == CATSECT_UNITS_3 && k >= KEY_MENU5) disp_beep_error();
        else { catalog_set_section(l[1] + key_menu_index(k)); redraw(); }
        return true;
    }
    return false;
}

void catalog_pick(int section, int k) {
    if (section >= CATSECT_UNIT_FIRST && section <= CATSECT_UNIT_LAST) {
        char labels[6][8];
        int lengths[6], row, rows;
        catalog_get_unit_row(section, labels, lengths, &row, &rows);
        const int i = key_menu_index(k);
        // A length of 0 marks a blank key, and 7 is the longest label this accepts from the 8-byte
        // cells.
        if (lengths[i] < 1 || lengths[i] > 7) return disp_beep_error();
        set_name_arg(labels[i], lengths[i]);
        // set_name_arg would choose AK_IND_NAME if the prompt were indirect; a unit is a plain
        // name, so the kind is set again.
        key_pending_own().arg.kind = AK_NAME;
        exec_finish_pending(true);
        return;
    }
    int dir = 0, item = -1;
    if (!catalog_get_key_item(key_menu_index(k), &dir, &item)) return disp_beep_error();
    // Negative items are not entries but doors to the two comparison sections: -2 opens the one
    // for 0, other negative values the one for X. They must be caught before item is used as an
    // index.
    if (item < 0) {
        catalog_set_section(item == -2 ? CATSECT_EXT_0_CMP : CATSECT_EXT_X_CMP);
        return redraw();
    }
    int c = arg_entry_own().command;
    if (section == CATSECT_PGM || section == CATSECT_PGM_ARG) {
        const LabelEntry *label = prog_label_at(dir_by_id(dir), item);
        if (label == nullptr) return disp_beep_error();
        // A label of length 0 has no name to pass on, so it can be picked just by commands that
        // accept a position. GTO, XEQ and CLP may use it outside program mode, but not while a
        // program is being entered.
        bool end_allowed = c == CMD_GTO_DOT || c == CMD_PRP ||
                           (!program_mode() && (c == CMD_GTO || c == CMD_XEQ || c == CMD_CLP));
        if (label->length == 0 && !end_allowed) return disp_beep_error();
        // These commands receive the directory and index of the chosen label instead of its name,
        // so the pick stays exact even if another label has the same name.
        if (c == CMD_GTO || c == CMD_GTO_DOT || c == CMD_XEQ || c == CMD_CLP || c == CMD_PRP) {
            keys_set_pending_label(c, dir, item, false);
            exec_finish_pending(true);
            return;
        }
        // The name cannot be empty here: the commands allowed to take a nameless label have all
        // left through the branch above.
        set_name_arg(label->name, label->length);
        exec_finish_pending(true);
        return;
    }
    // In the function sections item is an index into command_table, and the command's name becomes
    // the argument.
    if (section == CATSECT_FCN || (section >= CATSECT_EXT_TIME && section <= CATSECT_EXT_MISC)) {
        if (!command_is_valid(item)) return disp_beep_error();
        const CommandEntry &e = command_table[item];
        return complete_name(e.name, e.name_length, false);
    }
    // Directory 0 stands for the local variables, which have their own list; other ids are looked
    // up. Either way the index is checked against the present count before the name is read.
    const Directory *d = dir == 0 ? nullptr : dir_by_id(dir);
    const char *name;
    int length;
    if (d == nullptr) {
        if (item >= local_var_count()) return disp_beep_error();
        name = local_var(item).name;
        length = local_var(item).length;
    } else {
        if (item >= d->variable_count) return disp_beep_error();
        name = d->variables[item].name;
        length = d->variables[item].length;
    }
    complete_name(name, length, false);
}

// EXIT climbs one catalogue level; from a top level it cancels.
void catalog_exit(bool backspace) {
    int s = catalog_get_section();
    // A negative target means the section has no level above it. backspace then decides between
    // the two cancel codes; a climb to a higher level is the same for both keys.
    int to = key_catalog_exit_target(s);
    if (to < 0) return cancel(backspace ? CMD_NULL : PENDING_CANCELLED);
    catalog_set_section(to);
    // The comparison sections are entered from a page with several rows; going back selects row 3,
    // counted from 0. The section has to be set first, as the row belongs to it.
    if (s == CATSECT_EXT_0_CMP || s == CATSECT_EXT_X_CMP) menu_set_row(3);
    redraw();
}

// True when the catalogue took the key.
bool catalog_key(bool shift, int key) {
    // Takes menu keys, unshifted UP and DOWN, and EXIT. Digits, ENTER and backspace return false
    // and go on to name or numeric mode, which is why a user can type an argument with the
    // catalogue still up.
    int section = catalog_get_section();
    if (menu_key(key)) {
        if (!catalog_row_key(section, key)) catalog_pick(section, key);
        return true;
    }
    if (!shift && (key == KEY_UP || key == KEY_DOWN)) {
        menu_step_row(key == KEY_UP ? -1 : 1);
        redraw();
        return true;
    }
    // UNITS arrives as a command key, offset by KEY_COMMAND_BASE, and is a shortcut to the units
    // while ASSIGN asks for its name.
    if (arg_entry_own().command == CMD_ASSIGN && key == KEY_COMMAND_BASE + CMD_UNITS) {
        catalog_enter_units();
        redraw();
        return true;
    }
    if (key == KEY_EXIT) {
        catalog_exit(false);
        return true;
    }
    return false;
}

void complete_fixed_name(const char *name) {
    set_name_arg(name, static_cast<int>(std::strlen(name)));
    exec_finish_pending(false);
}

void variable_menu_key(bool shift, int key) {
    int id = front();
    if (key == KEY_EXIT) return cancel(PENDING_CANCELLED);
    if (id == MENUID_VARMENU) {
        if (menu_key(key)) {
            // A length of 0 marks a key with no variable on it.
            int n = varmenu_state().key_lengths[key_menu_index(key)];
            if (n <= 0) return disp_beep_error();
            set_name_arg(varmenu_state().key_labels[key_menu_index(key)], n);
            exec_finish_pending(false);
        } else if (!shift && (key == KEY_UP || key == KEY_DOWN)) {
            // With a single row the arrows do nothing and do not beep.
            if (varmenu_state().rows > 1) {
                menu_step_row(key == KEY_UP ? -1 : 1);
                redraw();
            }
        } else {
            disp_beep_error();
        }
        return;
    }
    // The order of both lists must follow the keys of their menus, as the key's index selects the
    // name.
    static const char *const integ[] = {"LLIM", "ULIM", "ACC"};
    static const char *const tvm[] = {"N", "I%YR", "PV", "PMT", "FV", "P/YR"};
    if (!menu_key(key)) return disp_beep_error();
    if (id == MENUID_INTEG_PARAMS) {
        // integ has three entries, so the fourth to sixth keys must be turned away before the
        // lookup.
        if (key > KEY_MENU3) return disp_beep_error();
        return complete_fixed_name(integ[key_menu_index(key)]);
    }
    complete_fixed_name(tvm[key_menu_index(key)]);
}

// ---- name mode --------------------------------------------------------------------------------
// Keys that change the prompt instead of typing; true when one did.
bool prompt_changing_key(bool shift, int key) {
    int t = arg_entry_own().type, c = arg_entry_own().command;
    // The radix key changes the prompt just while nothing is typed and IND is not chosen. After
    // the first character it types a dot, so A.B can be entered as a name.
    if (!shift && key == KEY_RADIX && arg_entry_own().length == 0 && !arg_entry_own().ind) {
        bool alpha_front = alpha_menu(front());
        bool excluded = c == CMD_ASSIGN || c == CMD_CLP || c == CMD_PRP || c == CMD_MVAR ||
                        c == CMD_GSTO || c == CMD_GRCL;
        // With an ALPHA menu up the user is spelling a name, so the key types a dot for these
        // types. The excluded commands get the dot as well.
        if (!alpha_front && !excluded &&
            (t == ARG_VAR_NAME || t == ARG_PROGRAM || t == ARG_REAL_VAR || t == ARG_MATRIX_VAR ||
             t == ARG_DIRECTORY)) {
            choose_ind();
            redraw();
            return true;
        }
        // Items of matrices and lists go to a menu that offers IND and the stack registers
        // together, so IND is not yet chosen here.
        if (!alpha_front && (t == ARG_MATRIX_ITEM || t == ARG_LIST_ITEM)) {
            menu_set(MENU_LEVEL_ARG, MENUID_IND_ST);
            redraw();
            return true;
        }
        // Equations accept the key even on the first ALPHA page. Name mode is switched off, since
        // the stack menu now in front takes the keys.
        if (t == ARG_EQUATION && (!alpha_front || front() == MENUID_ALPHA1)) {
            arg_entry_own().name_mode = false;
            menu_set(MENU_LEVEL_ARG, MENUID_IND_ST);
            redraw();
            return true;
        }
    }
    if (shift && key == KEY_ADD) {
        if (front() == MENUID_CATALOG) disp_beep_error();
        else {
            catalog_open(CATSECT_TOP);
            redraw();
        }
        return true;
    }
    return false;
}

// The character a key types, -1 when it types none, -2 when a menu key
// opened a submenu instead.
int name_char_of(bool shift, int key) {
    // These keys carry their character in the code, as the repeat armed by type_name_char does, so
    // no menu is consulted for them.
    if (key >= KEY_CHAR_BASE && key < KEY_COMMAND_BASE) return key - KEY_CHAR_BASE;
    if (menu_key(key)) {
        const MenuDef *m = menu_def(front());
        if (m == nullptr) return -1;
        const MenuItem &item = m->items[key_menu_index(key)];
        // An item that names another menu opens it. -2 tells the caller to redraw without storing
        // anything, whereas -1 would pass the key on to name_other_key.
        if (item.id >= 2 && item.id < MENU_COUNT && item.title_length > 0) {
            menu_set(MENU_LEVEL_ARG, item.id);
            return -2;
        }
        if (item.id != MENU_ITEM_CHAR || item.title_length == 0) return -1;
        int ch = static_cast<unsigned char>(item.title[0]);
        // Shift turns capitals from the letter menus into small letters, B (66) into b (98). Other
        // characters stay as they are.
        if (shift && ch >= 'A' && ch <= 'Z') ch += 'a' - 'A';
        return ch;
    }
    return key_name_char(shift, key);
}

void name_other_key(bool shift, int key);

// Tries three readings in turn: a key that changes the prompt, a key that types, and last an
// editing or menu key for name_other_key. The order matters for the radix key, which would
// otherwise type a dot where it should offer IND.
void type_name_char(bool shift, int key) {
    if (prompt_changing_key(shift, key)) return;
    int ch = name_char_of(shift, key);
    if (ch == -2) {
        arg_entry_own().name_mode = true;
        return redraw();
    }
    if (ch < 0) return name_other_key(shift, key);
    // At the limit the character is dropped without a beep; the menu still goes back and the
    // redraw still happens.
    if (arg_entry_own().length < text_limit()) arg_entry_own().text[arg_entry_own().length++] = static_cast<char>(ch);
    // After a letter the menu climbs to its parent, ready for the next group. name_char_of has to
    // run before this, as it reads the letter from the menu in front.
    if (menu_key(key)) {
        const MenuDef *m = menu_def(front());
        if (m != nullptr && m->parent >= 0) menu_set(MENU_LEVEL_ARG, m->parent);
    }
    // The repeat sends the character and not the key: the menu may just have changed, and the same
    // key would then mean something else. Shift is false because ch already has its final case.
    if (entry_prefs().auto_repeat_enabled) key_arm_repeat(REPEAT_TYPE, false, KEY_CHAR_BASE + ch);
    // LBL gets here for its first character while still in numeric mode; from now on its keys
    // count as text.
    arg_entry_own().name_mode = true;
    redraw();
}

bool has_entries(int section) { return var_any_in_category(section); }

void open_type_section_when_any() {
    int section = -1;
    switch (arg_entry_own().type) {
    case ARG_REAL_VAR: section = CATSECT_REAL_ARG; break;
    case ARG_MATRIX_VAR: section = CATSECT_MAT_LIST_PATH; break;
    case ARG_MATRIX_ITEM: section = CATSECT_MAT_ARG; break;
    case ARG_LIST_ITEM: section = CATSECT_LIST_ARG; break;
    case ARG_EQUATION: section = CATSECT_EQN_ARG; break;
    case ARG_DIRECTORY: section = CATSECT_SUBDIRS; break;
    default: break;
    }
    // Subdirectories are counted in the current directory, the other sections by category. When
    // there is nothing to show, the menu is left as it was, so a caller that wants it gone must
    // clear it first.
    if (section == CATSECT_SUBDIRS ? dir_current() != nullptr && dir_current()->subdir_count > 0
                                   : has_entries(section))
        catalog_open(section);
}

void name_backspace() {
    int t = arg_entry_own().type, c = arg_entry_own().command;
    bool alpha_front = alpha_menu(front());
    // These prompts began by asking for a key. Backspace with no text goes back to that question
    // from an ALPHA menu, and cancels from elsewhere.
    if (is_key_label_command(c)) {
        if (arg_entry_own().length > 0) {
            arg_entry_own().length--;
            return redraw();
        }
        return alpha_front ? restart_key_prompt() : cancel(CMD_NULL);
    }
    // Deletes one character. If that empties the text, the rest of this block brings back the menu
    // the prompt opened with; the code after it handles a backspace that finds nothing to delete.
    if (arg_entry_own().length > 0) {
        arg_entry_own().length--;
        // The repeat stops when the text is empty, so a held backspace does not go on to close the
        // prompt.
        if (entry_prefs().auto_repeat_enabled && arg_entry_own().length > 0) key_arm_repeat(REPEAT_TYPE, false, KEY_BACKSPACE);
        // An emptied indirect name keeps its ALPHA menu, so another name can be typed; one more
        // backspace then goes to restart.
        if (arg_entry_own().length > 0 || (arg_entry_own().ind && alpha_front)) return redraw();
        if (c == CMD_GTO_DOT) {
            to_gto_dot();
            return redraw();
        }
        if (t == ARG_VAR_NAME) {
            catalog_open(c == CMD_ASSIGN ? CATSECT_TOP : CATSECT_VARS);
            if (arg_entry_own().ind) return restart();
            return redraw();
        }
        // Long text lies within this range of types but has no catalogue section, so it is taken
        // out and handled below.
        if (t >= ARG_REAL_VAR && t <= ARG_DIRECTORY && t != ARG_LONG_TEXT) {
            open_type_section_when_any();
            return redraw();
        }
        if (t == ARG_PROGRAM) {
            catalog_open(CATSECT_PGM_ARG);
            return redraw();
        }
        if (t == ARG_LONG_TEXT) return redraw();
        return restart();
    }
    // With no text and no ALPHA menu, backspace climbs the catalogue or, where no catalogue is
    // shown, cancels.
    if (!alpha_front) {
        if (front() == MENUID_CATALOG) return catalog_exit(true);
        return cancel(CMD_NULL);
    }
    if (arg_entry_own().ind) return restart();
    if (c == CMD_GTO_DOT) {
        to_gto_dot();
        return redraw();
    }
    if (t == ARG_VAR_NAME) {
        catalog_open(c == CMD_ASSIGN ? CATSECT_TOP : CATSECT_VARS);
        return redraw();
    }
    if (c == CMD_MVAR) return cancel(CMD_NULL);
    if (t == ARG_REAL_VAR) return restart();
    if (t >= ARG_MATRIX_VAR && t <= ARG_DIRECTORY) {
        // The ALPHA menu is cleared first because open_type_section_when_any changes nothing when
        // the section is empty; the prompt then stands without a menu.
        menu_set(MENU_LEVEL_ARG, -1);
        open_type_section_when_any();
        return redraw();
    }
    if (t == ARG_PROGRAM) {
        catalog_open(CATSECT_PGM_ARG);
        return redraw();
    }
    if (t == ARG_LONG_TEXT) return cancel(CMD_NULL);
    restart();
}

void name_other_key(bool shift, int key) {
    int id = front();
    // Moves between sibling menus by their prev and next links. At a menu without a neighbour, or
    // with no menu, the key is swallowed quietly.
    if (!shift && (key == KEY_UP || key == KEY_DOWN)) {
        const MenuDef *m = menu_def(id);
        int to = m == nullptr ? -1 : key == KEY_UP ? m->prev : m->next;
        if (to >= 0) {
            menu_set(MENU_LEVEL_ARG, to);
            redraw();
        }
        return;
    }
    if (key == KEY_EXIT) {
        if (id < 0) return cancel(PENDING_CANCELLED);
        if (id == MENUID_CATALOG) return catalog_exit(false);
        const MenuDef *m = menu_def(id);
        // EXIT goes up one menu. Leaving a menu with no parent, or an id without a definition,
        // closes the prompt.
        int parent = m == nullptr ? -1 : m->parent;
        menu_set(MENU_LEVEL_ARG, parent);
        if (parent < 0) return cancel(PENDING_CANCELLED);
        return redraw();
    }
    if (key == KEY_ENTER && !shift) {
        if (arg_entry_own().length > 0) return complete_name(arg_entry_own().text, arg_entry_own().length, true);
        int s = id == MENUID_CATALOG ? catalog_get_section() : -1;
        // With nothing typed, ENTER opens the ALPHA menu, but just from a prompt without a menu or
        // from the sections listed here. Elsewhere it beeps or, for the commands below, accepts an
        // empty name.
        bool alpha_ok = id < 0 || s == CATSECT_TOP || s == CATSECT_TOP_2 || (s >= CATSECT_PGM_ARG && s <= CATSECT_VARS) || s == CATSECT_EXT_1 || s == CATSECT_EXT_2 ||
                        s == CATSECT_SUBDIRS || s == CATSECT_STR_LIST_ARG || s == CATSECT_MAT_LIST_PATH || s == CATSECT_LIST_ARG;
        int c = arg_entry_own().command;
        if (alpha_ok) {
            menu_set(MENU_LEVEL_ARG, MENUID_ALPHA1);
            return redraw();
        }
        // These four commands take an empty text as a valid argument: ENTER on an ALPHA menu
        // finishes them with length 0.
        if (alpha_menu(id) && (c == CMD_ASSIGN || c == CMD_CLP || c == CMD_PRP || c == CMD_XSTR))
            return complete_name(arg_entry_own().text, 0, true);
        return disp_beep_error();
    }
    if (!shift && key == KEY_BACKSPACE) return name_backspace();
    disp_beep_error();
}

// ---- numeric mode ---------------------------------------------------------------------------------
void numeric_backspace() {
    if (arg_entry_own().length == 0) return cancel(CMD_NULL);
    // Integer division drops the last digit, so 12 becomes 1. number and length must shrink
    // together, since length is what tells when the prompt is full.
    arg_entry_own().number /= 10;
    if (--arg_entry_own().length > 0) return redraw();
    int c = arg_entry_own().command, t = arg_entry_own().type;
    if (is_key_label_command(c)) return restart_key_prompt();
    if (t == ARG_REG_OR_VAR || (t == ARG_LOOP_VAR && !arg_entry_own().ind)) return restart();
    // The first digit took the prompt's menu away, so removing it puts the menu for that command
    // back.
    if (arg_entry_own().ind) catalog_open(CATSECT_REAL_ARG);
    else if (t == ARG_LABEL) catalog_open(CATSECT_PGM_ARG);
    else if (c == CMD_GTO_DOT) menu_set(MENU_LEVEL_ARG, MENUID_IND);
    else if (c == CMD_LBL) menu_set(MENU_LEVEL_ARG, MENUID_ALPHA1);
    redraw();
}

bool real_or_string_variable_exists() { return var_any_in_category(CATSECT_REAL_ARG); }

void numeric_key(bool shift, int key) {
    int c = arg_entry_own().command, t = arg_entry_own().type;
    if (key == KEY_EXIT) return cancel(PENDING_CANCELLED);
    // The GTO . prompt offers two ways out of a line number: IND makes it an ordinary GTO IND,
    // while ENTER keeps the command and asks for a label's name.
    if (front() == MENUID_IND) {
        if (!shift && key == KEY_MENU1) {
            arg_entry_own().command = CMD_GTO;
            arg_entry_own().type = ARG_LABEL;
            choose_ind();
            return redraw();
        }
        if (key == KEY_ENTER) {
            arg_entry_own().type = ARG_LABEL;
            arg_entry_own().name_mode = true;
            menu_set(MENU_LEVEL_ARG, MENUID_ALPHA1);
            return redraw();
        }
    }
    static const int arith[] = {KEY_DIV, KEY_MUL, KEY_SUB, KEY_ADD};
    if ((c == CMD_STO || c == CMD_RCL) && arg_entry_own().length == 0 && !shift) {
        for (int i = 0; i < 4; i++) {
            if (key != arith[i]) continue;
            // The four arithmetic forms must follow STO and RCL in the command numbering in the
            // order of arith: STO and then the minus key gives CMD_STO + 3. The new command no
            // longer equals STO or RCL, so a second operator does not change it again.
            arg_entry_own().command = c + 1 + i;
            return redraw();
        }
    }
    if (!shift && key == KEY_RADIX && arg_entry_own().length == 0) {
        // The radix key steps GTO on to GTO . and that on to GTO . . , which needs no argument and
        // finishes at once. This test has to come before the general one for IND further down,
        // because GTO takes a label and would match there too.
        if (c == CMD_GTO && !arg_entry_own().ind) {
            to_gto_dot();
            return redraw();
        }
        if (c == CMD_GTO_DOT) {
            key_pending_own().command = CMD_GTO_DOT_DOT;
            key_pending_own().arg = CommandArg{};
            exec_finish_pending(false);
            return;
        }
    }
    if (key == KEY_ENTER && !shift && arg_entry_own().length == 0) {
        // Outside program mode an indirect name is refused when the catalogue section for pointers
        // has nothing in it. While a program is entered it is accepted, as the variable may exist
        // by the time the step runs.
        if (!arg_entry_own().ind || program_mode() || real_or_string_variable_exists()) {
            bool accepts = arg_entry_own().ind || t == ARG_REG_OR_VAR || t == ARG_LOOP_VAR ||
                           t == ARG_VAR_NAME || t == ARG_LABEL || t == ARG_PROGRAM;
            if (accepts) {
                arg_entry_own().name_mode = true;
                menu_set(MENU_LEVEL_ARG, MENUID_ALPHA1);
                return redraw();
            }
        }
        return disp_beep_error();
    }
    // Fewer digits than the prompt's width are accepted with ENTER; a full number finishes by
    // itself below.
    if (key == KEY_ENTER && !shift) return complete_number(false);
    int d = key_keypad_digit(key);
    if (!shift && d >= 0 && arg_entry_own().length < arg_entry_own().max_digits) {
        // Refused digits return before number and length change, so the prompt stays as it was.
        if (t == ARG_FUNC && d > 4) return disp_beep_error();
        if ((c == CMD_RTNERR || c == CMD_RAISE) && !arg_entry_own().ind && d == 9) return disp_beep_error();
        // Digits are added on the right: 1 and then 2 gives 12. max_digits limits how many times
        // this can happen.
        arg_entry_own().number = 10 * arg_entry_own().number + d;
        if (++arg_entry_own().length == arg_entry_own().max_digits) {
            // The limit applies to direct numbers when the last digit goes in, so 15 becomes 11.
            // An indirect number is a register's address and is not limited.
            if (t == ARG_DIGITS && !arg_entry_own().ind && arg_entry_own().number > 11) arg_entry_own().number = 11;
            return complete_number(true);
        }
        // The IND and ST keys are gone once a digit is typed.
        menu_set(MENU_LEVEL_ARG, -1);
        return redraw();
    }
    if (!shift && key == KEY_BACKSPACE) return numeric_backspace();
    if (!shift && key == KEY_RADIX && arg_entry_own().length == 0) {
        // A second radix key after IND offers the stack registers, which complete_stack then
        // stores as AK_IND_STACK.
        if (arg_entry_own().ind && ((t >= 1 && t <= 6) || t == 9 || (t >= 12 && t <= 18))) {
            menu_set(MENU_LEVEL_ARG, MENUID_ST);
            return redraw();
        }
        // These types can name a stack register directly, so they get the menu with both IND and
        // the registers; the types below go straight to IND.
        if (!arg_entry_own().ind && (t == ARG_REG_OR_VAR || t == ARG_LOOP_VAR)) {
            menu_set(MENU_LEVEL_ARG, MENUID_IND_ST);
            return redraw();
        }
        if (!arg_entry_own().ind && (t == ARG_SMALL_COUNT || t == ARG_DIGITS || t == ARG_FLAG || t == ARG_LABEL)) {
            choose_ind();
            return redraw();
        }
    }
    disp_beep_error();
}

bool lbl_first_char_key(bool shift, int key) {
    // Decides whether a key begins a name for LBL, whose prompt otherwise takes a number. UP and
    // DOWN type nothing but are accepted so that type_name_char can pass them on to change the
    // ALPHA page.
    if (key >= KEY_CHAR_BASE && key < KEY_COMMAND_BASE) return true;
    if (menu_key(key)) return true;
    if (shift) return key == KEY_RCL || key == KEY_ROLL_DOWN;
    static const int keys[] = {KEY_EXPONENT, KEY_UP, KEY_DOWN, KEY_DIV, KEY_MUL, KEY_SUB, KEY_ADD, KEY_RADIX};
    for (int k : keys)
        if (k == key) return true;
    // A digit begins a name just inside an ALPHA submenu. On the top pages it is left for
    // numeric_key and becomes a numeric label.
    return key_keypad_digit(key) >= 0 && alpha_submenu(front());
}

}  // namespace

// ---- key_arg_entry_keydown ------------------------------------------------------------------------
void key_arg_entry_keydown(bool shift, int key) {
    int id = front();
    int c = arg_entry_own().command;
    // A typed digit counts as the digit key where the prompt takes numbers
    // behind an ALPHA menu.
    if (key >= KEY_CHAR_BASE + '0' && key <= KEY_CHAR_BASE + '9' && arg_entry_own().length == 0 && !arg_entry_own().name_mode) {
        bool lbl = c == CMD_LBL && (id == MENUID_ALPHA1 || id == MENUID_ALPHA2);
        bool asto = (c == CMD_ASTO || c == CMD_ARCL) && id < 0 && alpha_menu(menu_state().levels[MENU_LEVEL_ALPHA]);
        // Indexed by the typed digit, because numeric_key expects a keypad key code and not a
        // character: '7' selects entry 7, which is 19. The entries must agree with KEY_0 to KEY_9.
        static const int digit_keys[] = {34, 29, 30, 31, 24, 25, 26, 19, 20, 21};
        if (lbl || asto) return numeric_key(false, digit_keys[key - KEY_CHAR_BASE - '0']);
    }
    // The stack menus come before the tests on command and mode, since every key belongs to them
    // while they are up.
    if (id == MENUID_ST || id == MENUID_IND_ST) return stack_menu_key(shift, key);
    if (c == CMD_LBL && arg_entry_own().length == 0 && id != MENUID_CATALOG) {
        if (lbl_first_char_key(shift, key)) return type_name_char(shift, key);
        if (shift && key == KEY_ADD) {
            arg_entry_own().name_mode = true;
            catalog_open(CATSECT_TOP);
            return redraw();
        }
        if (key == KEY_EXIT && alpha_submenu(id)) {
            menu_set(MENU_LEVEL_ARG, id <= 10 ? MENUID_ALPHA1 : MENUID_ALPHA2);
            return redraw();
        }
    }
    // Turns a numeric label already begun into a name: after LBL 7, shifted ENTER stores '7' as
    // the first character. length stays 1, now counting characters, and number is cleared so that
    // it cannot leak into a later argument.
    if (c == CMD_LBL && arg_entry_own().length == 1 && !arg_entry_own().name_mode && shift && key == KEY_ENTER) {
        arg_entry_own().text[0] = static_cast<char>('0' + arg_entry_own().number);
        arg_entry_own().number = 0;
        arg_entry_own().name_mode = true;
        menu_set(MENU_LEVEL_ARG, MENUID_ALPHA1);
        return redraw();
    }
    if (arg_entry_own().type == ARG_ASSIGN_KEY && c == CMD_ASSIGN_KEY) return assign_key(shift, key);
    if (arg_entry_own().type == ARG_KEY_PICK) return key_pick(shift, key);
    // The catalogue may decline the key; it then goes on to name or numeric mode below.
    if (id == MENUID_CATALOG && catalog_key(shift, key)) return;
    if (id == MENUID_VARMENU || id == MENUID_INTEG_PARAMS || id == MENUID_TVM_PARAMS)
        return variable_menu_key(shift, key);
    if (arg_entry_own().name_mode) return type_name_char(shift, key);
    numeric_key(shift, key);
}

// ---- exec_finish_pending -----------------------------------------------------------------------------
void exec_finish_pending(bool redisplay) {
    // ASSIGN needs two answers. This first one opens the second prompt and returns before anything
    // is closed or stored.
    if (key_pending_own().command == CMD_ASSIGN) {
        // The name is chosen: the custom key comes next, key_pending().arg keeps it.
        key_pending_own().command = PENDING_NONE;
        key_start_arg_entry(CMD_ASSIGN_KEY);
        return;
    }
    arg_entry_own().active = false;
    catalog_set_arg_command(-1);
    catalog_set_arg_indirect(false);
    if (key_pending_own().command == CMD_GOTO_ROW || key_pending_own().command == CMD_GOTO_COLUMN) {
        // The matrix editor's jump: a matrix asks for the column next.
        int command = key_pending_own().command;
        // The answer is copied out first, as the pending argument is cleared before the editor
        // sees it. PENDING_CANCELLED is then what remains unless a column has to be asked for.
        CommandArg answer = key_pending_own().arg;
        key_pending_own().arg = CommandArg{};
        key_pending_own().command = PENDING_CANCELLED;
        menu_set(MENU_LEVEL_ARG, -1);
        if (mat_goto_answer(command, &answer)) {
            key_pending_own().command = PENDING_NONE;
            key_start_arg_entry(CMD_GOTO_COLUMN);
        }
        if (redisplay) disp_redisplay(1);
        return;
    }
    if (program_mode()) {
        menu_set(MENU_LEVEL_ARG, -1);
        int p = key_pending_own().command;
        // Nothing is stored: the position from before the prompt comes back, and the pending code
        // is left as it is.
        if (p == CMD_NULL || p == PENDING_CANCELLED) {
            prog_set_offset(key_pending_own().saved_offset);
            disp_set_prgm_row(key_pending_own().saved_row);
            return;
        }
        // Stepping starts from the saved position, so that must be restored before the move.
        if (p == CMD_SST || p == CMD_SST_UP || p == CMD_SST_OVER || p == CMD_BST) {
            prog_set_offset(key_pending_own().saved_offset);
            disp_set_prgm_row(key_pending_own().saved_row);
            if (p == CMD_BST) key_bst();
            else key_sst();
            key_arm_repeat(REPEAT_MOVE, true, p == CMD_BST ? 18 : 23);
            key_pending_own().command = PENDING_NONE;
            disp_redisplay();
            return;
        }
        if (p == CMD_EVAL && prog_toggle_equation_eval(key_pending_own().saved_offset)) {
            // EVAL on an equation line toggles that line's EVAL form.
            key_pending_own().command = PENDING_NONE;
            prog_set_offset(key_pending_own().saved_offset);
            disp_set_prgm_row(key_pending_own().saved_row);
            disp_redisplay();
            return;
        }
        // Commands without CMD_IMMEDIATE become program steps here and are not left pending, so
        // they do not also run.
        if (command_is_valid(p) && !(command_table[p].flags & CMD_IMMEDIATE)) {
            // The step copies the argument's text, so nothing points into
            // the entry buffer once the program changes.
            if (prog_store_step(prog_state().pos.offset, p, &key_pending_own().arg, nullptr)) {
                // After END the position goes to offset 0; for other steps it is left where
                // prog_store_step put it. The screen row moves down one either way, and a failed
                // store restores both instead.
                if (p == CMD_END) prog_set_offset(0);
                disp_set_prgm_row(disp_screen().prgm_row + 1);
            } else {
                prog_set_offset(key_pending_own().saved_offset);
                disp_set_prgm_row(key_pending_own().saved_row);
            }
            key_pending_own().command = PENDING_NONE;
            key_pending_own().arg = CommandArg{};
            disp_redisplay();
            return;
        }
        // Immediate commands get here: the position is restored and they stay pending, to run as
        // they would outside program mode.
        prog_set_offset(key_pending_own().saved_offset);
        disp_set_prgm_row(key_pending_own().saved_row);
    }
    if (redisplay) disp_redisplay(1);
    // A program picked for GTO or XEQ keeps the catalogue on view until key up. Section and row
    // are read at the prompt's level and set again at the catalogue's level, because the prompt's
    // menu is removed below.
    if (front() == MENUID_CATALOG && (key_pending_own().command == CMD_GTO || key_pending_own().command == CMD_XEQ) &&
        key_pending_own().arg.kind == AK_LABEL_REF) {
        int s = catalog_get_section();
        if (s == CATSECT_PGM || s == CATSECT_PGM_ARG) {
            int row = menu_get_row();
            menu_set(MENU_LEVEL_CATALOG, MENUID_CATALOG);
            catalog_set_level_section(MENU_LEVEL_CATALOG, s);
            menu_set_level_row(MENU_LEVEL_CATALOG, row);
            key_pending_own().catalog_close_on_keyup = true;
        }
    }
    // The 18 key assignments leave the chosen custom row up as the main menu, so the new
    // assignment is visible. The id and row must be copied before the prompt's level is cleared.
    if (key_pending_own().command >= CMD_ASSIGN_FIRST && key_pending_own().command < CMD_ASSIGN_FIRST + 18) {
        menu_set_keep_row(true);
        int id = menu_state().levels[MENU_LEVEL_ARG], row = menu_state().row[MENU_LEVEL_ARG];
        menu_set(MENU_LEVEL_MAIN, id);
        menu_set_level_row(MENU_LEVEL_MAIN, row);
    }
    menu_set(MENU_LEVEL_ARG, -1);
    // Program mode is off here, as the branch above returns for BST. The flag is raised for one
    // redraw to show the program line and dropped again; the step is already done, so the pending
    // command is cancelled.
    if (key_pending_own().command == CMD_BST) {
        key_bst();
        flag_set(FLAG_PROGRAM_MODE);
        disp_redisplay();
        flag_clear(FLAG_PROGRAM_MODE);
        key_pending_own().command = PENDING_CANCELLED;
        key_arm_repeat(REPEAT_MOVE, true, 18);
    }
}
