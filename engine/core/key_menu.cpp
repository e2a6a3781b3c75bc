// Menu keys of the generic, programmable, custom and application menus, and
// the rows and EXIT of a shown menu.  The variable menus and the catalogue
// have their own files; keys no menu takes go back to the keyboard roles.
//
// Map of this file:
//   shared steps (trace, transient menus, recording a chosen command)
//   custom menus
//   application menus with keys of their own
//   generic items, rows and EXIT
//   key_menu_keydown
#include "vornak_keys.h"
#include "core/command_numbers.h"
#include <cstring>

#include "commands/finance.h"
#include "core/command_table.h"
#include "core/key_menus.h"
#include "core/keys.h"
#include "core/key_state_own.h"
#include "core/program.h"
#include "core/run_loop.h"
#include "display/catalog.h"
#include "display/disp_bitmap.h"
#include "display/disp_error.h"
#include "display/menu_levels.h"
#include "display/plot.h"
#include "display/print_trace.h"
#include "display/redisplay.h"
#include "core/key_screens.h"
#include "matrix/mat_editor.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/unit_expr.h"
#include "numbers/value.h"
#include "memory/variables.h"

// Handles a key while a menu is shown and turns it into a pending command, a program step, another
// menu or an error. key_menu_keydown finds the menu in charge and routes the key by menu kind; a
// false result hands the key back. A chosen command goes into the pending record, where
// key_record_chosen_command makes it a program step in program mode or leaves it for key up to
// run. Flag 72 turns the custom menus from assigned names to local label letters.
constexpr int FLAG_LOCAL_LABEL_MENU = 72;

static bool program_mode() { return flag_is_set(FLAG_PROGRAM_MODE); }

// ---- shared steps ----------------------------------------------------------------------------
void key_trace_name(const char *name) {
    print_trace_name(name, static_cast<int>(std::strlen(name)));
}

// The catalogue closes after a choice, and so does the main level unless its row is to be kept.
// Menus on other levels stay.
void key_drop_transient_menu(int level) {
    if (level == MENU_LEVEL_CATALOG || (level == MENU_LEVEL_MAIN && !menu_state().keep_row)) menu_set(level, -1);
}

// The command and argument must already be pending. Outside program mode, and for immediate
// commands, it returns with them untouched so that key up runs them.
void key_record_chosen_command() {
    int command = key_pending_own().command;
    if (!program_mode()) return;
    if (command_is_valid(command) && (command_table[command].flags & CMD_IMMEDIATE) != 0) return;
    // Switching an embedded equation between its plain and its EVAL form
    // belongs to program editing; until it offers that, the EVAL line is
    // inserted like any other.
    int offset = prog_state().pos.offset;
    // The insertion moves offset to the new step, which becomes the position; after an END the
    // position is 0 instead.
    if (prog_insert_step_after(&offset, command, &key_pending_own().arg, nullptr)) {
        prog_set_offset(command == CMD_END ? 0 : offset);
        disp_set_prgm_row(disp_screen().prgm_row + 1);
    }
    // Cleared even if the insertion failed, so key up does not run a command meant for the
    // program.
    key_pending_own().command = PENDING_NONE;
    int level = menu_top_level();
    if (level == MENU_LEVEL_CATALOG) {
        // Like key_drop_transient_menu, except that a catalogue on the main level showing its
        // directories section stays open.
        menu_set(level, -1);
    } else if (level == MENU_LEVEL_MAIN && !menu_state().keep_row &&
               !(menu_state().levels[level] == MENUID_CATALOG && catalog_get_section() == CATSECT_DIRS)) {
        menu_set(level, -1);
    }
    disp_redisplay();
}

// The argument is reset, then filled with the name and its length. A name longer than
// AK_NAME_CAPACITY is cut, and no terminating zero is added, so readers must use the length.
void key_pend_name(int command, const char *name, int length) {
    key_pending_own().command = command;
    key_pending_own().arg = CommandArg{};
    key_pending_own().arg.kind = AK_NAME;
    if (length > AK_NAME_CAPACITY) length = AK_NAME_CAPACITY;
    key_pending_own().arg.length = static_cast<uint16_t>(length);
    std::memcpy(key_pending_own().arg.payload.text, name, static_cast<size_t>(length));
}

