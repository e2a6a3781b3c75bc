// The program-control commands: labels, jumps, subroutine calls and
// returns, STOP and PSE, the loop counters ISG and DSE, the commands that
// talk to the user from a program (INPUT, PROMPT, VIEW, AVIEW, PRA, CLD),
// the literal steps, ON and OFF.  Also view_show_value, the "name=value"
// line that VIEW, the variable menus and the solver show.
#pragma once

#include "core/command_handlers.h"
#include "core/command_numbers.h"
#include "core/command_table.h"
#include "numbers/real.h"

// The literal steps: a number goes onto the stack as typed numbers do; a
// text replaces ALPHA, or is appended when it starts with the append mark.
ErrorCode cmd_number_literal(CommandArg *arg);
ErrorCode cmd_string_literal(CommandArg *arg);

// GTO's search and move, shared with XEQ: the position is unchanged on failure.
ErrorCode jump_to_label(CommandArg *arg);

// ISG and DSE on a counter found by the argument.
ErrorCode loop_isg_dse(CommandArg *arg, bool is_isg);
// One step of the counter ±ccccc.fffii in place: 12 Yes (go on) or 13 No
// (the program skips its next line).
ErrorCode loop_step_counter(CalcReal *v, bool is_isg);
// The same step in the calculator's arithmetic, for every counter; the one
// above takes an integer path where it can (commands/counter_step.h).
ErrorCode loop_step_counter_general(CalcReal *v, bool is_isg);

// The argument's label ("R05", "ST X", a name), "=" and the value on message
// row 0; with print, printed too (14 when printing is off, stopping a program).
ErrorCode view_show_value(CommandArg *arg, bool print);
