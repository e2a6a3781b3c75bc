// Matrix creation and computation commands.  Divisions:
//   helpers
//   NEWMAT and DIM
//   DOT and CROSS
//   norms, sums, transpose
//   DET and INVRT
//   SIMQ and the equation matrices
#include "matrix/mat_commands.h"
#include "core/command_handlers.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "commands/num_functions.h"
#include "core/command_arg.h"
#include "core/command_numbers.h"
#include "display/menus.h"
#include "matrix/linalg.h"
#include "matrix/mat_editor.h"
#include "matrix/mat_index.h"
#include "memory/flags.h"
#include "numbers/redim.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "memory/variables.h"

namespace {

// ---- helpers ---------------------------------------------------------------------------
CalcReal zero() { return real_from_int(0); }

Value *x_value() { return stack_x(); }
Value *y_value() { return stack_y(); }

// The overflow rule: false when the part is infinite and flag 24 is clear.
bool in_range(CalcReal *x) {
    // The sign of the infinity picks the replacement: with flag 24 set, a negative one becomes
    // REAL_NEG_HUGE and a positive one REAL_POS_HUGE, written back through x. Finite values pass
    // unchanged.
    int s = real_isinf(*x);
    if (s == 0) return true;
    if (!flag_is_set(FLAG_RANGE_IGNORE)) return false;
    *x = s < 0 ? REAL_NEG_HUGE : REAL_POS_HUGE;
    return true;
}

// Counts elements, so a 2 x 3 complex matrix gives 6 although its body holds 12 parts. The cast
// before the multiplication keeps the product in 64 bits. The value must be a matrix, because the
// second conversion is used without a null test.
int64_t cell_count(const Value *v) {
    if (const RealMatrixValue *m = val_as_real_matrix(const_cast<Value *>(v)))
        return static_cast<int64_t>(m->rows) * m->columns;
    const ComplexMatrixValue *c = val_as_complex_matrix(const_cast<Value *>(v));
    return static_cast<int64_t>(c->rows) * c->columns;
}

// The kind test comes first, since the string query takes a real matrix; a complex matrix answers
// false.
bool has_text(const Value *v) {
    return v->kind == VK_REAL_MATRIX && val_matrix_has_strings(val_real_matrix(v));
}

// Element i of a real or complex matrix as two parts.
void element(const Value *v, int64_t i, CalcReal *re, CalcReal *im) {
    if (v->kind == VK_REAL_MATRIX) {
        *re = val_real_matrix(v)->body->cells[i].number;
        *im = zero();
    } else {
        // Complex cells store real and imaginary parts alternately: element 3 is at cells 6 and 7.
        const CalcReal *c = val_complex_matrix(v)->body->cells;
        *re = c[2 * i];
        *im = c[2 * i + 1];
    }
}

bool is_matrix(const Value *v) { return v->kind == VK_REAL_MATRIX || v->kind == VK_COMPLEX_MATRIX; }

// A count from a real for DIM: 34 from 2^31 up, 7 for less than 1.
ErrorCode dim_count(const CalcReal &x, int32_t *count) {
    // This test precedes the index conversion so that a huge size reports lack of memory and not a
    // bad dimension. It looks at the magnitude, so -3000000000 ends here too, while -3 goes on to
    // the dimension error.
    if (real_abs(x) >= real_from_int64(INT64_C(2147483648))) return E_INSUFFICIENT_MEMORY;
    int32_t index;
    // The conversion yields a zero-based index, so an accepted 5 comes back as 4 and the count is
    // one more.
    if (!val_real_to_index(x, &index)) return E_DIMENSION_ERROR;
    *count = index + 1;
    return E_NONE;
}

// For a real result im is dropped, so callers can pass a zero there without a separate path.
Value *result_number(bool complex, const CalcReal &re, const CalcReal &im) {
    if (complex) return val_new_complex(re, im);
    return val_new_real(re);
}

}  // namespace

