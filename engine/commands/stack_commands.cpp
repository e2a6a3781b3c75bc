// The stack and arithmetic commands.
//
// Map of this file:
//   moving values: CLX, ENTER, X<>Y, R-down, R-up, LASTX
//   +/-
//   the four operations and their completions
//   COMPLEX
#include "commands/stack_commands.h"
#include "core/command_handlers.h"

#include <cstring>

#include "commands/stack_depth_commands.h"
#include "core/exec.h"
#include "display/print_commands.h"
#include "numbers/angles.h"
#include "numbers/arith.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "memory/stack_own.h"
#include "numbers/unit_arith.h"
#include "numbers/value.h"

// ---- moving values ----------------------------------------------------------------
ErrorCode cmd_clx(CommandArg *) {
    // The zero is made before X is touched, so a failed allocation leaves the old X in place.
    Value *zero = val_new_real(real_from_int(0));
    if (!zero) return E_INSUFFICIENT_MEMORY;
    stack_replace_x(zero);
    // The next number entered overwrites this zero instead of pushing it up to Y.
    exec_pend_lift_disable(true);
    return E_NONE;
}

// DUP, which always lifts, then the next number replaces the copy.
ErrorCode cmd_enter(CommandArg *arg) {
    ErrorCode e = cmd_dup(arg);
    if (e == E_NONE) exec_pend_lift_disable(true);
    return e;
}

ErrorCode cmd_x_swap_y(CommandArg *) {
    Value *x = stack_x();
    // Only pointers move, so nothing is allocated and the swap cannot fail. Between the two writes
    // both slots hold the old Y, which is why X is saved first.
    stack_put_x(stack_y());
    stack_own().items[stack_top_index() - 1] = x;
    stack_trace_print();
    return E_NONE;
}

ErrorCode cmd_r_down(CommandArg *) {
    if (stack_top_index() > 0) {
        Value *x = stack_x();
        // items[0] is the bottom and the top index is X. Four levels [t, z, y, x] become [x, t, z,
        // y]: three pointers move up one and the saved X fills the bottom. With one level or none
        // there is nothing to roll.
        std::memmove(stack_own().items + 1, stack_own().items, sizeof(Value *) * stack_top_index());
        stack_own().items[0] = x;
    }
    stack_trace_print();
    return E_NONE;
}

ErrorCode cmd_r_up(CommandArg *) {
    if (stack_top_index() > 0) {
        Value *bottom = stack_item(0);
        // The reverse roll: [t, z, y, x] becomes [z, y, x, t]. The bottom pointer is saved first
        // because the move overwrites it.
        std::memmove(stack_own().items, stack_own().items + 1, sizeof(Value *) * stack_top_index());
        stack_put_x(bottom);
    }
    stack_trace_print();
    return E_NONE;
}

ErrorCode cmd_lastx(CommandArg *) {
    // A duplicate is pushed, so LASTx keeps its own value and can be recalled again.
    Value *copy = val_duplicate(stack_lastx_value());
    if (!copy) return E_INSUFFICIENT_MEMORY;
    return stack_push(copy);
}

// ---- +/- ----------------------------------------------------------------------------
ErrorCode cmd_plusminus(CommandArg *) {
    // X is changed in place rather than replaced through a result helper, so this function does
    // not touch LASTx. Each branch must therefore finish its checks before its first write.
    Value *x = stack_x();
    if (RealValue *r = val_as_real(x)) {
        r->x = real_neg(r->x);
    } else if (UnitValue *u = val_as_unit(x)) {
        u->x = real_neg(u->x);
    } else if (ComplexValue *c = val_as_complex(x)) {
        c->re = real_neg(c->re);
        c->im = real_neg(c->im);
    } else if (RealMatrixValue *m = val_as_real_matrix(x)) {
        if (val_matrix_has_strings(m)) return E_ALPHA_DATA_IS_INVALID;
        // Matrix copies can share one body. Without a body of its own, negating this one would
        // also change the other values that share it.
        if (!val_unshare(m)) return E_INSUFFICIENT_MEMORY;
        int n = m->rows * m->columns;
        for (int i = 0; i < n; i++) m->body->cells[i].number = real_neg(m->body->cells[i].number);
        return E_NONE;   // matrices are not trace-printed
    } else if (ComplexMatrixValue *cm = val_as_complex_matrix(x)) {
        if (!val_unshare(cm)) return E_INSUFFICIENT_MEMORY;
        // Each complex element is two consecutive numbers, so a 2 by 3 matrix has 12 cells to
        // negate.
        int n = 2 * cm->rows * cm->columns;
        for (int i = 0; i < n; i++) cm->body->cells[i] = real_neg(cm->body->cells[i]);
        return E_NONE;
    } else {
        return E_INVALID_TYPE;
    }
    stack_trace_print();
    return E_NONE;
}

