/*
 * These handlers take their operands from the stack, build a result and let a stack helper put it
 * in the operands' place. Evaluating an equation is a program call: the handler records where to
 * return, moves the position to the start of the equation's slot and answers E_RUN if no program
 * is running yet. Local branches work the same way inside one program, using the line numbers the
 * code generator stored. Several handlers read their operands without testing count or kind, so
 * both must be right before the call.
 */
#include "equations/eqn_commands.h"
#include "core/command_handlers.h"

#include <cstdint>
#include <cstring>

#include "commands/item_commands.h"
#include "commands/mode_commands.h"
#include "core/exec.h"
#include "core/program.h"
#include "core/rtn.h"
#include "display/disp_program.h"
#include "equations/eqn_data.h"
#include "equations/eqn_list.h"
#include "equations/eqn_state.h"
#include "matrix/solver.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "memory/reg_access.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "numbers/value_compare.h"
#include "memory/variables.h"
#include "equations/eqn_own.h"

namespace {

// Level 0 is X. With a top index of 2, level(2) is item 0 and level(3) is null.
Value *level(int n) { return stack_top_index() - n >= 0 ? stack_item(stack_top_index() - n) : nullptr; }

// The result is allocated before the operands are touched, so a lack of memory leaves the stack as
// it was.
ErrorCode truth_binary(bool truth) {
    RealValue *v = val_new_real(real_from_int(truth ? 1 : 0));
    if (v == nullptr) return E_INSUFFICIENT_MEMORY;
    return stack_binary_result(v);
}

ErrorCode truth_unary(bool truth) {
    RealValue *v = val_new_real(real_from_int(truth ? 1 : 0));
    if (v == nullptr) return E_INSUFFICIENT_MEMORY;
    stack_unary_result(v);
    return E_NONE;
}

// The value must be a real; its kind is not tested here.
bool nonzero(const Value *v) { return !real_iszero(val_real(v)->x); }

// The common end of EVAL, EVALN and the equation step's call form: a frame
// for the caller when a program runs (result 0), else a fresh run (29) that
// resumes here after an error inside the equation.
ErrorCode call_equation(const EquationValue *eq) {
    // Done before anything changes, so a failure here needs no undoing.
    if (!var_reserve(1)) return E_INSUFFICIENT_MEMORY;
    const ProgramPosition caller = prog_state().pos;
    const bool running = exec_program_running();
    if (running) {
        ErrorCode r = rtn_push(prog_state().pos.dir, prog_state().pos.program, prog_state().pos.offset);
        if (r != E_NONE) return r;
    } else {
        dir_clear_return_stack();
        rtn_save_resume_pc();
    }
    // Offset -1 stands before the first step. The caller's position must be saved or pushed before
    // this line, since it is overwritten here.
    prog_set_position(ProgramPosition{DIR_EQUATIONS_ID, eq->eqn->slot, -1});
    ErrorCode r = var_store_ref_local(eq);
    if (r != E_NONE) {
        // Only the running case pushed a frame, so only that case drops one.
        if (running) rtn_discard_frame();
        prog_set_position(caller);
        return r;
    }
    rtn_save_lift_flag();
    // A running program simply goes on at the new position; otherwise E_RUN asks for a run to be
    // started.
    return running ? E_NONE : E_RUN;
}

}  // namespace

// ---- text and equations ---------------------------------------------------------------
ErrorCode cmd_parse(CommandArg *) {
    StringValue *s = val_as_string(level(0));
    int error_pos = -1;
    // error_pos tells the failures apart: still -1 means memory ran out, the special code means
    // the equation could not be compiled, and anything else is a parse error.
    EquationValue *eq = val_new_equation(val_get_string_chars(s), s->length, flag_is_set(FLAG_EQN_COMPAT), &error_pos);
    if (eq == nullptr) {
        if (error_pos == -1) return E_INSUFFICIENT_MEMORY;
        return error_pos == EQN_POS_NOT_COMPILABLE ? E_INTERNAL_ERROR : E_PARSE_ERROR;
    }
    stack_unary_result(eq);
    return E_NONE;
}

// The text comes from the record as it was kept; it is not rebuilt from the tree.
ErrorCode cmd_unparse(CommandArg *) {
    const EqnRecord *r = val_as_equation(level(0))->eqn;
    StringValue *s = val_new_string(r->text, r->text_length);
    if (s == nullptr) return E_INSUFFICIENT_MEMORY;
    stack_unary_result(s);
    return E_NONE;
}

