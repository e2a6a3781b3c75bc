// Tests against a named value, and CPXMAT?, CSLD?, TYPE?.
//
// Map of this file:
//   the operand holder
//   X against the value
//   zero against the value
//   CPXMAT?, CSLD?, TYPE?
#include "commands/compare_commands.h"
#include "core/command_handlers.h"

#include "commands/flag_commands.h"
#include "core/command_numbers.h"
#include "core/rtn.h"
#include "memory/reg_access.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "numbers/value_compare.h"

// ---- the operand holder ----------------------------------------------------------------
void test_operand_init(TestOperand *holder, CommandArg *arg, bool numeric) {
    // The pointer is nulled first because the error path below frees whatever it holds.
    holder->value = nullptr;
    holder->error = val_recall_by_arg(arg, &holder->value, false);
    if (holder->error != E_NONE) {
        val_free(holder->value);
        holder->value = nullptr;
        return;
    }
    // Equality works on values of every kind, so just the order and zero tests, which pass numeric
    // as true, go on to the kind check.
    if (!numeric) return;
    int32_t kind = holder->value->kind;
    if (kind == VK_REAL || kind == VK_UNIT) return;
    holder->error = kind == VK_STRING ? E_ALPHA_DATA_IS_INVALID : E_INVALID_TYPE;
    // Freeing resets the value alone; the error set above stays for the caller to return.
    test_operand_free(holder);
}

void test_operand_free(TestOperand *holder) {
    val_free(holder->value);
    holder->value = nullptr;
}

// ---- X against the value -----------------------------------------------------------------
static ErrorCode x_equality(CommandArg *arg, bool want_equal) {
    TestOperand t;
    test_operand_init(&t, arg, false);
    // On an error the holder has already given up its copy, so there is nothing to free here.
    if (t.error != E_NONE) return t.error;
    bool equal = val_equal(stack_x(), t.value);
    test_operand_free(&t);
    // One comparison serves both tests: when the values differ, equal is false, so X≠? finds false
    // == false and answers Yes.
    return test_answer(equal == want_equal);
}

static ErrorCode x_order(CommandArg *arg, char op) {
    TestOperand t;
    test_operand_init(&t, arg, true);
    if (t.error != E_NONE) return t.error;
    // Capital L and G are the strict tests, small l and g also accept equality. The code that
    // comes back is already an answer or an error, so it does not pass through test_answer.
    ErrorCode e = val_compare_op(stack_x(), t.value, op);
    test_operand_free(&t);
    return e;
}

ErrorCode cmd_x_eq_q(CommandArg *arg) { return x_equality(arg, true); }
ErrorCode cmd_x_ne_q(CommandArg *arg) { return x_equality(arg, false); }
ErrorCode cmd_x_lt_q(CommandArg *arg) { return x_order(arg, 'L'); }
ErrorCode cmd_x_gt_q(CommandArg *arg) { return x_order(arg, 'G'); }
ErrorCode cmd_x_le_q(CommandArg *arg) { return x_order(arg, 'l'); }
ErrorCode cmd_x_ge_q(CommandArg *arg) { return x_order(arg, 'g'); }

// ---- zero against the value ----------------------------------------------------------------
enum ZeroTest { ZERO_EQ, ZERO_NE, ZERO_LT, ZERO_GT, ZERO_LE, ZERO_GE };

// 0 op value: the number of a unit value, whatever its unit.
static ErrorCode zero_against(CommandArg *arg, ZeroTest op) {
    TestOperand t;
    test_operand_init(&t, arg, true);
    if (t.error != E_NONE) return t.error;
    CalcReal v;
    // The numeric check let through nothing but reals and units, so a value that is not a unit can
    // be read as a real.
    if (UnitValue *u = val_as_unit(t.value)) v = u->x;
    else v = val_real(t.value)->x;
    // The number now lives in v, so the copy can go before the tests.
    test_operand_free(&t);
    // Zero stands on the left: for the value -3, 0>? asks whether 0 > -3 and answers Yes.
    const CalcReal zero = real_from_int(0);
    bool yes = false;
    switch (op) {
    case ZERO_EQ: yes = real_eq(zero, v); break;
    case ZERO_NE: yes = !real_eq(zero, v); break;
    case ZERO_LT: yes = real_lt(zero, v); break;
    case ZERO_GT: yes = real_gt(zero, v); break;
    case ZERO_LE: yes = real_le(zero, v); break;
    case ZERO_GE: yes = real_ge(zero, v); break;
    }
    return test_answer(yes);
}

ErrorCode cmd_0_eq_q(CommandArg *arg) { return zero_against(arg, ZERO_EQ); }
ErrorCode cmd_0_ne_q(CommandArg *arg) { return zero_against(arg, ZERO_NE); }
ErrorCode cmd_0_lt_q(CommandArg *arg) { return zero_against(arg, ZERO_LT); }
ErrorCode cmd_0_gt_q(CommandArg *arg) { return zero_against(arg, ZERO_GT); }
ErrorCode cmd_0_le_q(CommandArg *arg) { return zero_against(arg, ZERO_LE); }
ErrorCode cmd_0_ge_q(CommandArg *arg) { return zero_against(arg, ZERO_GE); }

// ---- CPXMAT?, CSLD?, TYPE? -----------------------------------------------------------------
ErrorCode cmd_cpxmat_q(CommandArg *) {
    return test_answer(stack_x()->kind == VK_COMPLEX_MATRIX);
}

ErrorCode cmd_csld_q(CommandArg *) { return test_answer(rtn_saved_lift_flag()); }

ErrorCode cmd_type_q(CommandArg *) {
    // The kind is read and the result allocated before the stack changes, so running out of memory
    // leaves X as it was.
    Value *code = val_new_real(real_from_int(stack_x()->kind));
    if (code == nullptr) return E_INSUFFICIENT_MEMORY;
    stack_unary_result(code);
    return E_NONE;
}
