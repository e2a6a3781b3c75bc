// Command arguments as values: resolving IND forms and reading an argument
// as an integer.
//
// Only the stack forms resolve for now: there are no variables or numbered
// registers yet, so IND of a register answers "Size Error" (no "REGS") and
// IND of a name "Nonexistent", which is what an empty memory gives.
#pragma once

#include "core/command_arg.h"
#include "core/errors.h"

// Turns an IND form into the direct argument in place.  A real becomes a
// number argument (its magnitude truncated; 2^31 and above become
// 2147483647); a string becomes a name (empty: 11, longer than 7: 42); any
// other kind 4.  IND ST beyond the dynamic stack's depth: 10.  Arguments
// that are not IND forms are left alone.
ErrorCode val_resolve_indirect_arg(CommandArg *arg);

// The integer of an argument after resolving IND: a number argument gives
// its number (never negative); a name 1; any other kind 4.
ErrorCode val_arg_to_int(CommandArg *arg, int *out);