// ---- the four operations --------------------------------------------------------------
static ErrorCode binary_complete(ErrorCode code, Value *result) {
    // Owns the result on both paths: freed with an error, handed to the stack otherwise. The
    // operands stay on the stack after an error.
    if (code != E_NONE) {
        val_free(result);
        return code;
    }
    return stack_binary_result(result);
}

// Handed to arith_divide as a callback because a matrix division may finish only after the command
// has returned; the operands must still be in Y and X by then.
ErrorCode num_div_complete(ErrorCode code, Value *result) { return binary_complete(code, result); }
ErrorCode num_mul_complete(ErrorCode code, Value *result) { return binary_complete(code, result); }

// Y op X for two reals, the result written where Y was: the general path
// builds a value of the shape of its operands, which two reals do not need.
template <ErrorCode (*op)(const CalcReal &, const CalcReal &, CalcReal *)>
static bool real_pair(ErrorCode *code) {
    // True means the pair was handled and *code is set, even to an error; false means another kind
    // was found and *code was not written. The operation takes X first: for 7 ENTER 2 and minus it
    // receives 2, then 7, and gives 5.
    const Value *x = stack_x(), *y = stack_y();
    if (x->kind != VK_REAL || y->kind != VK_REAL) return false;
    CalcReal out;
    *code = op(val_real(x)->x, val_real(y)->x, &out);
    if (*code == E_NONE) *code = stack_binary_real_result(out);
    return true;
}

ErrorCode cmd_div(CommandArg *) {
    ErrorCode e;
    // e has a value only when real_pair returns true, so it must not be read after a false.
    if (real_pair<arith_div_r_r>(&e)) return e;
    return arith_divide(stack_x(), stack_y(), num_div_complete);
}

ErrorCode cmd_mul(CommandArg *) {
    ErrorCode e;
    if (real_pair<arith_mul_r_r>(&e)) return e;
    return arith_multiply(stack_x(), stack_y(), num_mul_complete);
}

ErrorCode cmd_minus(CommandArg *) {
    ErrorCode e;
    if (real_pair<arith_sub_r_r>(&e)) return e;
    Value *result = nullptr;
    // Addition and subtraction deliver their result at once through a pointer, so they need no
    // completion callback.
    e = arith_subtract(stack_x(), stack_y(), &result);
    return e != E_NONE ? e : stack_binary_result(result);
}

ErrorCode cmd_plus(CommandArg *) {
    ErrorCode e;
    if (real_pair<arith_add_r_r>(&e)) return e;
    Value *result = nullptr;
    e = arith_add(stack_x(), stack_y(), &result);
    return e != E_NONE ? e : stack_binary_result(result);
}

// ---- COMPLEX ----------------------------------------------------------------------------
// A polar magnitude that overflowed: 2, or the largest value under flag 24.
static bool magnitude_fits(CalcReal *r) {
    if (!real_isinf(*r)) return true;
    if (!flag_is_set(FLAG_RANGE_IGNORE)) return false;
    *r = REAL_POS_HUGE;
    return true;
}

// Y and X joined: (y, x) in RECT; magnitude y and angle x in POLAR.
static void join_parts(const CalcReal &y, const CalcReal &x, CalcReal *re, CalcReal *im) {
    // In RECT mode Y = 3 and X = 4 join to 3 + 4i. In POLAR mode the same pair means magnitude 3
    // at angle 4, converted to rectangular parts because that is the form stored.
    if (flag_is_set(FLAG_POLAR)) {
        real_polar_to_rect(y, x, re, im);
    } else {
        *re = y;
        *im = x;
    }
}

static ErrorCode join_reals(const Value *x, const Value *y) {
    CalcReal angle_or_im;
    if (const UnitValue *u = val_as_unit(const_cast<Value *>(x))) {
        // A unit can only stand for an angle, and X is an angle only in POLAR mode. The real Y was
        // checked by cmd_complex.
        if (!flag_is_set(FLAG_POLAR)) return E_INCONSISTENT_UNITS;
        ErrorCode e = unit_angle_to_real(u, &angle_or_im);
        if (e != E_NONE) return e;
    } else {
        angle_or_im = val_real(x)->x;
    }
    CalcReal re, im;
    join_parts(val_real(y)->x, angle_or_im, &re, &im);
    Value *c = val_new_complex(re, im);
    if (!c) return E_INSUFFICIENT_MEMORY;
    return stack_binary_result(c);
}