// An empty stack answers no rather than giving an error.
ErrorCode cmd_eqn_q(CommandArg *) { return level(0) && level(0)->kind == VK_EQUATION ? E_YES : E_NO; }

// ---- evaluating ---------------------------------------------------------------------------
ErrorCode cmd_eval(CommandArg *) { return call_equation(val_as_equation(level(0))); }

ErrorCode cmd_evaln(CommandArg *arg) {
    EquationValue *eq = nullptr;
    ErrorCode r = val_arg_to_equation(arg, &eq);
    if (r != E_NONE) return r;
    return call_equation(eq);
}

// Runs an equation straight from its slot, without storing a REF value for it.
ErrorCode cmd_eval_menu(CommandArg *arg) {
    if (arg->kind != AK_EQUATION) return E_INVALID_TYPE;
    const int slot = arg->payload.num;
    Directory *d = dir_equations_dir();
    if (slot < 0 || slot >= d->program_count || d->programs[slot].equation == nullptr) return E_INVALID_TYPE;
    dir_clear_return_stack();
    rtn_save_resume_pc();
    // The marker frame stands in for a caller, so the return can be told from one to a program. It
    // must be pushed after the return stack is cleared, or it would be lost.
    if (eqn_catalog_own().active) {
        eqn_stop();
        ErrorCode r = rtn_push(0, RTN_MARKER_EQN_EDITOR, -1);
        if (r != E_NONE) return r;
    }
    prog_set_position(ProgramPosition{DIR_EQUATIONS_ID, slot, -1});
    return E_RUN;
}

ErrorCode cmd_equation_literal(CommandArg *arg) {
    Directory *d = dir_equations_dir();
    const int slot = arg->payload.num;
    if (slot < 0 || slot >= d->program_count || d->programs[slot].equation == nullptr) return E_NONEXISTENT;
    // The new value shares the slot's existing record, so the text is not parsed again.
    EquationValue *eq = val_new_equation_shared(d->programs[slot].equation);
    if (eq == nullptr) return E_INSUFFICIENT_MEMORY;
    if (arg->kind == AK_NUMBER) return stack_push(eq);
    // the EVAL form: a call of the equation, its value held by "REF"
    ErrorCode r = rtn_push(prog_state().pos.dir, prog_state().pos.program, prog_state().pos.offset);
    if (r != E_NONE) {
        val_free(eq);
        return r;
    }
    const ProgramPosition caller = prog_state().pos;
    prog_set_position(ProgramPosition{DIR_EQUATIONS_ID, slot, -1});
    r = var_store_ref_local(eq);
    // This handle is released whether or not the store worked, because the store does not take it
    // over.
    val_free(eq);
    if (r != E_NONE) {
        rtn_discard_frame();
        prog_set_position(caller);
        return r;
    }
    rtn_save_lift_flag();
    return E_NONE;
}

ErrorCode cmd_fstart(CommandArg *) {
    if (!exec_program_running()) return E_RESTRICTED_OPERATION;
    // An equation called by another equation shares its caller's function frame.
    if (!rtn_called_from_program()) return E_NONE;
    ErrorCode r = rtn_func(1);
    if (r != E_NONE) return r;
    // Local stack mode is set up only if the dynamic stack is not on already.
    if (!flag_is_set(FLAG_DYNAMIC_STACK)) return rtn_local_stack_mode(true);
    return E_NONE;
}

ErrorCode cmd_fstack(CommandArg *) {
    // Sign and fraction are ignored, so -3.7 asks for item 3. From 2^31 upward the number would
    // not fit an int32_t, and n stays at its largest value.
    const CalcReal x = real_abs(val_as_real(level(0))->x);
    int32_t n = 2147483647;
    if (real_lt(x, real_from_int64(INT64_C(2147483648)))) n = real_to_int(real_trunc(x));
    Value *v = nullptr;
    ErrorCode r = rtn_fstack_item(n, &v);
    if (r != E_NONE) return r;
    stack_unary_result(v);
    return E_NONE;
}

ErrorCode cmd_to_par(CommandArg *) { return var_bind_parameters(); }

