// Storage and recall commands.
//
// Map of this file:
//   STO and its arithmetic forms
//   RCL and its arithmetic forms
//   SIZE, SIGMAREG, SIGMAREG?
#include "commands/storage_commands.h"
#include "core/command_handlers.h"

#include <cstring>

#include "commands/program_control.h"
#include "core/keys.h"
#include "matrix/mat_index.h"
#include "matrix/solve_state.h"
#include "numbers/arith.h"
#include "numbers/redim.h"
#include "memory/reg_access.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "memory/variables.h"

namespace storage_detail {
RclArithJob rcl_job;
}
using storage_detail::rcl_job;

// ---- STO and its arithmetic forms ---------------------------------------------------
ErrorCode cmd_sto(CommandArg *arg) {
    // A real into a number register, most of what programs store, directly.
    if (arg->kind == AK_NUMBER && stack_top_index() >= 0 && stack_x()->kind == VK_REAL &&
        var_store_register_number(arg->payload.num, val_real(stack_x())->x))
        return E_NONE;
    return var_store_by_arg(arg, STO_OP_NONE);
}
ErrorCode cmd_sto_div(CommandArg *arg) { return var_store_by_arg(arg, STO_OP_DIV); }
ErrorCode cmd_sto_mul(CommandArg *arg) { return var_store_by_arg(arg, STO_OP_MUL); }
ErrorCode cmd_sto_minus(CommandArg *arg) { return var_store_by_arg(arg, STO_OP_SUB); }
ErrorCode cmd_sto_plus(CommandArg *arg) { return var_store_by_arg(arg, STO_OP_ADD); }

// ---- RCL and its arithmetic forms ---------------------------------------------------
ErrorCode cmd_rcl(CommandArg *arg) {
    // A number register, most of what programs recall, needs no new record.
    CalcReal number;
    if (arg->kind == AK_NUMBER && val_register_number(arg->payload.num, &number)) return stack_push_real(number);
    Value *copy = nullptr;
    ErrorCode e = val_recall_by_arg(arg, &copy, false);
    if (e != E_NONE) return e;
    return stack_push(copy);
}

// The recalled target, checked as an operand of typed arithmetic.
static ErrorCode recall_operand(CommandArg *arg, Value **out) {
    ErrorCode e = val_recall_by_arg(arg, out, false);
    if (e != E_NONE) return e;
    e = arith_check_operand(*out);
    if (e != E_NONE) {
        val_free(*out);
        *out = nullptr;
    }
    return e;
}

static ErrorCode rcl_complete(ErrorCode code, Value *result) {
    val_free(rcl_job.operand);
    rcl_job.operand = nullptr;
    if (code != E_NONE) {
        val_free(result);
        return code;
    }
    stack_unary_result(result);
    return E_NONE;
}

ErrorCode num_rcl_div_complete(ErrorCode code, Value *result) { return rcl_complete(code, result); }
ErrorCode num_rcl_mul_complete(ErrorCode code, Value *result) { return rcl_complete(code, result); }

// X op target for + and -: the result replaces X.
static ErrorCode rcl_add_or_sub(CommandArg *arg, bool subtract) {
    Value *operand = nullptr;
    ErrorCode e = recall_operand(arg, &operand);
    if (e != E_NONE) return e;
    Value *result = nullptr;
    const Value *x = stack_x();
    e = subtract ? arith_subtract(operand, x, &result) : arith_add(operand, x, &result);
    val_free(operand);
    if (e != E_NONE) return e;
    stack_unary_result(result);
    return E_NONE;
}

ErrorCode cmd_rcl_plus(CommandArg *arg) { return rcl_add_or_sub(arg, false); }
ErrorCode cmd_rcl_minus(CommandArg *arg) { return rcl_add_or_sub(arg, true); }

// X op target for / and x: the copy outlives the call while a matrix job runs.
static ErrorCode rcl_mul_or_div(CommandArg *arg, bool divide) {
    Value *operand = nullptr;
    ErrorCode e = recall_operand(arg, &operand);
    if (e != E_NONE) return e;
    val_free(rcl_job.operand);   // left only by a job that never finished
    rcl_job.operand = operand;
    const Value *x = stack_x();
    return divide ? arith_divide(operand, x, num_rcl_div_complete)
                  : arith_multiply(operand, x, num_rcl_mul_complete);
}

