// Keys in normal mode: an entry key starts a number, backspace deletes a
// program line, a shown menu takes its keys, and every other key acts as
// printed on the keyboard (its command, its menu, leaving program mode).
//
// Map of this file:
//   BASE keys and references in X
//   deleting a program line
//   the keys outside menus
//   key_normal_keydown
#include "vornak_keys.h"
#include "core/command_numbers.h"
#include "display/disp_show.h"
#include <cstring>

#include "core/eng.h"
#include "core/key_menus.h"
#include "core/keys.h"
#include "core/key_state_own.h"
#include "core/program.h"
#include "core/run_loop.h"
#include "display/disp_bitmap.h"
#include "display/disp_error.h"
#include "display/disp_toggles.h"
#include "display/menu_levels.h"
#include "display/print_commands.h"
#include "display/redisplay.h"
#include "display/value_text.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "vornak_engine.h"


static bool program_mode() { return flag_is_set(FLAG_PROGRAM_MODE); }

// ---- BASE keys and references in X ------------------------------------------------------------
bool key_base_arith_active() {
    // Both halves must hold: the flag set by shifted 4, and a BASE menu on top. With another menu
    // in front the arithmetic keys give their plain commands even while the flag is still set.
    int top = menu_top_id();
    return key_flags_own().base_keys_active && top >= MENUID_BASE && top <= MENUID_BASE_LOGIC;
}

// X is a reference, or (lists counted) a non-empty list of references only;
// never in program mode, so that these keys record the plain arithmetic.
static bool x_holds_refs(bool lists) {
    if (program_mode() || stack_top_index() < 0) return false;
    Value *x = stack_x();
    if (key_is_reference(x)) return true;
    ListValue *l = lists ? val_as_list(x) : nullptr;
    // An empty list is refused here because the loop below would find no non-reference in it and
    // accept it.
    if (l == nullptr || l->count == 0) return false;
    for (int i = 0; i < l->count; i++)
        if (!key_is_reference(l->body->items[i])) return false;
    return true;
}

// Addition looks at Y, not X, so it needs two stack levels, hence an index of 1 or more.
static bool y_appends() {
    if (program_mode() || stack_top_index() < 1) return false;
    int kind = stack_y()->kind;
    return kind == VK_LIST || kind == VK_STRING;
}

// ---- deleting a program line --------------------------------------------------------------------
static void delete_program_line() {
    int line = prog_offset_to_line(prog_state().pos.offset);
    ProgramEntry *p = prog_current();
    Directory *d = dir_by_id(prog_state().pos.dir);
    if (line == 0 || p == nullptr || d == nullptr) return;
    // The END takes the last two bytes of the code: with code_length 12, offset 10 is the END and
    // offset 9 still belongs to a step.
    bool on_end = prog_state().pos.offset >= p->code_length - 2;
    bool last = prog_state().pos.program == d->program_count - 1;
    ErrorCode err = E_NONE;
    if (on_end && last) {
        // The last END stays: the key only moves up.
    } else if (d != dir_current()) {
        err = E_RESTRICTED_OPERATION;
    } else if (p->flags & PROG_FLAG_LOCKED) {
        err = E_PROGRAM_LOCKED;
    } else if (on_end && (d->programs[prog_state().pos.program + 1].flags & PROG_FLAG_LOCKED)) {
        // Deleting an END also concerns the program behind it, so a lock there stops the deletion
        // too. The index + 1 stays in bounds because the END of the last program went to the first
        // branch.
        err = E_NEXT_PROGRAM_LOCKED;
    } else {
        prog_delete_step(prog_state().pos.offset);
    }
    if (err != E_NONE) {
        disp_show_error(err);
    } else {
        prog_set_offset(prog_line_to_offset(line - 1));
        disp_set_prgm_row(disp_screen().prgm_row - 1);
    }
    disp_redisplay();
}

// ---- the keys outside menus ---------------------------------------------------------------------
static void show_main(int id, const char *name) {
    menu_show_main(id, name, static_cast<int>(std::strlen(name)));
}

