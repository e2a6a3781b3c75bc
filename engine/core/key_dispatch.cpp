// Key dispatch by mode: the modal questions first (Clear All, a waiting
// GETKEY, OFF, the program-mode toggle, messages, a number entry the key
// ends), then exactly one mode handler takes the key.
//
// Map of this file:
//   the keypad table
//   the modal steps
//   stepping keys and the catalogue rings
//   key_dispatch_keydown
#include "core/keys.h"

#include <cstring>

#include "core/key_state_own.h"
#include "vornak_keys.h"

#include "core/eng.h"
#include "core/entry.h"
#include "core/exec.h"
#include "core/program.h"
#include "core/run_loop.h"
#include "display/catalog.h"
#include "display/disp_bitmap.h"
#include "display/disp_error.h"
#include "display/menu_levels.h"
#include "display/print_trace.h"
#include "display/redisplay.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/value.h"

namespace keys_detail {
KeyFlags flags;
}

// Flag and annunciator are changed together; writing the flag alone would leave the display
// showing the old shift state.
void eng_set_shift(bool on) {
    key_flags_own().shift = on;
    eng_update_annunciators({.shift = on ? 1 : 0});
}

// Resets the contents of all entries: pending command, argument, program text and number. The
// switches that say which entry is open, such as arg_entry_own().active and
// number_entry_own().mode, are left to keys_clear_modes.
void keys_clear_entry_state() {
    PendingCommand &p = key_pending_own();
    p.command = PENDING_NONE;
    p.arg = CommandArg{};
    p.xeq_from_catalog = false;
    p.saved_offset = -1;
    p.saved_row = 0;
    // A load that failed part way may have left any value here; the next
    // save writes length bytes of the argument's text.
    ArgEntryState &a = arg_entry_own();
    a.type = 0;
    a.command = -1;
    a.ind = a.name_mode = false;
    a.length = a.max_digits = a.number = 0;
    std::memset(a.text, 0, sizeof a.text);
    prgm_text_line_own().length = 0;
    NumberEntry &n = number_entry_own();
    n.length = 0;
    n.unit_pos = -1;
    n.value = real_from_int(0);
    key_flags_own().base_keys_active = false;
    key_flags_own().trace_number_pending = false;
}

// Closes every entry mode and the Clear All question without storing or printing what was typed.
// The shift flag changes alone here; the annunciator is not updated.
void keys_clear_modes() {
    KeyFlags &f = key_flags_own();
    f.confirm_clear_all = f.alpha_entry_active = false;
    arg_entry_own().active = false;
    f.shift = false;
    number_entry_own().mode = 0;
    f.var_menu_last_key = false;
}

// Narrower than keys_clear_modes: argument entry, the Clear All question and the shift state stay
// as they are.
void keys_end_entry_modes() {
    key_flags_own().alpha_entry_active = false;
    number_entry_own().mode = 0;
}

void keys_set_getkey1_mode(bool on) { key_flags_own().getkey1_mode = on; }
void keys_set_var_menu_last_key(bool on) { key_flags_own().var_menu_last_key = on; }
void keys_set_base_keys_active(bool on) { key_flags_own().base_keys_active = on; }
void keys_set_trace_number_pending(bool on) { key_flags_own().trace_number_pending = on; }
// When set, the hook replaces the whole dispatch: no mode, flag or pending command is touched
// before it is called.
void (*key_dispatch_test_hook)(int key, bool shift) = nullptr;