// ---- NEWMAT and DIM ------------------------------------------------------------------------
ErrorCode cmd_newmat(CommandArg *) {
    int32_t rows, columns;
    // Rows come from Y and columns from X, and both must already be reals because the conversion
    // is used unchecked. Unlike DIM, there is no separate memory error for huge sizes: whatever
    // the conversion refuses is a dimension error.
    if (!val_real_to_index(val_as_real(y_value())->x, &rows)) return E_DIMENSION_ERROR;
    if (!val_real_to_index(val_as_real(x_value())->x, &columns)) return E_DIMENSION_ERROR;
    RealMatrixValue *m = val_new_real_matrix(rows + 1, columns + 1);
    if (m == nullptr) return E_INSUFFICIENT_MEMORY;
    ErrorCode e = stack_binary_result(m);
    // The stack takes the matrix on success; on failure it still belongs to this function and has
    // to be freed.
    if (e != E_NONE) val_free(m);
    return e;
}

ErrorCode cmd_dim(CommandArg *arg) {
    if (arg->kind == AK_IND_NAME || arg->kind == AK_IND_NUMBER || arg->kind == AK_IND_STACK) {
        // Resolution rewrites arg in place, so the kind test below sees the target and an indirect
        // argument that does not lead to a name is refused there.
        if (ErrorCode e = val_resolve_indirect_arg(arg)) return e;
    }
    if (arg->kind != AK_NAME) return E_INVALID_TYPE;
    int32_t rows, columns;
    // X is examined before Y, so when both sizes are bad the error reported is the one for the
    // columns.
    if (ErrorCode e = dim_count(val_as_real(x_value())->x, &columns)) return e;
    if (ErrorCode e = dim_count(val_as_real(y_value())->x, &rows)) return e;
    const char *name = arg->payload.text;
    const int length = arg->length;
    DirSlot h = var_resolve(name, length, false, true);
    Value *v = h.index >= 0 ? var_value_of_handle(h) : nullptr;
    // An existing matrix is resized in place and keeps its kind. A variable holding something else
    // falls through to the creation below, where the store deals with the old value.
    if (v != nullptr && is_matrix(v)) {
        // The indexed matrix is the same variable when name length, directory and characters
        // agree. Comparing the lengths first also bounds the character comparison.
        bool same = mat_index_detail::state.index_target_length == length && mat_index_detail::state.index_target_dir == h.dir &&
                    std::equal(name, name + length, mat_index_detail::state.index_target_name);
        // Refused before the resize, so the matrix keeps its dimensions.
        if (same && mat_index_detail::state.index_target_mode == 3) return E_RESTRICTED_OPERATION;
        if (ErrorCode e = val_redimension(v, rows, columns)) return e;
        // The index position returns to the first element once the resize has succeeded, because
        // the old one could lie outside the new shape, such as row 4 of a matrix cut to 2 rows. A
        // failed resize leaves the position alone.
        if (same && mat_index_detail::state.index_target_mode == 1) mat_index_detail::state.index_row = mat_index_detail::state.index_column = 0;
        return E_NONE;
    }
    RealMatrixValue *m = val_new_real_matrix(rows, columns);
    if (m == nullptr) return E_INSUFFICIENT_MEMORY;
    ErrorCode e = var_store(name, length, m, false, false);
    if (e != E_NONE) val_free(m);
    return e;
}