// ---- local branches -----------------------------------------------------------------------
ErrorCode cmd_gtol(CommandArg *arg) {
    const bool running = exec_program_running();
    if (!running) dir_clear_return_stack();
    // The target found is kept in the argument, so a running program looks up a line only while
    // the argument is unresolved. Outside a run it is looked up afresh each time. A line that was
    // not found is remembered too, and gives the error again without a search.
    if (!running || arg->target == ARG_TARGET_UNRESOLVED) {
        int32_t line;
        ErrorCode r = val_arg_to_int(arg, &line);
        if (r != E_NONE) return r;
        arg->target = prog_line_to_target(line);
    }
    if (arg->target == ARG_TARGET_NOT_FOUND) return E_LABEL_NOT_FOUND;
    prog_set_offset(arg->target);
    disp_move_prgm_row(1);
    return E_NONE;
}

ErrorCode cmd_xeql(CommandArg *arg) {
    if (exec_program_running()) {
        // The frame is pushed before the jump, while the position is still the caller's. If the
        // jump fails the frame must go again, or a later return would use it.
        ErrorCode r = rtn_push(prog_state().pos.dir, prog_state().pos.program, prog_state().pos.offset);
        if (r != E_NONE) return r;
        r = cmd_gtol(arg);
        if (r != E_NONE) {
            rtn_discard_frame();
            return r;
        }
        rtn_save_lift_flag();
        return E_NONE;
    }
    ErrorCode r = cmd_gtol(arg);
    if (r != E_NONE) return r;
    dir_clear_return_stack();
    rtn_save_lift_flag();
    return E_RUN;
}

// ---- variables from equations ----------------------------------------------------------------
ErrorCode cmd_gsto(CommandArg *arg) {
    if (arg->kind != AK_NAME) return E_INVALID_TYPE;
    Value *x = level(0);
    // REGS may only hold a matrix, as the register commands read it as one. The length test makes
    // this an exact match, so REGS1 is not affected.
    if (arg->length == 4 && std::memcmp(arg->payload.text, "REGS", 4) == 0 && x->kind != VK_REAL_MATRIX &&
        x->kind != VK_COMPLEX_MATRIX)
        return E_RESTRICTED_OPERATION;
    Value *copy = val_duplicate(x);
    if (copy == nullptr) return E_INSUFFICIENT_MEMORY;
    // On success the variable owns the copy; on failure it is still ours to free.
    ErrorCode r = var_store(arg->payload.text, arg->length, copy, false, true);
    if (r != E_NONE) val_free(copy);
    return r;
}

ErrorCode cmd_grcl(CommandArg *arg) {
    if (arg->kind != AK_NAME) return E_INVALID_TYPE;
    const Value *v = var_find_nonlocal(arg->payload.text, arg->length, nullptr);
    // A variable that does not exist reads as 0 instead of failing. Locals are passed over in the
    // search.
    Value *copy = v != nullptr ? val_duplicate(v) : val_new_real(real_from_int(0));
    if (copy == nullptr) return E_INSUFFICIENT_MEMORY;
    return stack_push(copy);
}

ErrorCode cmd_svar(CommandArg *) {
    const StringValue *s = val_as_string(level(0));
    // The names are compared only while a solver is active; otherwise the answer is 0.
    const bool solving = rtn_solver_active() && solve_is_solve_variable(val_get_string_chars(s), s->length);
    return truth_unary(solving);
}

ErrorCode cmd_geteqn(CommandArg *) {
    const StringValue *s = val_as_string(level(0));
    EqnRecord *r = var_find_named_equation(val_get_string_chars(s), s->length);
    if (r == nullptr) return E_NONEXISTENT;
    EquationValue *eq = val_new_equation_shared(r);
    if (eq == nullptr) return E_INSUFFICIENT_MEMORY;
    stack_unary_result(eq);
    return E_NONE;
}