// Leaves the redisplay to the caller, since BASE must first check that its menu opened and set its
// flags.
static void show_app_menu(const char *name, int id) {
    key_trace_name(name);
    menu_set(MENU_LEVEL_APP, id);
}

// SHOW: X in full (or the program line, or ALPHA) as a timed message.
static void show_x() {
    disp_show_value();
    key_pending_own().command = PENDING_MSG_HELD;
    host_request_timeout3(2000);
}

// References win over BASE arithmetic, which wins over the plain command. Division accepts only a
// single reference in X, so a list of two references gives CMD_REFCOPY for multiplication but
// CMD_DIV or CMD_BASE_DIV for division.
static int arith_command(int key) {
    switch (key) {
    case KEY_DIV: return x_holds_refs(false) ? CMD_REFFIND : key_base_arith_active() ? CMD_BASE_DIV : CMD_DIV;
    case KEY_MUL: return x_holds_refs(true) ? CMD_REFCOPY : key_base_arith_active() ? CMD_BASE_MUL : CMD_MUL;
    case KEY_SUB: return x_holds_refs(true) ? CMD_REFMOVE : key_base_arith_active() ? CMD_BASE_MINUS : CMD_MINUS;
    default: return y_appends() ? CMD_APPEND : key_base_arith_active() ? CMD_BASE_PLUS : CMD_PLUS;
    }
}

// The command of an unshifted key; -1 none, -2 handled here.
static int unshifted_key(int key) {
    // Indexed by key code, so the entries must stay in the order of the codes.
    static const int plain[KEY_TAN + 1] = {-1,        CMD_SIGMA_PLUS, CMD_1_OVER_X, CMD_SQRT, CMD_LOG,
                                           CMD_LN,    CMD_XEQ,        CMD_STO,      CMD_RCL,  CMD_R_DOWN,
                                           CMD_SIN,   CMD_COS,        CMD_TAN};
    if (key >= KEY_MENU1 && key <= KEY_TAN) return plain[key];
    bool dynamic = flag_is_set(FLAG_DYNAMIC_STACK);
    switch (key) {
    case KEY_ENTER: return dynamic ? CMD_DUP : CMD_ENTER;
    case KEY_SWAP: return CMD_X_SWAP_Y;
    case KEY_SIGN: return key_base_arith_active() ? CMD_BASE_PLUSMINUS : CMD_PLUSMINUS;
    case KEY_BACKSPACE: return dynamic ? CMD_DROP : CMD_CLX;
    case KEY_DIV: case KEY_MUL: case KEY_SUB: case KEY_ADD: return arith_command(key);
    case KEY_DOWN: return CMD_SST;
    case KEY_EXIT:
        // Reached only outside program mode, as keyboard_key handles EXIT there first. An INPUT
        // prompt is given up along with the key.
        key_trace_name("EXIT");
        input_prompt_own().active = 0;
        key_pending_own().command = PENDING_CANCELLED;
        return -2;
    case KEY_RUN_STOP: return CMD_RUN;
    default: return -1;
    }
}