// ---- DOT and CROSS -----------------------------------------------------------------------
ErrorCode cmd_dot(CommandArg *) {
    Value *x = x_value(), *y = y_value();
    if (x->kind == VK_STRING || y->kind == VK_STRING) return E_ALPHA_DATA_IS_INVALID;
    // The imaginary sum stays zero for real results, which lets the range test below treat both
    // cases alike.
    CalcReal re = zero(), im = zero();
    bool complex;
    if (x->kind == VK_COMPLEX && y->kind == VK_COMPLEX) {
        // as plane vectors
        const ComplexValue *a = val_as_complex(x), *b = val_as_complex(y);
        // For 1+2i and 3+4i this is 1*3 + 2*4 = 11, a real number and not the complex product.
        re = a->re * b->re + a->im * b->im;
        complex = false;
    } else if (is_matrix(x) && is_matrix(y)) {
        const int64_t n = cell_count(x);
        // Element counts have to agree but shapes do not: a 2 x 3 matrix can be combined with a 6
        // x 1 one, paired in row order.
        if (cell_count(y) != n) return E_DIMENSION_ERROR;
        if (has_text(x) || has_text(y)) return E_ALPHA_DATA_IS_INVALID;
        complex = x->kind == VK_COMPLEX_MATRIX || y->kind == VK_COMPLEX_MATRIX;
        for (int64_t i = 0; i < n; i++) {
            CalcReal xr, xi, yr, yi;
            element(x, i, &xr, &xi);
            element(y, i, &yr, &yi);
            if (complex) {
                // no conjugation
                re = re + (xr * yr - xi * yi);
                // With x = 1+2i and y = 3+4i one step adds 3 - 8 = -5 to the real sum and 4 + 6 =
                // 10 to the imaginary one. A real operand supplies zero imaginary parts, so mixed
                // kinds need no case of their own.
                im = im + (xr * yi + yr * xi);
            } else {
                re = re + yr * xr;
            }
        }
    } else {
        return E_INVALID_TYPE;
    }
    // Range is judged on the finished sums and before the result is allocated, so nothing has to
    // be freed on this exit.
    if (!in_range(&re) || !in_range(&im)) return E_OUT_OF_RANGE;
    Value *r = result_number(complex, re, im);
    if (r == nullptr) return E_INSUFFICIENT_MEMORY;
    ErrorCode e = stack_binary_result(r);
    if (e != E_NONE) val_free(r);
    return e;
}

ErrorCode cmd_cross(CommandArg *) {
    Value *x = x_value(), *y = y_value();
    if (x->kind == VK_STRING || y->kind == VK_STRING) return E_ALPHA_DATA_IS_INVALID;
    Value *r;
    if (x->kind == VK_COMPLEX && y->kind == VK_COMPLEX) {
        const ComplexValue *a = val_as_complex(x), *b = val_as_complex(y);
        // The product is Y cross X, and here a is X and b is Y. With Y = 1+0i and X = 0+1i it
        // gives 1*1 - 0*0 = 1; swapping the operands changes the sign.
        CalcReal z = b->re * a->im - b->im * a->re;
        if (!in_range(&z)) return E_OUT_OF_RANGE;
        r = val_new_real(z);
    } else if (x->kind == VK_REAL_MATRIX && y->kind == VK_REAL_MATRIX) {
        const RealMatrixValue *mx = val_as_real_matrix(x), *my = val_as_real_matrix(y);
        // Shape does not matter, so rows, columns and matrices with fewer than three cells are
        // accepted.
        if (cell_count(my) > 3 || cell_count(mx) > 3) return E_DIMENSION_ERROR;
        if (has_text(my) || has_text(mx)) return E_ALPHA_DATA_IS_INVALID;
        // Short operands are padded with zeros to three components. In this branch a holds Y and b
        // holds X, the reverse of the complex branch, though the order is still Y cross X.
        CalcReal a[3] = {zero(), zero(), zero()}, b[3] = {zero(), zero(), zero()};
        for (int64_t i = 0; i < cell_count(my); i++) a[i] = my->body->cells[i].number;
        for (int64_t i = 0; i < cell_count(mx); i++) b[i] = mx->body->cells[i].number;
        // For Y = [1 0 0] and X = [0 1 0] this gives [0 0 1].
        CalcReal c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        for (CalcReal &part : c)
            if (!in_range(&part)) return E_OUT_OF_RANGE;
        // The result is one row of three, whatever the operands' shapes. A failed allocation
        // passes through r to the null test shared with the complex branch.
        RealMatrixValue *m = val_new_real_matrix(1, 3);
        if (m != nullptr)
            for (int i = 0; i < 3; i++) m->body->cells[i].number = c[i];
        r = m;
    } else {
        return E_INVALID_TYPE;
    }
    if (r == nullptr) return E_INSUFFICIENT_MEMORY;
    ErrorCode e = stack_binary_result(r);
    if (e != E_NONE) val_free(r);
    return e;
}