// ---- item access ---------------------------------------------------------------------------
ErrorCode eqn_item_access(CommandArg *, bool get) {
    const int first = get ? 0 : 1;   // stack depth of the first index level
    Value *index = level(first);
    if (index == nullptr) return E_TOO_FEW_ARGUMENTS;
    if (index->kind == VK_STRING) return E_ALPHA_DATA_IS_INVALID;
    if (index->kind != VK_REAL) return E_INVALID_TYPE;
    Value *above = level(first + 1);
    if (above == nullptr) return E_TOO_FEW_ARGUMENTS;
    bool two = false;
    Value *name = above;
    // The kind of this level decides the form: a real is a row index with the name above it, a
    // string is the name itself.
    if (above->kind == VK_REAL) {
        two = true;
        name = level(first + 2);
        if (name == nullptr) return E_TOO_FEW_ARGUMENTS;
        if (name->kind != VK_STRING) return E_INVALID_TYPE;
    } else if (above->kind != VK_STRING) {
        return E_INVALID_TYPE;
    }
    const StringValue *ns = val_string(name);
    Value *var = var_find(val_get_string_chars(ns), ns->length, nullptr);
    if (var == nullptr) return E_NONEXISTENT;
    Value *x = level(0);
    // A put into a real matrix takes a real or a string, into a complex matrix a real or a
    // complex; a list takes any kind.
    switch (var->kind) {
    case VK_REAL_MATRIX:
        if (!get && x->kind != VK_REAL && x->kind != VK_STRING) return E_INVALID_TYPE;
        break;
    case VK_COMPLEX_MATRIX:
        if (!get && x->kind != VK_REAL && x->kind != VK_COMPLEX) return E_INVALID_TYPE;
        break;
    case VK_LIST:
        break;
    default:
        return E_INVALID_TYPE;
    }
    int32_t column;
    if (!val_real_to_index(val_real(index)->x, &column)) return E_DIMENSION_ERROR;
    // 64 bits: user indexes up to 2^31 - 1 must not wrap into the body
    int64_t element = column;
    if (two) {
        int32_t row;
        if (!val_real_to_index(val_real(above)->x, &row)) return E_DIMENSION_ERROR;
        if (var->kind == VK_LIST) return E_DIMENSION_ERROR;
        const int32_t columns = var->kind == VK_REAL_MATRIX ? val_real_matrix(var)->columns
                                                            : val_complex_matrix(var)->columns;
        // Without this test a column too large would slip into a later row: in a 3 by 4 matrix,
        // row 0 and column 5 give element 5, which is row 1, column 1.
        if (column >= columns) return E_DIMENSION_ERROR;
        // Elements lie row by row from 0, so in a 3 by 4 matrix row 1 and column 2 give 1 * 4 + 2
        // = 6.
        element = static_cast<int64_t>(row) * columns + column;
    }
    int64_t size = 0;
    if (var->kind == VK_REAL_MATRIX) {
        const RealMatrixValue *m = val_real_matrix(var);
        size = static_cast<int64_t>(m->rows) * m->columns;
    } else if (var->kind == VK_COMPLEX_MATRIX) {
        const ComplexMatrixValue *m = val_complex_matrix(var);
        size = static_cast<int64_t>(m->rows) * m->columns;
    } else {
        size = val_list(var)->count;
    }

    if (get) {
        if (element >= size) return E_DIMENSION_ERROR;
        // The list keeps its own item, and the stack gets a duplicate.
        Value *v = var->kind == VK_LIST ? val_duplicate(val_list(var)->body->items[element])
                                        : val_matrix_element(var, static_cast<int>(element));
        if (v == nullptr) return E_INSUFFICIENT_MEMORY;
        return two ? stack_ternary_result(v) : stack_binary_result(v);
    }

    if (var->kind != VK_LIST && element >= size) return E_DIMENSION_ERROR;
    // Unlike a matrix, a list may be written past its end and grows to fit, up to the item limit.
    if (var->kind == VK_LIST && element >= size && element + 1 > VAL_LIST_MAX_ITEMS) return E_INSUFFICIENT_MEMORY;
    // Other values may share this body, so the variable gets one of its own before the write;
    // otherwise they would change with it.
    if (!val_unshare(var)) return E_INSUFFICIENT_MEMORY;
    const bool dynamic = flag_is_set(FLAG_DYNAMIC_STACK);
    Value *t_copies[2] = {nullptr, nullptr};
    // A stack of fixed size must be refilled from its top level after the drop. The copies are
    // made before the element is written, so running out of memory here leaves the element as it
    // was.
    if (!dynamic) {
        t_copies[0] = val_duplicate(stack_item(0));
        t_copies[1] = t_copies[0] ? val_duplicate(stack_item(0)) : nullptr;
        if (t_copies[1] == nullptr) {
            val_free(t_copies[0]);
            return E_INSUFFICIENT_MEMORY;
        }
    }
    auto fail = [&]() {
        val_free(t_copies[0]);
        val_free(t_copies[1]);
        return E_INSUFFICIENT_MEMORY;
    };
    const int cell = static_cast<int>(element);
    if (var->kind != VK_LIST) {
        if (!mat_store_cell(var, cell, x)) return fail();
    } else {
        ListValue *l = val_list(var);
        // Duplicated before the old item is freed, so a failure keeps the old item in place.
        Value *copy = val_duplicate(x);
        if (copy == nullptr) return fail();
        if (element < size) {
            val_free(l->body->items[element]);
            // Putting element 5 into a list of 3 items asks for a length of 6.
            l->body->items[element] = copy;
        } else if (list_grow_to(l, static_cast<int32_t>(element + 1), copy) != E_NONE) {
            val_free(copy);
            return fail();
        }
    }
    // The stored value itself is not counted, as it stays in X.
    const int consumed = two ? 3 : 2;   // name and index levels
    stack_drop_under_x(consumed, t_copies);
    if (dynamic) stack_shrink();
    return E_NONE;
}

