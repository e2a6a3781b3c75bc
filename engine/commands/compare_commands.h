// Tests against a named value: X=? X≠? X<? X>? X≤? X≥? compare X with the
// value of a register, stack register or variable (the command's argument),
// 0=? ... 0≥? compare zero with it (zero on the left).  Also CPXMAT?, CSLD?
// and TYPE?.  Tests answer 12 or 13 and never change the stack.
#pragma once

#include "core/command_table.h"
#include "numbers/errors.h"

struct Value;

// The value a comparison works on: a copy of the named value, owned here and
// freed when the test ends, and the error met while fetching it.
struct TestOperand {
    Value *value = nullptr;   // owned copy; null after an error
    ErrorCode error = 0;      // 0, or why no value could be had
};
// Fetches a copy of what arg names (IND forms resolved).  numeric: only a
// real or a unit value will do; a string sets 1, another kind 4.
void test_operand_init(TestOperand *holder, CommandArg *arg, bool numeric);
void test_operand_free(TestOperand *holder);

// Yes when the stack-lift-disabled state saved for the caller is set: the
// top return frame's copy, or the top level's when no frame exists.
ErrorCode cmd_csld_q(CommandArg *arg);
// X becomes its kind code (1 real ... 11 variable reference); X to LASTx.
ErrorCode cmd_type_q(CommandArg *arg);
