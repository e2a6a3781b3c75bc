// The menus built from the user's own data: the variable menu (menu 55) of
// a program's MVAR steps or of an equation, the custom menu (39 to 41) of
// the ASSIGN keys, and the programmable menu (54) of KEY n GTO/XEQ.
//
// Map of this header:
//   variable menu: state, sources, opening, drawing
//   custom menu
//   programmable menu
#pragma once

#include "core/command_numbers.h"
#include <cstdint>

#include "core/command_arg.h"
#include "core/command_handlers.h"
#include "core/command_table.h"
#include "numbers/errors.h"

struct Value;

// ---- variable menu ---------------------------------------------------------------
constexpr int VARMENU_NAME_MAX = 7;

// The variable menu's record, written by the menu module only
// (display/menus_own.h).
struct VarMenuState {
    int role = 0;                        // the menu's kind: 0 plain, 1 the solver's, 4-6 with an STK key
    char label[VARMENU_NAME_MAX] = {};   // the program source; length 0 none
    int label_length = 0;
    Value *equation = nullptr;           // the equation source (owned); none
    int rows = 0;                        // rows of six MVAR names
    int row = 0;                         // the row shown, 0-based
    char key_labels[6][VARMENU_NAME_MAX] = {};  // the current row as drawn
    int key_lengths[6] = {};
};
namespace menu_detail { extern VarMenuState varmenu; }  // written by the menu module only
inline const VarMenuState &varmenu_state() { return menu_detail::varmenu; }

// The variable menu's kind (VarMenuState::role) and the row shown.
void menu_set_varmenu_role(int role);
void menu_set_varmenu_row(int row);
// Memory clear: no rows, row 0, kind 0, no key labels.
void menu_forget_varmenu_rows();

void menu_set_varmenu_program(const char *name, int length);
// Makes a duplicate of the equation the source; false when it cannot be made.
bool menu_set_varmenu_equation(const Value *equation);
void menu_clear_varmenu();
ErrorCode menu_open_program_varmenu(const char *name, int length, int kind);
ErrorCode menu_open_equation_varmenu(const Value *equation, int kind);
// Draws the current row when the application level shows menu 55; closes the
// menu when its label or its MVAR steps are gone.
void menu_draw_varmenu();
bool menu_varmenu_has_more_rows();

// The number of MVAR steps right after that label (0 when none or not found).
int menu_count_label_mvars(const char *name, int length);
// The name of the n-th of those MVAR steps (0-based); false past the last.
bool menu_label_mvar_name(const char *name, int length, int n, char *out, int *out_length);

// ---- custom menu -----------------------------------------------------------------
constexpr int CUSTOM_KEYS = 18;

// The custom and programmable menus' record, written by the menu module only
// (display/menus_own.h).
struct UserMenuState {
    char custom_labels[3][6][7] = {};  // ASSIGN labels of custom rows 39..41
    int custom_lens[3][6] = {};        // their lengths, 0 unassigned
    CommandArg prog_args[9] = {};      // KEY 1..9 targets; ARGTYPE_NONE unset
    bool prog_is_gto[9] = {};          // KEY n GTO (true) or KEY n XEQ
    char prog_labels[6][7] = {};       // the programmable menu's row as drawn
    int prog_label_lens[6] = {};
};
namespace menu_detail { extern UserMenuState user; }  // written by the menu module only
inline const UserMenuState &user_menu() { return menu_detail::user; }

void menu_assign_custom_key(int key, const char *text, int length);   // key 1..18
void menu_get_custom_label(int key, char *buffer, int *length);       // 7 bytes
void menu_clear_custom();
// Draws custom row 39..41: the assignments, or in local-label mode the
// letters and XEQ.  assigning: the key of an ASSIGN is being chosen.
void menu_draw_custom_row(int id, bool assigning);

// ---- programmable menu -----------------------------------------------------------

void menu_set_prog_key(int key, bool gto, const CommandArg &target);  // key 1..9
void menu_clear_prog_menu();
bool menu_prog_has_more_keys();  // KEY 7 or KEY 8 has a target
void menu_draw_prog_menu();
// Runs the assignment of key 1..9 while the programmable menu is shown.
void menu_run_prog_key(int key);

// The key wait of GETKEY: getkey_waiting lives with the run loop
// (core/run_loop.h), key_flags().getkey1_mode with the key handling (core/keys.h).
