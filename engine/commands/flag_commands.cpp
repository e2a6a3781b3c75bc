// The flag commands and the tests that look at the stack only.
//
// Map of this file:
//   flag commands
//   X against zero
//   X against Y
//   kind tests, DIM?
#include "commands/flag_commands.h"
#include "core/command_handlers.h"

#include "core/command_numbers.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "numbers/value_compare.h"

// ---- flag commands -----------------------------------------------------------------------
static ErrorCode flag_op(CommandArg *arg, int op) {
    if (arg->kind == AK_STACK) return E_NONEXISTENT;
    int32_t n = 0;
    ErrorCode e = val_arg_to_int(arg, &n);
    if (e != E_NONE) return e;
    return flag_command(op, n);
}

ErrorCode cmd_sf(CommandArg *arg) { return flag_op(arg, FLAG_OP_SF); }
ErrorCode cmd_cf(CommandArg *arg) { return flag_op(arg, FLAG_OP_CF); }
ErrorCode cmd_fs_q(CommandArg *arg) { return flag_op(arg, FLAG_OP_FS); }
ErrorCode cmd_fc_q(CommandArg *arg) { return flag_op(arg, FLAG_OP_FC); }
ErrorCode cmd_fs_q_c(CommandArg *arg) { return flag_op(arg, FLAG_OP_FS_C); }
ErrorCode cmd_fc_q_c(CommandArg *arg) { return flag_op(arg, FLAG_OP_FC_C); }

// ---- X against zero --------------------------------------------------------------------------
// The dispatcher lets only a real or a unit value through.
static const CalcReal &x_number() {
    Value *x = stack_x();
    if (UnitValue *u = val_as_unit(x)) return u->x;
    return val_real(x)->x;
}

static const CalcReal &zero() {
    static const CalcReal z = real_from_int(0);
    return z;
}

ErrorCode cmd_x_eq_0_q(CommandArg *) { return test_answer(real_eq(x_number(), zero())); }
ErrorCode cmd_x_ne_0_q(CommandArg *) { return test_answer(!real_eq(x_number(), zero())); }
ErrorCode cmd_x_lt_0_q(CommandArg *) { return test_answer(real_lt(x_number(), zero())); }
ErrorCode cmd_x_gt_0_q(CommandArg *) { return test_answer(real_gt(x_number(), zero())); }
ErrorCode cmd_x_le_0_q(CommandArg *) { return test_answer(real_le(x_number(), zero())); }
ErrorCode cmd_x_ge_0_q(CommandArg *) { return test_answer(real_ge(x_number(), zero())); }

// ---- X against Y -------------------------------------------------------------------------------
static bool x_equals_y() { return val_equal(stack_x(), stack_y()); }
static ErrorCode x_against_y(char op) {
    return val_compare_op(stack_x(), stack_y(), op);
}

ErrorCode cmd_x_eq_y_q(CommandArg *) { return test_answer(x_equals_y()); }
ErrorCode cmd_x_ne_y_q(CommandArg *) { return test_answer(!x_equals_y()); }
ErrorCode cmd_x_lt_y_q(CommandArg *) { return x_against_y('L'); }
ErrorCode cmd_x_gt_y_q(CommandArg *) { return x_against_y('G'); }
ErrorCode cmd_x_le_y_q(CommandArg *) { return x_against_y('l'); }
ErrorCode cmd_x_ge_y_q(CommandArg *) { return x_against_y('g'); }

// ---- kind tests, DIM? -------------------------------------------------------------------------
static int32_t x_kind() { return stack_x()->kind; }

ErrorCode cmd_real_q(CommandArg *) { return test_answer(x_kind() == VK_REAL); }
ErrorCode cmd_cpx_q(CommandArg *) { return test_answer(x_kind() == VK_COMPLEX); }
ErrorCode cmd_str_q(CommandArg *) { return test_answer(x_kind() == VK_STRING); }
ErrorCode cmd_mat_q(CommandArg *) {
    return test_answer(x_kind() == VK_REAL_MATRIX || x_kind() == VK_COMPLEX_MATRIX);
}

ErrorCode cmd_dim_q(CommandArg *) {
    Value *x = stack_x();
    int32_t rows, columns;
    if (RealMatrixValue *m = val_as_real_matrix(x)) {
        rows = m->rows;
        columns = m->columns;
    } else if (ComplexMatrixValue *c = val_as_complex_matrix(x)) {
        rows = c->rows;
        columns = c->columns;
    } else {
        return E_INVALID_TYPE;
    }
    Value *y = val_new_real(real_from_int(rows));
    Value *xv = y ? val_new_real(real_from_int(columns)) : nullptr;
    if (xv == nullptr) {
        val_free(y);
        return E_INSUFFICIENT_MEMORY;
    }
    return stack_unary_result_two(xv, y);
}