bool key_is_reference(const Value *v) {
    return v != nullptr && (v->kind == VK_DIR_REF || v->kind == VK_PROGRAM_REF || v->kind == VK_VAR_REF);
}

static bool x_takes_unit() {
    // Tested first, as an empty stack has no X to look at.
    if (stack_top_index() < 0) return false;
    int kind = stack_x()->kind;
    return kind == VK_REAL || kind == VK_UNIT;
}

// ---- custom menus --------------------------------------------------------------------------------
static void custom_local_label_key(int menu, bool shift, int k) {
    // The sixth key carries no letter; it offers XEQ, or GTO with shift, for a label still to be
    // given.
    if (k == 5) return key_invoke_command(shift ? CMD_GTO : CMD_XEQ);
    key_pending_own().command = CMD_XEQ;
    key_pending_own().arg = CommandArg{};
    key_pending_own().arg.kind = AK_LOCAL_LABEL;
    // Key 2 of the first custom menu gives 'C', or 'c' with shift. On the other rows the letters
    // start at 'F', so key 2 gives 'H' and shift makes no difference.
    key_pending_own().arg.payload.letter = static_cast<char>(menu == MENUID_CUSTOM1 ? (shift ? 'a' : 'A') + k : 'F' + k);
    // Outside program mode the XEQ stays pending and runs at key up.
    if (!program_mode()) return;
    int offset = prog_state().pos.offset;
    if (prog_insert_step_after(&offset, CMD_XEQ, &key_pending_own().arg, nullptr)) {
        prog_set_offset(offset);
        disp_set_prgm_row(disp_screen().prgm_row + 1);
    }
    key_pending_own().command = PENDING_NONE;
    disp_redisplay();
}

// A command named by a custom key, with the few that act at once.
static void custom_command_key(int command) {
    if (command == CMD_CLALL_ASK) {
        key_flags_own().confirm_clear_all = true;
        menu_set(MENU_LEVEL_ALPHA, -1);
        // Nothing may stay pending while the question is open, or key up would act on it.
        key_pending_own().command = PENDING_NONE;
        return disp_redisplay();
    }
    if (command == CMD_CLV || command == CMD_PRV || command == CMD_LCLV) {
        key_pending_own().command = PENDING_NONE;
        // With no variables there is nothing to choose from, so the error comes at once. In
        // program mode the test is skipped, since the command is to become a step.
        if (!program_mode() && dir_current() != nullptr && dir_current()->variable_count == 0) {
            disp_show_error(E_NO_VARIABLES);
            return disp_redisplay();
        }
        return key_invoke_command(command);
    }
    // While a program is edited these keys move through it and are not recorded as steps. The
    // repeat is armed as the shifted arrow key, so holding the custom key goes on moving.
    if (program_mode() && (command == CMD_SST || command == CMD_SST_UP || command == CMD_SST_OVER)) {
        key_sst();
        key_pending_own().command = PENDING_NONE;
        disp_redisplay();
        return key_arm_repeat(REPEAT_MOVE, true, KEY_DOWN);
    }
    if (command == CMD_BST) {
        key_bst();
        if (program_mode()) {
            disp_redisplay();
            key_pending_own().command = PENDING_NONE;
        } else {
            // Program mode is set just for this redraw, so the step reached is visible. The
            // cancelled state then makes key up bring back the normal display.
            flag_set(FLAG_PROGRAM_MODE);
            disp_redisplay();
            flag_clear(FLAG_PROGRAM_MODE);
            key_pending_own().command = PENDING_CANCELLED;
        }
        return key_arm_repeat(REPEAT_MOVE, true, KEY_UP);
    }
    // A command that needs an argument goes to key_invoke_command; one without is complete and can
    // be pended or recorded directly.
    if (command_table[command].arg_type != ARG_NONE) {
        key_pending_own().command = PENDING_NONE;
        return key_invoke_command(command);
    }
    key_pending_own().command = command;
    key_pending_own().arg = CommandArg{};
    key_record_chosen_command();
}

