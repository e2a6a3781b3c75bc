// What the equation list's files share: eqn_list.cpp (the list and its
// keys), eqn_list_prompts.cpp (the prompts) and eqn_list_menus.cpp (the print
// and mode menus).  Included only by those three.
#pragma once

#include "core/command_table.h"
#include "numbers/errors.h"
#include "equations/eqn_list.h"

struct Value;

namespace eqn_list_detail {

// Defined in eqn_list.cpp.
void beep();
void turn_off();
// Entry i of the list; none outside [0, count).
Value *entry(int i);
// The selection is above the first entry or below the last.
bool at_end_position();
// Draws a label on menu key k (1 to 6).
void draw_key(int k, const char *label);
void set_prompt(int p);
void set_timer(int action, int ms);
bool run_on_selected_equation(CommandHandler handler, ErrorCode *result);

// The keys while a prompt is up (eqn_list_prompts.cpp).
EqnKeyAnswer key_prompt(int key, bool shifted);

// The number being keyed in for SIZE, WSIZE or a display mode (eqn_list_menus.cpp).
void draw_numeric_entry();

}  // namespace eqn_list_detail