// ---- norms, sums, transpose ----------------------------------------------------------------
ErrorCode mat_frobenius_norm(const Value *v, CalcReal *out) {
    if (has_text(v)) return E_ALPHA_DATA_IS_INVALID;
    const int64_t n = cell_count(v);
    const CalcReal *parts;
    int64_t count, stride;
    if (v->kind == VK_REAL_MATRIX) {
        // a real cell is one CalcReal wide
        parts = &val_real_matrix(v)->body->cells[0].number;
        count = n;
        // The distance between neighbouring numbers in units of CalcReal. It lets the two loops
        // below walk real cells and packed complex parts with the same code.
        stride = static_cast<int64_t>(sizeof(MatrixCell) / sizeof(CalcReal));
    } else {
        parts = val_complex_matrix(v)->body->cells;
        count = 2 * n;
        stride = 1;
    }
    // First pass: find the largest exponent among the nonzero parts. Zeros are skipped because
    // they have no usable exponent, so INT_MIN survives when there is nothing but zeros.
    int m = INT_MIN;
    for (int64_t i = 0; i < count; i++) {
        const CalcReal &c = parts[i * stride];
        if (real_iszero(c)) continue;
        int e = real_ilogb(c);
        if (e > m) m = e;
    }
    // no cell raised the exponent: every cell is zero
    if (m == INT_MIN) {
        *out = zero();
        return E_NONE;
    }
    CalcReal sum = zero();
    for (int64_t i = 0; i < count; i++) {
        // Dividing by the scale of the largest part before squaring keeps big values from
        // overflowing and stops a matrix of tiny values from vanishing to zero. The square root is
        // scaled back by the same exponent, so cells 3 and 4 still give 5.
        CalcReal s = real_scalbn(parts[i * stride], -m);
        sum = sum + s * s;
    }
    CalcReal norm = real_scalbn(real_sqrt(sum), m);
    // Scaling back can still overflow when the true norm exceeds the number range, as with several
    // cells near the largest finite value.
    if (real_isinf(norm)) {
        if (!flag_is_set(FLAG_RANGE_IGNORE)) return E_OUT_OF_RANGE;
        norm = REAL_POS_HUGE;
    }
    *out = norm;
    return E_NONE;
}

ErrorCode cmd_fnrm(CommandArg *) {
    CalcReal norm;
    if (ErrorCode e = mat_frobenius_norm(x_value(), &norm)) return e;
    Value *r = val_new_real(norm);
    if (r == nullptr) return E_INSUFFICIENT_MEMORY;
    stack_unary_result(r);
    return E_NONE;
}

ErrorCode cmd_uvec(CommandArg *arg) {
    Value *x = x_value();
    if (const ComplexValue *c = val_as_complex(x)) {
        // Zero has no direction, so it is refused here before the sign command is given the rest
        // of the complex case.
        if (real_iszero(c->re) && real_iszero(c->im)) return E_INVALID_DATA;
        return cmd_sign(arg);
    }
    const RealMatrixValue *m = val_as_real_matrix(x);
    if (m == nullptr) return E_INVALID_TYPE;
    CalcReal norm;
    // Besides the norm this supplies the text check, so the division loop can read each cell as a
    // number.
    if (ErrorCode e = mat_frobenius_norm(m, &norm)) return e;
    if (real_iszero(norm)) return E_INVALID_DATA;
    RealMatrixValue *r = val_new_real_matrix(m->rows, m->columns);
    if (r == nullptr) return E_INSUFFICIENT_MEMORY;
    const int64_t n = cell_count(m);
    // The cells 3 and 4 have norm 5 and become 0.6 and 0.8.
    for (int64_t i = 0; i < n; i++) r->body->cells[i].number = m->body->cells[i].number / norm;
    stack_unary_result(r);
    return E_NONE;
}