// A name is tried as a global label, a variable, a command and a unit, in that order, so a label
// hides a variable of the same name and a variable hides a command.
static void custom_key(int menu, bool shift, int k) {
    if (flag_is_set(FLAG_LOCAL_LABEL_MENU)) return custom_local_label_key(menu, shift, k);
    char name[7];
    int length;
    // Custom keys are numbered from 1 across the menus, six to a menu: key 2 of the second menu is
    // 6 * 1 + 2 + 1 = 9. This needs the custom menu ids to be consecutive.
    menu_get_custom_label(6 * (menu - MENUID_CUSTOM1) + k + 1, name, &length);
    if (length == 0) return disp_beep_error();
    ProgramPosition found;
    if (prog_find_global_label(name, length, &found)) {
        key_pend_name(CMD_XEQ, name, length);
        return key_record_chosen_command();
    }
    DirSlot slot = var_resolve(name, length, false, false);
    if (slot.index != -1) {
        Value *v = var_value_of_handle(slot);
        // A variable holding a unit is applied to X if X is a real or a unit; otherwise it is
        // recalled like any other variable.
        if (v != nullptr && v->kind == VK_UNIT && x_takes_unit()) return key_apply_unit(name, length, shift);
        key_pend_name(CMD_RCL, name, length);
        return key_record_chosen_command();
    }
    int command = key_find_command_by_name(name, length);
    if (command >= 0) return custom_command_key(command);
    if (unit_check_names(name, length)) {
        if (x_takes_unit()) return key_apply_unit(name, length, shift);
        return disp_beep_error();
    }
    // A name that matches nothing is still pended as XEQ, so a program can call a label that does
    // not exist yet.
    key_pend_name(CMD_XEQ, name, length);
    key_record_chosen_command();
}

// ---- application menus with keys of their own --------------------------------------------------
static void show_if_error(ErrorCode err) {
    if (err != E_NONE) disp_show_error(err);
}

// Takes the keys that differ from the menu table and returns false for the others, which then go
// to generic_item.
static bool app_menu_key(int menu, bool shift, int k) {
    if (menu == MENUID_TVM_AMORT && shift && k == 0) {
        show_if_error(fin_amort_show_status(0));
    } else if (menu == MENUID_TVM_TABLE && shift && k <= 2) {
        show_if_error(fin_amort_show_param(k));
    } else if (menu == MENUID_PLOT && shift && k <= 4) {
        show_if_error(plot_show_function(k));
    } else if (menu == MENUID_PLOT_PARAM && !program_mode() && k <= 1) {
        // Keys 0 and 1 pass 4 and 5. This branch redraws and returns early, leaving the pending
        // command as plot_open_varmenu left it.
        show_if_error(plot_open_varmenu(k + 4, MENU_EXIT_PLOT_PARAM));
        disp_redisplay();
        return true;
    } else if (menu == MENUID_PLOT_VIEW && shift && k <= 4) {
        show_if_error(plot_show_limit(k));
    } else {
        return false;
    }
    // PENDING_NONE and not PENDING_CANCELLED, because key up redraws for the latter and would draw
    // over what was just shown.
    key_pending_own().command = PENDING_NONE;
    return true;
}

// ---- generic items, rows and EXIT ----------------------------------------------------------------
// Shifted keys of a few menus keep the shifted function of their key.
static int shifted_command(int menu, int k, int command) {
    // Indexed by menu key, 0 to 5; it replaces the whole row, while the other menus listed here
    // change a single key.
    static const int top_fcn[6] = {145, 25, 23, 19, 21, CMD_GTO};
    if (menu == MENUID_TOP_FCN) return top_fcn[k];
    if (menu == MENUID_PGM_FCN1 && k == 5) return CMD_GTO;
    if (menu == MENUID_STAT1 && k == 0) return 145;
    return command;
}

static void generic_item(int level, int menu, bool shift, int k) {
    const MenuItem &item = menu_def(menu)->items[k];
    if (menu_item_is_command(item)) {
        int command = menu_item_command(item);
        if (shift) command = shifted_command(menu, k, command);
        // Closed before the command is invoked, so a menu the command opens on that level is not
        // closed again.
        key_drop_transient_menu(level);
        // An empty key in program mode is pended without being recorded, so key up redraws and no
        // step is added.
        if (program_mode() && command == CMD_NULL) key_pending_own().command = CMD_NULL;
        else key_invoke_command(command);
        return;
    }
    // Tested before the range check below, which would discard id 1.
    if (item.id == 1 && (menu == MENUID_SOLVE || menu == MENUID_INTEG)) {
        key_trace_name("EQN");
        if (const EquationListDoor *list = key_equation_list()) show_if_error(list->open(menu == MENUID_SOLVE ? 15 : 16));
        return;
    }
    // Keys whose label comes from other state (id 0), characters and ids
    // outside the table open nothing.
    if (item.id < 2 || item.id >= MENU_COUNT) return;
    print_trace_name(item.title, item.title_length);
    menu_set(level, item.id);
    disp_redisplay();
}

