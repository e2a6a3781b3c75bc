// The unit commands: CONVERT, UBASE, UVAL, UFACT, ->UNIT, UNIT->, N+U and
// UNIT?.  The invocation has checked the argument count and kinds of the
// command table before a handler runs; a failing handler leaves the stack
// as it was.
#pragma once

#include "core/command_numbers.h"
#include "core/command_table.h"

ErrorCode cmd_convert(CommandArg *arg);    // Y in X's unit
ErrorCode cmd_ubase(CommandArg *arg);      // X in base units
ErrorCode cmd_uval(CommandArg *arg);       // X's number
ErrorCode cmd_ufact(CommandArg *arg);      // X's unit factored out of Y
ErrorCode cmd_to_unit(CommandArg *arg);    // Y's number with X's unit (X a unit or a string)
ErrorCode cmd_unit_to(CommandArg *arg);    // X split into its number and 1 with its unit
ErrorCode cmd_n_plus_u(CommandArg *arg);   // pushes the program step's number with its unit
ErrorCode cmd_unit_q(CommandArg *arg);     // 12 for a unit X, 13 otherwise

// Command numbers (keep in the order of command_table).

#include "core/command_handlers.h"
