// The stack-mode switches and the commands that work on stack levels by
// number: 4STK, NSTK, L4STK, LNSTK, DEPTH, DROP, DROPN, DUP, DUPN, PICK,
// UNPICK, R-down N and R-up N.  Levels count from 1 (X).  On four levels a
// drop fills the bottom with zeros, a lift loses T.
#pragma once

#include "core/command_handlers.h"
#include "core/command_table.h"
#include "numbers/errors.h"

// Leaves the dynamic stack: the top four levels stay, missing ones become
// zeros below them.  Does nothing on four levels.  The array is trimmed to
// four slots only when called as a command (arg not null): the return stack
// passes none when it gives a function four levels of its own.  34 leaves the
// stack as it was.
ErrorCode cmd_4stk(CommandArg *arg);
ErrorCode cmd_nstk(CommandArg *arg);    // flag 80 set, the items kept
ErrorCode cmd_l4stk(CommandArg *arg);   // 11 unless a program runs
ErrorCode cmd_drop_key(CommandArg *arg);   // DROP of the backspace key: clears flag 22 too
