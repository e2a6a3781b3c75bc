// The menu part of normal mode: which shown menu takes a key, and what the
// generic, custom, programmable, variable and catalogue menus do with it.
// Keys no menu takes act as printed on the keyboard (key_normal.cpp).
//
// Map of this header:
//   the menu part and its shared steps
//   variable menus
//   catalogue, units applied to X, collected references
#pragma once

#include "core/command_arg.h"

struct Value;

// ---- the menu part and its shared steps --------------------------------------------------
// Acts on the key when a shown menu (levels 2 to 5, none on 0 or 1) takes it;
// false when the key goes on to the keyboard's own roles.
bool key_menu_keydown(bool shift, int key);
// After a menu key left key_pending().command and key_pending().arg: in program mode the
// line is recorded (or an embedded equation's EVAL toggled), then a
// transient menu is removed and the display redrawn.
void key_record_chosen_command();
// Removes the menu of that level when it is transient: level 2 always,
// level 3 unless menu_state().keep_row is set.
void key_drop_transient_menu(int level);
void key_trace_name(const char *name);   // trace print of a name, nothing without a printer
// Leaves the command pending with the name as its argument (AK_NAME).
void key_pend_name(int command, const char *name, int length);
bool key_is_reference(const Value *v);   // a directory, program or variable reference

// ---- variable menus -----------------------------------------------------------------------
// Menus 55, 74 and 79 on that level; false when the key is not theirs.
bool key_varmenu_keydown(int id, bool shift, int key);
// The solver's (true) or integrator's program selection: the program
// catalogue when a program declares MVAR variables, else the solver's or
// integrator's menu.
void key_select_solve_program(bool solver);
// VIEW of the variable as a timed message: name=value for 2 s, or the error.
void key_view_variable_timed(const char *name, int length);
// Program mode: STO "name" (VIEW "name" when shifted) after the current line.
void key_record_variable_line(const char *name, int length, bool shift);

// ---- catalogue ------------------------------------------------------------------------------
bool key_catalog_keydown(int level, bool shift, int key);
// The section EXIT climbs to from a catalogue section (the skin's layout
// bits decide between the two top rows); -1 from a top row.
int key_catalog_exit_target(int section);
// Applies a unit name to X (shifted: its reciprocal), or in program mode to
// the number line; beeps when it cannot.
void key_apply_unit(const char *name, int length, bool shift);
// Adds the reference to X (or toggles it in a list of references); takes it.
void key_collect_reference(Value *ref);
