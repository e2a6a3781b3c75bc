// The flag commands SF, CF, FS?, FC?, FS?C, FC?C, the tests of X against
// zero and against Y, the kind tests REAL?, CPX?, STR?, MAT?, and DIM?.
// A test answers 12 (Yes) or 13 (No) and leaves the stack alone: a running
// program skips its next step after No (unless that step is END).
#pragma once

#include "core/command_table.h"
#include "numbers/errors.h"

// The flag commands take flag n, 0 to 99 (IND forms resolved): 6 for a stack
// register or 100 and up, 1 for a name; SF, CF, FS?C and FC?C refuse the
// system flags 36-80 with 11.  The computed flags answer from the state they
// stand for.
//
// X=0? ... X≥0? test X (real, or a unit value's number whatever its unit)
// against 0.  X=Y? ... X≥Y? test X against Y: equality of any kinds; the
// order of reals and unit values (unit values are converted to a common
// unit; 45 when they do not match).
//
// MAT? answers Yes for a real or a complex matrix.  DIM? sets Y := rows,
// X := columns; the matrix goes to LASTx.

// The six flag operations, in the order the flag commands number them.
enum FlagOp : int { FLAG_OP_SF, FLAG_OP_CF, FLAG_OP_FS, FLAG_OP_FC, FLAG_OP_FS_C, FLAG_OP_FC_C };

// The body of SF, CF, FS?, FC?, FS?C and FC?C for flag n (a stack-register
// argument is the caller's 6): 6 for 100 and up, 11 for the system flags
// 36-80 except under FS? and FC?; computed flags answer from engine state.
ErrorCode flag_command(int op, int n);
// Answers a computed flag: 12 Yes or 13 No for tests, 0 for SF and CF, 36
// for an operation the flag does not support.
ErrorCode flag_apply_computed(int op, int n);

// 12 for true, 13 for false.
inline ErrorCode test_answer(bool yes) { return yes ? E_YES : E_NO; }