// ---- the keypad table ------------------------------------------------------------------------
const KeyCommandPair key_command_table[] = {
    {KEY_MENU1, CMD_SIGMA_PLUS}, {KEY_MENU2, CMD_1_OVER_X}, {KEY_MENU3, CMD_SQRT}, {KEY_MENU4, CMD_LOG},
    {KEY_MENU5, CMD_LN}, {KEY_MENU6, CMD_XEQ}, {KEY_STO, CMD_STO}, {KEY_RCL, CMD_RCL},
    {KEY_ROLL_DOWN, CMD_R_DOWN}, {KEY_SIN, CMD_SIN}, {KEY_COS, CMD_COS}, {KEY_TAN, CMD_TAN},
    {KEY_ENTER, CMD_ENTER}, {KEY_SWAP, CMD_X_SWAP_Y}, {KEY_SIGN, CMD_PLUSMINUS}, {KEY_DIV, CMD_DIV},
    {KEY_MUL, CMD_MUL}, {KEY_SUB, CMD_MINUS}, {KEY_ADD, CMD_PLUS},
    {key_shifted(KEY_MENU1), CMD_SIGMA_MINUS}, {key_shifted(KEY_MENU2), CMD_Y_POW_X},
    {key_shifted(KEY_MENU3), CMD_X_POW_2}, {key_shifted(KEY_MENU4), CMD_10_POW_X},
    {key_shifted(KEY_MENU5), CMD_E_POW_X}, {key_shifted(KEY_MENU6), CMD_GTO},
    {key_shifted(KEY_STO), CMD_COMPLEX}, {key_shifted(KEY_RCL), CMD_PCT},
    {key_shifted(KEY_ROLL_DOWN), CMD_PI}, {key_shifted(KEY_SIN), CMD_ASIN},
    {key_shifted(KEY_COS), CMD_ACOS}, {key_shifted(KEY_TAN), CMD_ATAN},
    {key_shifted(KEY_SWAP), CMD_LASTX}, {key_shifted(KEY_UP), CMD_BST},
    {key_shifted(KEY_DOWN), CMD_SST}, {key_shifted(KEY_1), CMD_ASSIGN},
    {key_shifted(KEY_EXIT), CMD_OFF},
    {0, -1}};

// The first match wins, and the code returned already includes the shift, as for CMD_BST on
// shifted KEY_UP. Zero means no key has the command, which works because key 0 ends the table.
int key_command_to_key(int command) {
    for (const KeyCommandPair *p = key_command_table; p->key != 0; p++)
        if (p->command == command) return p->key;
    return 0;
}

int key_table_command(bool shift, int key) {
    // Shift is folded into the code before the search, so shifted and plain keys are separate
    // entries: shifted KEY_UP gives CMD_BST, plain KEY_UP gives -1.
    int code = key_shifted_if(key, shift);
    for (const KeyCommandPair *p = key_command_table; p->key != 0; p++)
        if (p->key == code) return p->command;
    return -1;
}

static bool alpha_menu_frontmost() {
    int id = menu_top_id();
    return id >= MENUID_ALPHA1 && id <= MENUID_ALPHA_LAST;
}

static bool program_mode() { return flag_is_set(FLAG_PROGRAM_MODE); }
static bool menu_shown() { return menu_top_id() >= 0; }

// ---- the modal steps -------------------------------------------------------------------------
static void answer_clear_all(bool shift, int key) {
    // One key settles the question, since the flag is cleared on every path. Only the unshifted
    // first menu key makes CMD_CLALL pending; EXIT cancels with or without shift, and any other
    // key leaves CMD_NULL.
    if (key == KEY_MENU1 && !shift) key_pending_own().command = CMD_CLALL;
    else if (key == KEY_EXIT) key_pending_own().command = PENDING_CANCELLED;
    else key_pending_own().command = CMD_NULL;
    key_flags_own().confirm_clear_all = false;
}

