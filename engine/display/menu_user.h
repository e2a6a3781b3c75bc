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
#include "core/errors.h"

struct Value;

// ---- variable menu ---------------------------------------------------------------
constexpr int VARMENU_NAME_MAX = 7;

extern int varmenu_role;  // the menu's kind: 0 plain, 1 the solver's, 4-6 with an STK key
extern char varmenu_label[VARMENU_NAME_MAX];  // the program source; length 0 none
extern int varmenu_label_length;
extern Value *varmenu_equation;               // the equation source (owned); none
extern int varmenu_rows;
extern int varmenu_row;
extern char varmenu_key_labels[6][VARMENU_NAME_MAX];  // the current row as drawn
extern int varmenu_key_lengths[6];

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
extern char custom_key_labels[3][6][7];
extern int custom_key_lens[3][6];

void menu_assign_custom_key(int key, const char *text, int length);   // key 1..18
void menu_get_custom_label(int key, char *buffer, int *length);       // 7 bytes
void menu_clear_custom();
// Draws custom row 39..41: the assignments, or in local-label mode the
// letters and XEQ.  assigning: the key of an ASSIGN is being chosen.
void menu_draw_custom_row(int id, bool assigning);

// ---- programmable menu -----------------------------------------------------------
extern CommandArg prog_key_args[9];
extern bool prog_key_is_gto[9];
extern char prog_labels[6][7];
extern int prog_label_lens[6];

void menu_set_prog_key(int key, bool gto, const CommandArg &target);  // key 1..9
void menu_clear_prog_menu();
bool menu_prog_has_more_keys();  // KEY 7 or KEY 8 has a target
void menu_draw_prog_menu();
// Runs the assignment of key 1..9 while the programmable menu is shown.
void menu_run_prog_key(int key);

// The key wait of GETKEY: getkey_waiting lives with the run loop
// (core/run_loop.h), key_flags().getkey1_mode with the key handling (core/keys.h).