ErrorCode cmd_getitem(CommandArg *arg) { return eqn_item_access(arg, true); }
ErrorCode cmd_putitem(CommandArg *arg) { return eqn_item_access(arg, false); }

// ---- comparisons and logic -------------------------------------------------------------------
ErrorCode eqn_truth_result(ErrorCode answer) {
    if (answer == E_YES) return truth_binary(true);
    if (answer == E_NO) return truth_binary(false);
    return answer;
}

// Equality gives a plain bool and has no error path, while the ordering tests below can fail.
ErrorCode cmd_eq(CommandArg *) { return truth_binary(val_equal(level(1), level(0))); }
ErrorCode cmd_ne(CommandArg *) { return truth_binary(!val_equal(level(1), level(0))); }
ErrorCode cmd_lt(CommandArg *) { return eqn_truth_result(val_compare_op(level(1), level(0), 'L')); }
ErrorCode cmd_gt(CommandArg *) { return eqn_truth_result(val_compare_op(level(1), level(0), 'G')); }
ErrorCode cmd_le(CommandArg *) { return eqn_truth_result(val_compare_op(level(1), level(0), 'l')); }
ErrorCode cmd_ge(CommandArg *) { return eqn_truth_result(val_compare_op(level(1), level(0), 'g')); }

ErrorCode cmd_land(CommandArg *) { return truth_binary(nonzero(level(1)) && nonzero(level(0))); }
ErrorCode cmd_lor(CommandArg *) { return truth_binary(nonzero(level(1)) || nonzero(level(0))); }
// Compares truth values, not numbers: 2 and 5 are both nonzero, so the result is 0.
ErrorCode cmd_lxor(CommandArg *) { return truth_binary(nonzero(level(1)) != nonzero(level(0))); }
ErrorCode cmd_lnot(CommandArg *) { return truth_unary(!nonzero(level(0))); }

ErrorCode cmd_if_q(CommandArg *) {
    // Must be read before the drop, which takes X off the stack.
    const bool truth = nonzero(level(0));
    ErrorCode r = stack_drop_to_lastx();
    if (r != E_NONE) return r;
    return truth ? E_YES : E_NO;
}

// ---- summation registers ---------------------------------------------------------------------
ErrorCode stat_push_sum_register(int offset) {
    Value *regs = var_find_regs();
    if (regs == nullptr) return E_SIZE_ERROR;
    RealMatrixValue *m = val_as_real_matrix(regs);
    if (m == nullptr) return E_INVALID_TYPE;
    const int64_t cell = static_cast<int64_t>(sigma_block().start) + offset;
    if (cell < 0 || cell >= static_cast<int64_t>(m->rows) * m->columns) return E_SIZE_ERROR;
    Value *v = val_matrix_element(m, static_cast<int>(cell));
    if (v == nullptr) return E_INSUFFICIENT_MEMORY;
    return stack_push(v);
}

// ΣN ... ΣYLNX, the n-th with the n-th offset of the summation block.
#define VORNAK_SUM_REGISTER(n, offset) \
    ErrorCode cmd_sum_register_##n(CommandArg *) { return stat_push_sum_register(offset); }
// Number 0 sits at offset 5, which moves 1 to 5 down to offsets 0 to 4; from 6 on, number and
// offset agree.
VORNAK_SUM_REGISTER(0, 5) VORNAK_SUM_REGISTER(1, 0) VORNAK_SUM_REGISTER(2, 1)
VORNAK_SUM_REGISTER(3, 2) VORNAK_SUM_REGISTER(4, 3) VORNAK_SUM_REGISTER(5, 4)
VORNAK_SUM_REGISTER(6, 6) VORNAK_SUM_REGISTER(7, 7) VORNAK_SUM_REGISTER(8, 8)
VORNAK_SUM_REGISTER(9, 9) VORNAK_SUM_REGISTER(10, 10) VORNAK_SUM_REGISTER(11, 11)
VORNAK_SUM_REGISTER(12, 12)
#undef VORNAK_SUM_REGISTER