static void answer_getkey(bool shift, int key) {
    if (key >= KEY_COMMAND_BASE) {
        // A command chosen instead of a key is turned back into the key that carries it, shift
        // included, which is why the shift branch below is not applied to it.
        key = key_command_to_key(key - KEY_COMMAND_BASE);
        // A command without a key gives no number to return, so the wait goes on: run_end_getkey
        // is not reached.
        if (key == 0) {
            disp_beep_error();
            eng_update_annunciators({.run = 0});
            return;
        }
    } else if (shift) {
        key = key_shifted(key);
    }
    RealValue *v = val_new_real(real_from_int(key));
    if (v != nullptr && stack_push(v) == E_NONE) {
        flag_clear(FLAG_LIFT_DISABLED);
    } else {
        disp_show_error(E_INSUFFICIENT_MEMORY);
        eng_set_running(false);
    }
    // The key's number has been pushed by now, even for keys that stop the program. In getkey1
    // mode EXIT is returned without stopping, while unshifted R/S stops in either mode; shifted
    // R/S has another code and is just returned.
    if (key == KEY_RUN_STOP || (!key_flags_own().getkey1_mode && (key == KEY_EXIT || key == key_shifted(KEY_EXIT))))
        eng_set_running(false);
    run_end_getkey();
    if (!exec_program_running()) disp_redisplay();
}

static void toggle_program_mode() {
    // A half-typed argument or unit cannot be closed by the toggle, so the key is refused and the
    // entry stays open.
    if (arg_entry_own().active || (number_entry_own().mode != 0 && alpha_menu_frontmost())) {
        disp_beep_error();
        return;
    }
    if (program_mode()) {
        // Typed text or a typed number must be stored while the program-mode flag is still set and
        // before the entry modes are cleared further down.
        if (key_flags_own().alpha_entry_active) key_prgm_text_end();
        else if (number_entry_own().mode != 0) key_store_typed_number();
    } else if (print_tracing()) {
        if (key_flags_own().alpha_entry_active) print_alpha();
        else if (number_entry_own().mode != 0) {
            // The flag marks the typed number as awaiting its trace, so it has to be set before
            // the trace call.
            key_flags_own().trace_number_pending = true;
            print_trace_command(CMD_NULL, nullptr);
        }
    }
    print_trace_name("PRGM", 4);
    key_flags_own().alpha_entry_active = false;
    number_entry_own().mode = 0;
    flag_put(FLAG_PROGRAM_MODE, !program_mode());
    key_flags_own().var_menu_last_key = false;
    // The flag has been flipped, so this is true when program mode was just entered. Menus that do
    // not fit there are replaced or closed.
    if (program_mode()) {
        if (menu_state().levels[5] == MENUID_BASE_HEX) menu_set(5, MENUID_BASE);
        else if (menu_state().levels[3] == MENUID_PROGRAMMABLE) menu_set(3, -1);
        input_prompt_own().active = 0;
    }
    disp_clear_messages();
    disp_redisplay();
}

// ---- stepping keys and the catalogue rings ------------------------------------------------------
static bool step_in_program_mode(bool shift, int key) {
    if (!program_mode() || (key != KEY_UP && key != KEY_DOWN)) return false;
    // Without shift, the arrow keys belong to a menu that is showing; with shift they step through
    // the program regardless.
    if (!shift && menu_shown()) return false;
    // A text line in progress is stored at the cursor, so it must be finished before the cursor
    // moves.
    if (key_flags_own().alpha_entry_active) key_prgm_text_end();
    dir_clear_return_stack();
    if (key == KEY_UP) key_bst();
    else key_sst();
    disp_redisplay();
    return true;
}

static bool catalog_ring(int key) {
    if ((key != KEY_UP && key != KEY_DOWN) || menu_top_id() != MENUID_CATALOG) return false;
    // Each row holds a section, its neighbour for Up and its neighbour for Down. Down runs 0, 6,
    // 18, 25 and back to 0, or 34, 35, 36 and back to 34. A section not listed leaves the key to
    // the later handlers.
    static const int ring[][3] = {{0, 25, 6},   {6, 0, 18},   {18, 6, 25}, {25, 18, 0},
                                  {34, 36, 35}, {35, 34, 36}, {36, 35, 34}};
    int section = catalog_get_section();
    for (const auto &r : ring) {
        if (r[0] != section) continue;
        catalog_set_section(key == KEY_UP ? r[1] : r[2]);
        disp_redisplay();
        return true;
    }
    return false;
}