static ErrorCode join_matrices(const RealMatrixValue *x, const RealMatrixValue *y) {
    if (x->rows != y->rows || x->columns != y->columns) return E_DIMENSION_ERROR;
    // Cells may hold text, so both matrices are checked before any cell is read as a number.
    if (val_matrix_has_strings(x) || val_matrix_has_strings(y)) return E_ALPHA_DATA_IS_INVALID;
    ComplexMatrixValue *c = val_new_complex_matrix(x->rows, x->columns);
    if (!c) return E_INSUFFICIENT_MEMORY;
    int n = x->rows * x->columns;
    // Element i takes cells 2i and 2i + 1 of the complex body: element 3 goes to cells 6 and 7. Y
    // supplies the first part of each pair and X the second, as for single reals.
    for (int i = 0; i < n; i++)
        join_parts(y->body->cells[i].number, x->body->cells[i].number, &c->body->cells[2 * i],
                   &c->body->cells[2 * i + 1]);
    return stack_binary_result(c);
}

// The two reals of (re, im): RECT (re, im); POLAR (magnitude, angle).
static bool split_parts(const CalcReal &re, const CalcReal &im, CalcReal *y, CalcReal *x) {
    // The inverse of join_parts. Only the POLAR branch can fail, when the magnitude overflows: re
    // = 3 and im = 4 give magnitude 5, while two parts near the largest value may give infinity.
    if (!flag_is_set(FLAG_POLAR)) {
        *y = re;
        *x = im;
        return true;
    }
    real_rect_to_polar(re, im, y, x);
    return magnitude_fits(y);
}

static ErrorCode split_complex(const ComplexValue *c) {
    CalcReal y, x;
    if (!split_parts(c->re, c->im, &y, &x)) return E_OUT_OF_RANGE;
    Value *vy = val_new_real(y);
    // X is made only if Y was, so testing vx covers both failures; vy may then be null when it is
    // freed.
    Value *vx = vy ? val_new_real(x) : nullptr;
    if (!vx) {
        val_free(vy);
        return E_INSUFFICIENT_MEMORY;
    }
    // The X value comes first in this call: the imaginary part or angle lands in X, the real part
    // or magnitude in Y, so a second COMPLEX in the same mode joins them again.
    return stack_unary_result_two(vx, vy);
}

static ErrorCode split_matrix(const ComplexMatrixValue *c) {
    RealMatrixValue *my = val_new_real_matrix(c->rows, c->columns);
    RealMatrixValue *mx = my ? val_new_real_matrix(c->rows, c->columns) : nullptr;
    if (!mx) {
        val_free(my);
        return E_INSUFFICIENT_MEMORY;
    }
    int n = c->rows * c->columns;
    for (int i = 0; i < n; i++) {
        // One overflowing element rejects the whole matrix. The parts are written to new matrices,
        // so freeing both leaves X as it was.
        if (!split_parts(c->body->cells[2 * i], c->body->cells[2 * i + 1],
                         &my->body->cells[i].number, &mx->body->cells[i].number)) {
            val_free(my);
            val_free(mx);
            return E_OUT_OF_RANGE;
        }
    }
    return stack_unary_result_two(mx, my);
}

// The kind of a Y operand that cannot be joined with X.
static ErrorCode refused(const Value *y) {
    return y->kind == VK_STRING ? E_ALPHA_DATA_IS_INVALID : E_INVALID_TYPE;
}

ErrorCode cmd_complex(CommandArg *) {
    Value *x = stack_x();
    // The kind of X alone picks the direction: a complex value is split into two levels, a real,
    // unit or real matrix is joined with Y. A real matrix joins only another real matrix, never a
    // single real.
    switch (x->kind) {
    case VK_COMPLEX: return split_complex(val_complex(x));
    case VK_COMPLEX_MATRIX: return split_matrix(val_complex_matrix(x));
    case VK_REAL:
    case VK_UNIT: {
        Value *y = stack_y();
        return y->kind == VK_REAL ? join_reals(x, y) : refused(y);
    }
    case VK_REAL_MATRIX: {
        Value *y = stack_y();
        if (y->kind != VK_REAL_MATRIX) return refused(y);
        return join_matrices(val_real_matrix(x), val_real_matrix(y));
    }
    case VK_STRING: return E_ALPHA_DATA_IS_INVALID;
    default: return E_INVALID_TYPE;
    }
}