static void step_rows(int level, int menu, int key) {
    if (menu >= MENUID_CUSTOM1 && menu <= MENUID_CUSTOM3 && flag_is_set(FLAG_LOCAL_LABEL_MENU)) {
        // With local labels there are two rows of letters, so either arrow switches to the other
        // one.
        menu_set(level, menu == MENUID_CUSTOM1 ? MENUID_CUSTOM2 : MENUID_CUSTOM1);
    } else {
        const MenuDef *def = menu_def(menu);
        int to = key == KEY_UP ? def->prev : def->next;
        // A neighbour of -1 means there is no further row, and the menu stays.
        if (to != -1) menu_set(level, to);
    }
    disp_redisplay();
}

static void exit_menu(int level, int menu) {
    key_trace_name("EXIT");
    if (level == MENU_LEVEL_APP && (menu == MENUID_MATRIX_EDIT1 || menu == MENUID_MATRIX_EDIT2) &&
        mat_exit_nested_level()) {
        key_pending_own().command = PENDING_CANCELLED;
        return;
    }
    menu_set(level, menu_def(menu)->parent);
    // Nothing is redrawn here; the cancelled state makes key up do it.
    key_pending_own().command = PENDING_CANCELLED;
}

// ---- key_menu_keydown -------------------------------------------------------------------------------
static bool programmable_key(bool shift, int key) {
    // Menu keys count from 0 and programmable keys from 1, so the arrows and EXIT follow as 7, 8
    // and 9. Shifted arrows are refused, but EXIT is taken with or without shift.
    int k = key_menu_index(key);
    if (k >= 0) menu_run_prog_key(k + 1);
    else if (!shift && key == KEY_UP) menu_run_prog_key(7);
    else if (!shift && key == KEY_DOWN) menu_run_prog_key(8);
    else if (key == KEY_EXIT) menu_run_prog_key(9);
    else return false;
    return true;
}

bool key_menu_keydown(bool shift, int key) {
    // A menu on the argument or ALPHA level takes precedence, so its keys are handed back to the
    // caller.
    if (menu_state().levels[MENU_LEVEL_ARG] != -1 || menu_state().levels[MENU_LEVEL_ALPHA] != -1) return false;
    int level = -1;
    // The first occupied level from the catalogue to the application level is in charge; menus on
    // later levels do not see the key.
    for (int l = MENU_LEVEL_CATALOG; l <= MENU_LEVEL_APP && level < 0; l++)
        if (menu_state().levels[l] != -1) level = l;
    if (level < 0) return false;
    int menu = menu_state().levels[level];
    if (menu_def(menu) == nullptr) return false;
    if (menu == MENUID_PROGRAMMABLE) return programmable_key(shift, key);
    // A key that key_varmenu_keydown refuses falls through to the general handling below, so rows
    // and EXIT still work in these menus.
    if ((menu == MENUID_VARMENU || menu == MENUID_INTEG_PARAMS || menu == MENUID_TVM_APP1) &&
        key_varmenu_keydown(menu, shift, key))
        return true;
    // The catalogue's answer is final: a key it refuses goes back to the caller and does not reach
    // the row or EXIT handling here.
    if (menu == MENUID_CATALOG) return key_catalog_keydown(level, shift, key);
    int k = key_menu_index(key);
    if (k >= 0) {
        if (menu >= MENUID_CUSTOM1 && menu <= MENUID_CUSTOM3) custom_key(menu, shift, k);
        else if (!app_menu_key(menu, shift, k)) generic_item(level, menu, shift, k);
        return true;
    }
    // A shifted arrow is not taken and keeps its keyboard function.
    if (!shift && (key == KEY_UP || key == KEY_DOWN)) {
        step_rows(level, menu, key);
        return true;
    }
    if (key == KEY_EXIT) {
        exit_menu(level, menu);
        return true;
    }
    return false;
}