ErrorCode cmd_rcl_div(CommandArg *arg) { return rcl_mul_or_div(arg, true); }
ErrorCode cmd_rcl_mul(CommandArg *arg) { return rcl_mul_or_div(arg, false); }

// ---- SIZE, SIGMAREG, SIGMAREG? ------------------------------------------------------
ErrorCode cmd_size(CommandArg *arg) {
    if (arg->kind != AK_NUMBER) return E_INVALID_TYPE;
    int32_t n = arg->payload.num;
    DirSlot h = var_resolve("REGS", 4, false, false);
    if (n == 0) {
        if (dir_slot_is_none(h)) return E_NONE;
        return var_purge("REGS", 4, true, true, true) ? E_NONE : E_RESTRICTED_OPERATION;
    }
    if (dir_slot_is_none(h)) {
        RealMatrixValue *m = val_new_real_matrix(n, 1);
        if (!m) return E_INSUFFICIENT_MEMORY;
        ErrorCode e = var_store_visible_or_home("REGS", 4, m);
        if (e != E_NONE) val_free(m);
        return e;
    }
    bool same_target = h.dir == mat_index().index_target_dir && mat_index().index_target_length == 4 &&
                       std::memcmp(mat_index().index_target_name, "REGS", 4) == 0;
    if (mat_index().index_target_mode == 3 && same_target) return E_RESTRICTED_OPERATION;
    ErrorCode e = val_redimension(var_value_of_handle(h), n, 1);
    if (e != E_NONE) return e;
    if (mat_index().index_target_mode == 1 && same_target) mat_index_home();
    return E_NONE;
}

ErrorCode cmd_sigma_reg(CommandArg *arg) {
    if (arg->kind == AK_IND_NUMBER || arg->kind == AK_IND_STACK || arg->kind == AK_IND_NAME) {
        ErrorCode e = val_resolve_indirect_arg(arg);
        if (e != E_NONE) return e;
    }
    if (arg->kind == AK_NAME) return E_ALPHA_DATA_IS_INVALID;
    if (arg->kind != AK_NUMBER) return E_INVALID_DATA;
    // resolved numbers are magnitudes already; a typed one is never negative
    sigma_block_set_start(arg->payload.num < 0 ? -arg->payload.num : arg->payload.num);
    return E_NONE;
}

ErrorCode cmd_sigma_reg_q(CommandArg *) {
    Value *v = val_new_real(real_from_int(sigma_block().start));
    if (!v) return E_INSUFFICIENT_MEMORY;
    return stack_push(v);
}

// ---- the stores of the variable-menu keys ---------------------------------------------
ErrorCode cmd_sto_menu(CommandArg *arg) {
    if (arg->kind != AK_NAME) return E_INTERNAL_ERROR;
    // A real stored into a variable that holds a unit keeps the unit.
    Value *replaced = nullptr;
    RealValue *x = val_as_real(stack_x());
    bool in_scope = false;
    Value *old = x ? var_find(arg->payload.text, arg->length, &in_scope) : nullptr;
    if (UnitValue *u = in_scope ? val_as_unit(old) : nullptr) {
        Value *with_unit = val_new_unit(x->x, u->text, u->length);
        if (with_unit == nullptr) return E_INSUFFICIENT_MEMORY;
        replaced = stack_x();
        stack_put_x(with_unit);
    }
    ErrorCode e = cmd_sto(arg);
    if (e == E_NONE) e = view_show_value(arg, false);
    if (e != E_NONE) {
        if (replaced != nullptr) {
            stack_replace_x(replaced);
        }
        return e;
    }
    val_free(replaced);
    keys_set_var_menu_last_key(true);
    return E_NONE;
}

ErrorCode cmd_sto_solver(CommandArg *arg) {
    if (arg->kind != AK_NAME) return E_INVALID_TYPE;
    Value *old = var_find(arg->payload.text, arg->length, nullptr);
    if (old != nullptr && (old->kind == VK_REAL || old->kind == VK_UNIT))
        solve_remember_value(arg->payload.text, arg->length, old);
    else
        solve_forget_value(arg->payload.text, arg->length);
    return cmd_sto_menu(arg);
}
