// The integer machine: the base modes (BINM, OCTM, DECM, HEXM, A...F), the
// word size and the signed and wrap modes, integer arithmetic (BASE+, BASE-,
// BASE*, BASE/, BASE+/-), bitwise logic, BIT?, ROTXY, and the octal digit
// conversions ->DEC and ->OCT.  Stack numbers stay reals; each command turns
// its operands into integers of the word size, computes exactly and pushes
// a real again.
#pragma once

#include "core/command_numbers.h"
#include "core/command_table.h"

// Writes the base (other bases: decimal) and prints the stack trace when it
// changed.  Unless keep_menu, the A...F menu on the application level gives
// way to the BASE menu.
void base_set_mode(int base, bool keep_menu);
// Switches to a base; a running program also opens the BASE menu.
ErrorCode base_select(int base);
// The exit callback of the BASE menus: leaving them for any other menu (or
// closing every menu) returns the calculator to decimal.
ErrorCode base_menu_exit(int next_id, bool exit_all);
// Installs base_menu_exit (the engine's registration step).
void base_register();