ErrorCode cmd_rnrm(CommandArg *) {
    Value *x = x_value();
    if (has_text(x)) return E_ALPHA_DATA_IS_INVALID;
    const int rows = x->kind == VK_REAL_MATRIX ? val_as_real_matrix(x)->rows : val_as_complex_matrix(x)->rows;
    // Derived from the element count so that one expression serves both matrix kinds; being
    // 64-bit, it also makes the cell index below 64-bit.
    const int64_t columns = cell_count(x) / rows;
    CalcReal best = zero();
    for (int i = 0; i < rows; i++) {
        CalcReal sum = zero();
        for (int64_t j = 0; j < columns; j++) {
            CalcReal re, im;
            element(x, i * columns + j, &re, &im);
            // Real cells add their absolute value and complex cells their modulus, so a row of 1,
            // -2 and 3 sums to 6. The largest such row sum is the result.
            if (x->kind == VK_REAL_MATRIX)
                sum = re < zero() ? sum - re : sum + re;
            else
                sum = sum + real_hypot(re, im);
        }
        // With flag 24 set an overflowing row settles the answer, since no later row can exceed
        // the largest finite value.
        if (real_isinf(sum)) {
            if (!flag_is_set(FLAG_RANGE_IGNORE)) return E_OUT_OF_RANGE;
            best = REAL_POS_HUGE;
            break;
        }
        if (sum > best) best = sum;
    }
    Value *r = val_new_real(best);
    if (r == nullptr) return E_INSUFFICIENT_MEMORY;
    stack_unary_result(r);
    return E_NONE;
}

ErrorCode cmd_rsum(CommandArg *) {
    Value *x = x_value();
    if (has_text(x)) return E_ALPHA_DATA_IS_INVALID;
    const bool complex = x->kind == VK_COMPLEX_MATRIX;
    const int rows = complex ? val_as_complex_matrix(x)->rows : val_as_real_matrix(x)->rows;
    const int64_t columns = cell_count(x) / rows;
    // One sum per row, returned as a column of the same kind as the operand.
    Value *r = complex ? static_cast<Value *>(val_new_complex_matrix(rows, 1))
                       : static_cast<Value *>(val_new_real_matrix(rows, 1));
    if (r == nullptr) return E_INSUFFICIENT_MEMORY;
    for (int i = 0; i < rows; i++) {
        CalcReal sr = zero(), si = zero();
        for (int64_t j = 0; j < columns; j++) {
            CalcReal re, im;
            element(x, i * columns + j, &re, &im);
            sr = sr + re;
            si = si + im;
        }
        // Both parts must be in range. The result is not on the stack yet, so it has to be
        // released before leaving.
        if (!in_range(&sr) || !in_range(&si)) {
            val_free(r);
            return E_OUT_OF_RANGE;
        }
        if (complex) {
            val_complex_matrix(r)->body->cells[2 * i] = sr;
            val_complex_matrix(r)->body->cells[2 * i + 1] = si;
        } else {
            val_real_matrix(r)->body->cells[i].number = sr;
        }
    }
    stack_unary_result(r);
    return E_NONE;
}

ErrorCode cmd_trans(CommandArg *) {
    Value *x = x_value();
    if (const ComplexMatrixValue *c = val_as_complex_matrix(x)) {
        const int rows = c->rows, columns = c->columns;
        ComplexMatrixValue *r = val_new_complex_matrix(columns, rows);
        if (r == nullptr) return E_INSUFFICIENT_MEMORY;
        for (int i = 0; i < rows; i++)
            for (int j = 0; j < columns; j++) {
                // Cells are stored row by row. In a 2 x 3 matrix the element at row 0, column 2
                // moves from position 2 to 2*2 + 0 = 4 of the 3 x 2 result.
                int64_t from = static_cast<int64_t>(i) * columns + j, to = static_cast<int64_t>(j) * rows + i;
                // Both parts are copied as they are: this is a plain transpose without
                // conjugation.
                r->body->cells[2 * to] = c->body->cells[2 * from];
                r->body->cells[2 * to + 1] = c->body->cells[2 * from + 1];
            }
        stack_unary_result(r);
        return E_NONE;
    }
    const RealMatrixValue *m = val_as_real_matrix(x);
    const int rows = m->rows, columns = m->columns;
    RealMatrixValue *r = val_new_real_matrix(columns, rows);
    if (r == nullptr) return E_INSUFFICIENT_MEMORY;
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < columns; j++) {
            int64_t from = static_cast<int64_t>(i) * columns + j, to = static_cast<int64_t>(j) * rows + i;
            // The kind is kept per cell, so a real matrix can mix numbers and text and each cell
            // has to be tested.
            if (m->body->kinds[from] == CK_NUMBER) {
                r->body->cells[to].number = m->body->cells[from].number;
                continue;
            }
            // a text cell, with its own copy of a long text
            const char *text;
            int length;
            val_matrix_get_text_c(m, static_cast<int>(from), &text, &length);
            if (!val_matrix_set_text(r, static_cast<int>(to), text, length)) {
                // Freeing the partly filled result leaves the operand in X as it was.
                val_free(r);
                return E_INSUFFICIENT_MEMORY;
            }
        }
    stack_unary_result(r);
    return E_NONE;
}