static int shifted_key(int key) {
    static const int plain[KEY_SWAP + 1] = {-1,          CMD_SIGMA_MINUS, CMD_Y_POW_X, CMD_X_POW_2, CMD_10_POW_X,
                                            CMD_E_POW_X, CMD_GTO,         CMD_COMPLEX, CMD_PCT,     CMD_PI,
                                            CMD_ASIN,    CMD_ACOS,        CMD_ATAN,    -1,          CMD_LASTX};
    if (key >= KEY_MENU1 && key <= KEY_SWAP) return plain[key];
    switch (key) {
    case KEY_SIGN: show_main(MENUID_MODES1, "MODES"); break;
    case KEY_EXPONENT: show_main(MENUID_DISP1, "DISP"); break;
    case KEY_BACKSPACE: show_main(MENUID_CLEAR1, "CLEAR"); break;
    case KEY_7: key_select_solve_program(true); break;
    case KEY_8: key_select_solve_program(false); break;
    case KEY_9: show_app_menu("MATRIX", MENUID_MATRIX1); disp_redisplay(); break;
    case KEY_DIV: show_app_menu("STAT", MENUID_STAT1); disp_redisplay(); break;
    case KEY_DOWN: return CMD_SST;
    case KEY_4:
        show_app_menu("BASE", MENUID_BASE);
        // The level is read back after menu_set, so the base keys and the exit kind change only
        // when the BASE menu is really there.
        if (menu_state().levels[MENU_LEVEL_APP] == MENUID_BASE) {
            menu_set_exit_kind(MENU_EXIT_BASE);
            key_flags_own().base_keys_active = true;
            disp_redisplay();
        }
        break;
    case KEY_5: show_main(MENUID_CONVERT1, "CONVERT"); break;
    case KEY_6: show_main(MENUID_FLAGS, "FLAGS"); break;
    case KEY_MUL: show_main(MENUID_PROB, "PROB"); break;
    case KEY_1: return CMD_ASSIGN;
    case KEY_2:
        // In program mode the command is left pending with an empty argument, and the -2 result
        // keeps keyboard_key from invoking it as well.
        if (!program_mode()) return CMD_CUSTOM;
        key_pending_own().command = CMD_CUSTOM;
        key_pending_own().arg = CommandArg{};
        break;
    case KEY_3: show_main(MENUID_PGM_FCN1, "PGM.FCN"); break;
    case KEY_SUB: show_main(MENUID_PRINT1, "PRINT"); break;
    case KEY_0:
        if (disp_modes().skin_flags & 4) return CMD_TVM;
        show_main(MENUID_TOP_FCN, "TOP.FCN");
        break;
    case KEY_RADIX: show_x(); break;
    case KEY_ADD: show_main(MENUID_CATALOG, "CATALOG"); break;
    default: return -1;
    }
    return -2;
}

static void keyboard_key(bool shift, int key) {
    if (shift && key == KEY_ENTER) {
        // A number still waiting for the trace is printed before ALPHA opens; clearing the flag
        // first makes it print once.
        if (key_flags_own().trace_number_pending) {
            key_flags_own().trace_number_pending = false;
            cmd_prx(nullptr);
        }
        key_flags_own().alpha_entry_active = false;
        menu_set(MENU_LEVEL_ALPHA, MENUID_ALPHA1);
        key_trace_name("ALPHA");
        return disp_redisplay();
    }
    // Must come before the command lookup, whose EXIT does not leave program mode. Shift makes no
    // difference here.
    if (key == KEY_EXIT && program_mode()) {
        key_trace_name("EXIT");
        flag_clear(FLAG_PROGRAM_MODE);
        key_pending_own().command = PENDING_CANCELLED;
        return;
    }
    if (key == KEY_UP) {
        dir_clear_return_stack();
        return disp_beep_error();
    }
    // Codes from KEY_COMMAND_BASE up carry the command themselves: KEY_COMMAND_BASE + 7 gives
    // command 7, shifted or not. Both -1 and -2 fail the test below, so nothing is invoked for
    // them.
    int command = key >= KEY_COMMAND_BASE ? key - KEY_COMMAND_BASE
                  : shift                 ? shifted_key(key)
                                          : unshifted_key(key);
    if (command >= 0) key_invoke_command(command);
}

// ---- key_normal_keydown ---------------------------------------------------------------------------
void key_normal_keydown(bool shift, int key) {
    bool disabled;
    // A disabled digit is swallowed: it starts no entry and does not fall through to a menu or to
    // its printed role.
    if (key_base_digit_ok(shift, key, &disabled)) {
        if (!disabled) key_entry_start(shift, key);
        return;
    }
    // Tested before the menus, so a shown menu cannot take this key in program mode. Shifted
    // backspace goes on and can open CLEAR.
    if (program_mode() && !shift && key == KEY_BACKSPACE) return delete_program_line();
    if (key_menu_keydown(shift, key)) return;
    keyboard_key(shift, key);
}
