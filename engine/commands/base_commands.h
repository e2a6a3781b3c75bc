// The integer machine: the base modes (BINM, OCTM, DECM, HEXM, A...F), the
// word size and the signed and wrap modes, integer arithmetic (BASE+, BASE-,
// BASE*, BASE/, BASE+/-), bitwise logic, BIT?, ROTXY, and the octal digit
// conversions ->DEC and ->OCT.  Stack numbers stay reals; each command turns
// its operands into integers of the word size, computes exactly and pushes
// a real again.
#pragma once

#include "core/command_numbers.h"
#include "core/command_table.h"

ErrorCode cmd_binm(CommandArg *arg);
ErrorCode cmd_octm(CommandArg *arg);
ErrorCode cmd_decm(CommandArg *arg);
ErrorCode cmd_hexm(CommandArg *arg);
ErrorCode cmd_a_f(CommandArg *arg);
ErrorCode cmd_wsize(CommandArg *arg);
ErrorCode cmd_wsize_q(CommandArg *arg);
ErrorCode cmd_breset(CommandArg *arg);
ErrorCode cmd_and(CommandArg *arg);
ErrorCode cmd_or(CommandArg *arg);
ErrorCode cmd_xor(CommandArg *arg);
ErrorCode cmd_not(CommandArg *arg);
ErrorCode cmd_base_plus(CommandArg *arg);
ErrorCode cmd_base_minus(CommandArg *arg);
ErrorCode cmd_base_mul(CommandArg *arg);
ErrorCode cmd_base_div(CommandArg *arg);
ErrorCode cmd_base_plusminus(CommandArg *arg);
ErrorCode cmd_bit_q(CommandArg *arg);
ErrorCode cmd_rotxy(CommandArg *arg);
ErrorCode cmd_to_dec(CommandArg *arg);
ErrorCode cmd_to_oct(CommandArg *arg);

// Switches to a base; a running program also opens the BASE menu.
ErrorCode base_select(int base);
// The exit callback of the BASE menus: leaving them for any other menu (or
// closing every menu) returns the calculator to decimal.
ErrorCode base_menu_exit(int next_id, bool exit_all);

#include "core/command_handlers.h"