// ---- DET and INVRT -------------------------------------------------------------------------
ErrorCode mat_det_done(ErrorCode code, Value *result) {
    // The stack changes on success alone; after an error or an interruption X still holds the
    // operand.
    if (code == E_NONE) stack_unary_result(result);
    return code;
}

// An inverse lands on the stack as a determinant does.
ErrorCode mat_invert_done(ErrorCode code, Value *result) { return mat_det_done(code, result); }

// The determinant does not exist yet when this returns from a started job; mat_det_done puts it on
// the stack when the last job ends.
ErrorCode cmd_det(CommandArg *) { return mat_determinant(x_value(), mat_det_done); }
ErrorCode cmd_invrt(CommandArg *) { return mat_invert(x_value(), mat_invert_done); }

// ---- SIMQ and the equation matrices ----------------------------------------------------------
// The X value the editor opens with once MATX's solution is stored; made
// before the solution starts, so the completion needs no memory of its own.
namespace {

// Owned by this module from solve_equations until mat_simq_done takes it over.
Value *simq_prepared = nullptr;

const char *const kSimqNames[3] = {"MATA", "MATB", "MATX"};

// A variable's scope as the editor records it: minus the level of a local,
// else the directory.
int scope_of(const DirSlot &h, bool *is_local) {
    // Level 2 is recorded as -2. Level 0 gives 0, which could also be a directory number, so
    // is_local has to travel with the scope.
    int level = var_handle_level(h);
    *is_local = level >= 0;
    return level >= 0 ? -level : h.dir;
}

// The equations' matrix of that name, resized when one is in scope, else
// zeros.
ErrorCode simq_matrix(const char *name, int rows, int columns, Value **out) {
    DirSlot h = var_resolve(name, 4, false, true);
    Value *v = h.index >= 0 ? var_value_of_handle(h) : nullptr;
    if (v != nullptr && is_matrix(v)) {
        // The resize works on a copy, so the stored variable stays intact if a later step of SIMQ
        // fails.
        Value *copy = val_duplicate(v);
        if (copy == nullptr) return E_INSUFFICIENT_MEMORY;
        if (ErrorCode e = val_redimension(copy, rows, columns)) {
            val_free(copy);
            return e;
        }
        *out = copy;
        return E_NONE;
    }
    *out = val_new_real_matrix(rows, columns);
    return *out == nullptr ? E_INSUFFICIENT_MEMORY : E_NONE;
}

// MATA, MATB and MATX look their matrices up through the whole search.
ErrorCode simq_lookup(const char *name, DirSlot *h, Value **out) {
    *h = var_resolve(name, 4, false, false);
    Value *v = var_value_of_handle(*h);
    if (v == nullptr) return E_NONEXISTENT;
    if (v->kind == VK_STRING) return E_ALPHA_DATA_IS_INVALID;
    if (!is_matrix(v)) return E_INVALID_TYPE;
    *out = v;
    return E_NONE;
}

ErrorCode open_equation_matrix(const char *name) {
    DirSlot h;
    Value *v;
    if (ErrorCode e = simq_lookup(name, &h, &v)) return e;
    // The search can find a matrix that may be read from here but not changed; opening it in the
    // editor needs one in scope. The solution merely reads MATA and MATB and omits this test.
    if (!var_handle_in_scope(h)) return E_VARIABLE_NOT_WRITABLE;
    bool is_local;
    int scope = scope_of(h, &is_local);
    return mat_open_named(name, 4, scope, is_local, true);
}

ErrorCode solve_equations() {
    DirSlot h;
    Value *b, *a;
    if (ErrorCode e = simq_lookup("MATB", &h, &b)) return e;
    if (ErrorCode e = simq_lookup("MATA", &h, &a)) return e;
    // Room for the MATX variable is secured before the long computation, while failing is still
    // cheap.
    if (!var_reserve(1)) return E_INSUFFICIENT_MEMORY;
    // The same rule as for the solution, which is real when both operands are. The prepared number
    // must match its kind, because the completion fills it without converting.
    const bool complex = a->kind == VK_COMPLEX_MATRIX || b->kind == VK_COMPLEX_MATRIX;
    // Releases a value left over when an earlier solution was refused at its start and its
    // completion did not run.
    val_free(simq_prepared);
    simq_prepared = result_number(complex, zero(), zero());
    if (simq_prepared == nullptr) return E_INSUFFICIENT_MEMORY;
    return mat_divide(b, a, mat_simq_done);
}

}  // namespace

