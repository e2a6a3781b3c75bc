// The stack and arithmetic commands: CLX, ENTER, X<>Y, R-down, R-up, +/-,
// the four operations, LASTX and COMPLEX.  The dispatcher has checked the
// argument count and the kinds; each handler fails before it changes
// anything and changes the stack only through the stack's result helpers.
#pragma once

#include "core/command_handlers.h"
#include "core/command_numbers.h"
#include "core/command_table.h"

struct Value;

ErrorCode cmd_div(CommandArg *arg);      // Y / X; 32 while a linear solution runs
ErrorCode cmd_mul(CommandArg *arg);      // Y x X; 32 while a matrix product runs
ErrorCode cmd_minus(CommandArg *arg);    // Y - X
ErrorCode cmd_plus(CommandArg *arg);     // Y + X

// Completions of / and x: the code when it is not 0, else the result
// replaces Y and X (the old X goes to LASTx).
ErrorCode num_div_complete(ErrorCode code, Value *result);
ErrorCode num_mul_complete(ErrorCode code, Value *result);