// Up outside program mode shows the previous program line while held.
static bool back_step_outside(bool shift, int key) {
    if (key != KEY_UP || !(shift || !menu_shown())) return false;
    // ALPHA text being typed is traced before its mode is closed; after that nothing would mark it
    // as still to be printed.
    if (key_flags_own().alpha_entry_active && print_tracing()) print_alpha();
    key_flags_own().alpha_entry_active = false;
    dir_clear_return_stack();
    key_bst();
    flag_set(FLAG_PROGRAM_MODE);
    disp_redisplay();
    flag_clear(FLAG_PROGRAM_MODE);
    key_pending_own().command = PENDING_CANCELLED;
    return true;
}

// ---- key_dispatch_keydown ---------------------------------------------------------------------------
void key_dispatch_keydown(int key, bool shift, int *repeat) {
    *repeat = REPEAT_NONE;
    if (key_dispatch_test_hook != nullptr) return key_dispatch_test_hook(key, shift);
    key_repeat_own().kind = REPEAT_NONE;
    flag_put(FLAG_SHIFTED_KEY, shift);
    // Each press starts with nothing pending, so a command left by an earlier key cannot be
    // carried out by this one.
    key_pending_own().command = PENDING_NONE;
    if (key >= KEY_CHAR_BASE && key < KEY_COMMAND_BASE) {
        // Character keys mean something only to the ALPHA menus and are dropped silently
        // elsewhere, while codes outside the known ranges beep.
        if (!alpha_menu_frontmost()) return;
    } else if (key < KEY_MENU1 || (key > KEY_LAST && key < KEY_COMMAND_BASE)) {
        disp_beep_error();
        return;
    }
    // The question comes before every other use of the key, so shifted EXIT cancels it here
    // instead of asking for OFF.
    if (key_flags_own().confirm_clear_all) return answer_clear_all(shift, key);
    if (run_state().getkey_waiting) return answer_getkey(shift, key);
    if (shift && key == KEY_EXIT) {
        key_pending_own().command = CMD_OFF_KEY;
        return;
    }
    if (shift && key == KEY_RUN_STOP) return toggle_program_mode();
    if (disp_screen().message_rows > 0) {
        disp_clear_messages();
        // Backspace is used up by dismissing the message; any other key dismisses it and then does
        // its normal work.
        if (!shift && key == KEY_BACKSPACE) {
            disp_redisplay();
            return;
        }
    }
    if (number_entry_own().mode != 0 && !key_entry_continues(shift, key)) {
        // A true result means the completion used the key up, as when a unit was finished or
        // failed to parse. Otherwise the number is complete and the key goes on to act on it.
        if (key_entry_complete(shift, key)) {
            *repeat = key_repeat_own().kind;
            return;
        }
    }
    bool done = false;
    if (arg_entry_own().active && (key == KEY_UP || key == KEY_DOWN) && (shift || !menu_shown())) {
        disp_beep_error();
        done = true;
    }
    if (!done) {
        // The repeat is armed before the steps below run, because each of them may finish the key.
        if (key == KEY_UP || (key == KEY_DOWN && (program_mode() || (!shift && menu_shown()))))
            key_arm_repeat(REPEAT_MOVE, shift, key);
        bool menu_rows = !program_mode() || (!shift && menu_shown());
        done = step_in_program_mode(shift, key) || (menu_rows && catalog_ring(key)) ||
               (!program_mode() && back_step_outside(shift, key));
    }
    if (!done) {
        // Number entry is asked first: while a unit is typed an ALPHA menu is in front, and the
        // key must reach the entry and not the ALPHA handler.
        if (number_entry_own().mode != 0) key_entry_keydown(shift, key);
        else if (arg_entry_own().active) key_arg_entry_keydown(shift, key);
        else if (alpha_menu_frontmost()) key_alpha_keydown(shift, key);
        else key_normal_keydown(shift, key);
    }
    *repeat = key_repeat_own().kind;
}