const Value *mat_simq_prepared() { return simq_prepared; }

ErrorCode cmd_simq(CommandArg *arg) {
    if (arg->kind != AK_NUMBER) return E_INVALID_TYPE;
    const int n = arg->payload.num;
    if (n <= 0) return E_DIMENSION_ERROR;
    if (!var_reserve(3)) return E_INSUFFICIENT_MEMORY;
    const int columns[3] = {n, 1, 1};
    // Starts as nulls so the cleanup below can tell matrices that were not made from those that
    // were.
    Value *made[3] = {};
    ErrorCode e = E_NONE;
    // All three are built before any variable changes. For n = 3 the shapes are 3 x 3, 3 x 1 and 3
    // x 1, and the loop stops at the first failure.
    for (int i = 0; i < 3 && e == E_NONE; i++) e = simq_matrix(kSimqNames[i], n, columns[i], &made[i]);
    // The menu is switched before the stores, so a failure here leaves the variables untouched.
    if (e == E_NONE) e = menu_set_level(MENU_LEVEL_APP, MENUID_MATRIX_SIMQ, false);
    // Stored last to first; a failed store keeps the ones before it.
    for (int i = 2; i >= 0; i--) {
        if (e == E_NONE) e = var_store(kSimqNames[i], 4, made[i], false, false);
        // Once e is set, this and the remaining matrices are freed instead of stored. If storing
        // MATB fails, MATX stays stored while MATB and MATA are released.
        if (e != E_NONE) val_free(made[i]);
    }
    return e;
}

// The key number is the index into kSimqNames: 0 and 1 open MATA and MATB for editing, and 2
// computes MATX first, with the editor opened by the completion.
ErrorCode mat_simq_key(int which) {
    if (which == 2) return solve_equations();
    return open_equation_matrix(kSimqNames[which]);
}

ErrorCode cmd_mata(CommandArg *) { return mat_simq_key(0); }
ErrorCode cmd_matb(CommandArg *) { return mat_simq_key(1); }
ErrorCode cmd_matx(CommandArg *) { return mat_simq_key(2); }

ErrorCode mat_simq_done(ErrorCode code, Value *result) {
    Value *first = simq_prepared;
    // Cleared at once, so none of the exits below leaves the module pointing at a value that was
    // freed or handed on.
    simq_prepared = nullptr;
    if (code != E_NONE) {
        val_free(first);
        val_free(result);
        return code;
    }
    // The variable takes the solution when the store succeeds; on failure both values are still
    // owned here.
    if (ErrorCode e = var_store("MATX", 4, result, false, false)) {
        val_free(first);
        val_free(result);
        return e;
    }
    CalcReal re, im;
    // The editor opens on the first element, so its value goes into the prepared number.
    element(result, 0, &re, &im);
    if (RealValue *r = val_as_real(first)) {
        r->x = re;
    } else {
        ComplexValue *z = val_as_complex(first);
        z->re = re;
        z->im = im;
    }
    bool is_local;
    // MATX is looked up again after the store because the scope depends on where the variable now
    // lives, a local level or a directory.
    int scope = scope_of(var_resolve("MATX", 4, false, true), &is_local);
    // The prepared number is passed on to the editor here and is not touched again.
    return mat_open_named_with("MATX", 4, scope, is_local, true, first);
}
