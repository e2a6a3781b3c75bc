// Typed arithmetic.  Divisions of this file:
//   component tests
//   element functions: add, subtract, multiply
//   complex division
//   element functions: divide
//   operand access
//   mappers
//   the four operations
#include "numbers/arith.h"

#include "numbers/arith_unit.h"
#include "numbers/number_flags.h"
#include "numbers/value.h"

// ---- component tests -------------------------------------------------------------
bool arith_clamp_infinite(CalcReal *a) {
    // The sign of s picks the replacement value. True does not mean the number is finite: a NaN is
    // not infinite and comes through here unchanged, so check tests for it afterwards.
    int s = real_isinf(*a);
    if (s == 0) return true;
    // With the flag clear *a is still infinite on return, and the caller must report the error
    // instead of using the value.
    if (!number_flag_is_set(FLAG_RANGE_IGNORE)) return false;
    *a = s > 0 ? REAL_POS_HUGE : REAL_NEG_HUGE;
    return true;
}

// The code for one computed component: 2 for an infinity that may not be
// clamped, the NaN's own error (39, 40 or 36), else 0.
static ErrorCode check(CalcReal *a) {
    // Finite numbers leave after this single test. The clamp has to come before the NaN test,
    // because it may rewrite *a; a clamped value is then no NaN and ends in E_NONE.
    if (real_isfinite(*a)) return E_NONE;
    if (!arith_clamp_infinite(a)) return E_OUT_OF_RANGE;
    if (real_isnan(*a)) return real_nan_error(*a);
    return E_NONE;
}

// A complex result whose real part was computed and whose imaginary part is
// only copied or negated.
static ErrorCode result_re(CalcReal re, const CalcReal &im, CalcReal *out_re, CalcReal *out_im) {
    // Nothing is stored until the test has passed, so a failure leaves both outputs as they were.
    // The imaginary part is stored first because im is a reference and may be the same object as
    // *out_re, whose store would change it.
    if (ErrorCode e = check(&re)) return e;
    *out_im = im;
    *out_re = re;
    return E_NONE;
}

// Both parts computed: the real part is tested first.
static ErrorCode result_both(CalcReal re, CalcReal im, CalcReal *out_re, CalcReal *out_im) {
    // Both tests come before both stores, so a bad imaginary part does not leave a half-written
    // result. The parts are passed by value: clamping changes these copies, each part on its own,
    // and not the operands.
    if (ErrorCode e = check(&re)) return e;
    if (ErrorCode e = check(&im)) return e;
    *out_re = re;
    *out_im = im;
    return E_NONE;
}

// The by-value r lets check clamp it without touching the operand or *out; *out changes only on
// success.
static ErrorCode result_real(CalcReal r, CalcReal *out) {
    if (ErrorCode e = check(&r)) return e;
    *out = r;
    return E_NONE;
}

// ---- element functions: add, subtract, multiply ------------------------------------
ErrorCode arith_add_r_r(const CalcReal &x, const CalcReal &y, CalcReal *out) {
    return result_real(y + x, out);
}
ErrorCode arith_add_c_r(const CalcReal &x, const CalcReal &y_re, const CalcReal &y_im,
                        CalcReal *out_re, CalcReal *out_im) {
    // The real x leaves y_im as it is, so result_re applies: an imaginary part that was already
    // infinite passes through without an error.
    return result_re(y_re + x, y_im, out_re, out_im);
}
ErrorCode arith_add_r_c(const CalcReal &x_re, const CalcReal &x_im, const CalcReal &y,
                        CalcReal *out_re, CalcReal *out_im) {
    return result_re(y + x_re, x_im, out_re, out_im);
}
ErrorCode arith_add_c_c(const CalcReal &x_re, const CalcReal &x_im, const CalcReal &y_re,
                        const CalcReal &y_im, CalcReal *out_re, CalcReal *out_im) {
    return result_both(y_re + x_re, y_im + x_im, out_re, out_im);
}

ErrorCode arith_sub_r_r(const CalcReal &x, const CalcReal &y, CalcReal *out) {
    return result_real(y - x, out);
}
ErrorCode arith_sub_c_r(const CalcReal &x, const CalcReal &y_re, const CalcReal &y_im,
                        CalcReal *out_re, CalcReal *out_im) {
    return result_re(y_re - x, y_im, out_re, out_im);
}
ErrorCode arith_sub_r_c(const CalcReal &x_re, const CalcReal &x_im, const CalcReal &y,
                        CalcReal *out_re, CalcReal *out_im) {
    // Y has no imaginary part, so the result takes X's negated: 5 - (2 + 3i) gives 3 - 3i.
    return result_re(y - x_re, -x_im, out_re, out_im);
}
ErrorCode arith_sub_c_c(const CalcReal &x_re, const CalcReal &x_im, const CalcReal &y_re,
                        const CalcReal &y_im, CalcReal *out_re, CalcReal *out_im) {
    return result_both(y_re - x_re, y_im - x_im, out_re, out_im);
}

ErrorCode arith_mul_r_r(const CalcReal &x, const CalcReal &y, CalcReal *out) {
    return result_real(y * x, out);
}
ErrorCode arith_mul_c_r(const CalcReal &x, const CalcReal &y_re, const CalcReal &y_im,
                        CalcReal *out_re, CalcReal *out_im) {
    // Unlike in addition, the real operand changes both parts here, so both need the test.
    return result_both(y_re * x, y_im * x, out_re, out_im);
}
ErrorCode arith_mul_r_c(const CalcReal &x_re, const CalcReal &x_im, const CalcReal &y,
                        CalcReal *out_re, CalcReal *out_im) {
    return result_both(y * x_re, y * x_im, out_re, out_im);
}
ErrorCode arith_mul_c_c(const CalcReal &x_re, const CalcReal &x_im, const CalcReal &y_re,
                        const CalcReal &y_im, CalcReal *out_re, CalcReal *out_im) {
    // four separately rounded products, no fused multiply-add
    CalcReal re = real_sub(real_mul(x_re, y_re), real_mul(x_im, y_im));
    // Both parts are complete in locals before an output is written, which keeps aliased outputs
    // from spoiling an input. With x = 1 + 2i and y = 3 + 4i, re is 3 - 8 = -5 and im is 4 + 6 =
    // 10.
    CalcReal im = real_add(real_mul(x_re, y_im), real_mul(y_re, x_im));
    return result_both(re, im, out_re, out_im);
}

// ---- complex division -------------------------------------------------------------
// z x q, where a z of exactly 0 gives z: the terms this guards are exactly 0
// in the formula, and 0 x infinity would otherwise turn an overflow into NaN.
static CalcReal mul_zero_exact(const CalcReal &z, const CalcReal &q) {
    return real_iszero(z) ? z : z * q;
}

// Smith's method, each step one rounded operation, with the reciprocal t
// formed as the integer 1 over the denominator.  has_d false: a real
// dividend, whose terms in d are left out rather than computed with 0.
static void smith(const CalcReal &a, const CalcReal &b, const CalcReal &c, const CalcReal &d,
                  bool has_d, CalcReal *re, CalcReal *im) {
    // Results are collected in locals because re and im may point at a, b, c or d, which are
    // references still being read below.
    CalcReal out_re, out_im;
    // Dividing by the larger part keeps |r| at most 1 and avoids forming a*a + b*b, which could
    // overflow although the quotient is representable. For (1 + 2i) / (3 + 4i) the other branch
    // runs: r = 3/4 = 0.75, t = 1/(2.25 + 4) = 0.16, re = (0.75 + 2) * 0.16 = 0.44 and im = (1.5 -
    // 1) * 0.16 = 0.08.
    if (real_le(real_abs(b), real_abs(a))) {
        CalcReal r = b / a;
        CalcReal t = real_int_div(1, a + b * r);
        // r is 0 when b is 0, but also when b / a underflows. In the second case d * r would lose
        // a term that may still count, so the zero branch regroups it as b * (d / a), dividing
        // first.
        if (!real_iszero(r)) {
            out_re = (has_d ? c + d * r : c) * t;
            out_im = (has_d ? d - c * r : -(c * r)) * t;
        } else {
            out_re = (has_d ? c + mul_zero_exact(b, d / a) : c) * t;
            CalcReal bca = mul_zero_exact(b, c / a);
            out_im = (has_d ? d - bca : -bca) * t;
        }
    } else {
        // Mirror image of the branch above, with numerator and denominator both divided by b
        // instead of a. Here b cannot be 0, since |b| is greater than |a|.
        CalcReal r = a / b;
        CalcReal t = real_int_div(1, a * r + b);
        if (!real_iszero(r)) {
            out_re = (has_d ? c * r + d : c * r) * t;
            out_im = (has_d ? d * r - c : -c) * t;
        } else {
            // The same regrouping for an underflowed a / b: a * (c / b) stands in for c * r, and a
            // * (d / b) for d * r.
            CalcReal acb = mul_zero_exact(a, c / b);
            out_re = (has_d ? acb + d : acb) * t;
            out_im = (has_d ? mul_zero_exact(a, d / b) - c : -c) * t;
        }
    }
    *re = out_re;
    *im = out_im;
}

void arith_smith_divide(const CalcReal &a, const CalcReal &b, const CalcReal &c, const CalcReal &d,
                        CalcReal *re, CalcReal *im) {
    smith(a, b, c, d, true, re, im);
}

// ---- element functions: divide ---------------------------------------------------------
ErrorCode arith_div_r_r(const CalcReal &x, const CalcReal &y, CalcReal *out) {
    // Tested before dividing, so 0 / 0 also reports the divisor and not a NaN, and flag 24 cannot
    // turn the case into a huge number.
    if (real_iszero(x)) return E_DIVIDE_BY_0;
    return result_real(y / x, out);
}
ErrorCode arith_div_c_r(const CalcReal &x, const CalcReal &y_re, const CalcReal &y_im,
                        CalcReal *out_re, CalcReal *out_im) {
    if (real_iszero(x)) return E_DIVIDE_BY_0;
    return result_both(y_re / x, y_im / x, out_re, out_im);
}
ErrorCode arith_div_r_c(const CalcReal &x_re, const CalcReal &x_im, const CalcReal &y,
                        CalcReal *out_re, CalcReal *out_im) {
    // One part may be 0, as in a division by 2i. With both 0, smith would start by computing 0 /
    // 0, so this test is its precondition.
    if (real_iszero(x_re) && real_iszero(x_im)) return E_DIVIDE_BY_0;
    CalcReal re, im;
    // The 0 fills the place of d; with has_d false smith does not read it.
    smith(x_re, x_im, y, real_from_int(0), false, &re, &im);
    return result_both(re, im, out_re, out_im);
}
ErrorCode arith_div_c_c(const CalcReal &x_re, const CalcReal &x_im, const CalcReal &y_re,
                        const CalcReal &y_im, CalcReal *out_re, CalcReal *out_im) {
    if (real_iszero(x_re) && real_iszero(x_im)) return E_DIVIDE_BY_0;
    CalcReal re, im;
    smith(x_re, x_im, y_re, y_im, true, &re, &im);
    return result_both(re, im, out_re, out_im);
}

// ---- operand access -----------------------------------------------------------------
static bool is_matrix(const Value *v) {
    return v->kind == VK_REAL_MATRIX || v->kind == VK_COMPLEX_MATRIX;
}
static bool is_complex_kind(const Value *v) {
    return v->kind == VK_COMPLEX || v->kind == VK_COMPLEX_MATRIX;
}
static bool is_numeric(const Value *v) {
    // Depends on the order of the kinds in the enumeration: a kind placed between these two would
    // pass as numeric and be treated as a complex matrix by the default cases below.
    return v->kind >= VK_REAL && v->kind <= VK_COMPLEX_MATRIX;
}

static void matrix_size(const Value *v, int *rows, int *columns) {
    // Anything but a real matrix is taken for a complex one, so callers test is_matrix first.
    if (v->kind == VK_REAL_MATRIX) {
        *rows = val_real_matrix(v)->rows;
        *columns = val_real_matrix(v)->columns;
    } else {
        *rows = val_complex_matrix(v)->rows;
        *columns = val_complex_matrix(v)->columns;
    }
}

// Element i of a numeric operand; a scalar answers the same for every i.
// The imaginary part of a real element is left as it was.
static void read_element(const Value *v, long i, CalcReal *re, CalcReal *im) {
    // Complex matrices keep their parts side by side: element 3 is in cells 6 and 7. The index is
    // not checked against the size, and a text cell is not recognised here; the mappers refuse
    // such matrices before reading.
    switch (v->kind) {
        case VK_REAL: *re = val_real(v)->x; break;
        case VK_COMPLEX:
            *re = val_complex(v)->re;
            *im = val_complex(v)->im;
            break;
        case VK_REAL_MATRIX: *re = val_real_matrix(v)->body->cells[i].number; break;
        default: {
            const CalcReal *c = val_complex_matrix(v)->body->cells;
            *re = c[2 * i];
            *im = c[2 * i + 1];
        }
    }
}

static bool has_text_cells(const Value *v) {
    return v->kind == VK_REAL_MATRIX &&
           val_matrix_has_strings(val_real_matrix(v));
}

// An empty value of the given shape: a matrix of rows x columns, else a
// scalar record whose number the caller sets.
static Value *new_shaped(bool matrix, bool complex, int rows, int columns) {
    // Allocation failure comes back as a null pointer, which the mappers turn into
    // E_INSUFFICIENT_MEMORY.
    CalcReal zero = real_from_int(0);
    if (matrix) {
        if (complex) return val_new_complex_matrix(rows, columns);
        return val_new_real_matrix(rows, columns);
    }
    if (complex) return val_new_complex(zero, zero);
    return val_new_real(zero);
}

static void write_element(Value *v, long i, const CalcReal &re, const CalcReal &im) {
    // Has to follow the same layout as read_element. For a real target im is dropped.
    switch (v->kind) {
        case VK_REAL: val_real(v)->x = re; break;
        case VK_COMPLEX:
            val_complex(v)->re = re;
            val_complex(v)->im = im;
            break;
        case VK_REAL_MATRIX: val_real_matrix(v)->body->cells[i].number = re; break;
        default: {
            CalcReal *c = val_complex_matrix(v)->body->cells;
            c[2 * i] = re;
            c[2 * i + 1] = im;
        }
    }
}

// ---- mappers ---------------------------------------------------------------------------
ErrorCode arith_map_unary(const Value *v, Value **result, ArithRealFn f, ArithComplexFn g,
                          bool units_allowed) {
    *result = nullptr;
    // Only the number goes through f; the unit's text is carried over unchanged. A function that
    // alters the unit itself, such as a square, therefore does not fit this path.
    if (v->kind == VK_UNIT) {
        if (!units_allowed || f == nullptr) return E_INTERNAL_ERROR;
        const UnitValue *u = val_unit(v);
        CalcReal out;
        if (ErrorCode e = f(u->x, &out)) return e;
        *result = val_new_unit(out, u->text, u->length);
        return *result ? E_NONE : E_INSUFFICIENT_MEMORY;
    }
    if (!is_numeric(v)) return E_INTERNAL_ERROR;
    bool complex = is_complex_kind(v);
    // Just the function for this kind has to exist, so a caller may pass null for the kind it does
    // not support.
    if (complex ? g == nullptr : f == nullptr) return E_INTERNAL_ERROR;
    int rows = 1, columns = 1;
    if (is_matrix(v)) matrix_size(v, &rows, &columns);
    // The result is allocated before the text test, so a memory shortage is reported ahead of a
    // text cell, and every error exit from here on must free r.
    Value *r = new_shaped(is_matrix(v), complex, rows, columns);
    if (r == nullptr) return E_INSUFFICIENT_MEMORY;
    if (has_text_cells(v)) {
        val_free(r);
        return E_ALPHA_DATA_IS_INVALID;
    }
    // The cast comes first so that the product is formed in long, not in int.
    long n = static_cast<long>(rows) * columns;
    CalcReal zero = real_from_int(0);
    for (long i = 0; i < n; i++) {
        // im starts at 0 because read_element does not set it for a real element.
        CalcReal re, im = zero, out_re, out_im = zero;
        read_element(v, i, &re, &im);
        ErrorCode e = complex ? g(re, im, &out_re, &out_im) : f(re, &out_re);
        // The first failing element ends the whole map. The partial result is freed and *result
        // keeps the null it was given at the start.
        if (e != E_NONE) {
            val_free(r);
            return e;
        }
        write_element(r, i, out_re, out_im);
    }
    *result = r;
    return E_NONE;
}

ErrorCode arith_map_binary(const Value *x, const Value *y, Value **result, ArithBinRR rr,
                           ArithBinXrYc xr_yc, ArithBinXcYr xc_yr, ArithBinCC cc) {
    *result = nullptr;
    // Two reals are most of what programs compute: no shape to find, no
    // element to read back from a kind.
    if (x->kind == VK_REAL && y->kind == VK_REAL && rr != nullptr) {
        // Y's number is just a starting value; rr overwrites it on success, and on failure the
        // record is freed.
        RealValue *r = val_new_real(val_real(y)->x);
        if (r == nullptr) return E_INSUFFICIENT_MEMORY;
        if (ErrorCode e = rr(val_real(x)->x, val_real(y)->x, &r->x)) {
            val_free(r);
            return e;
        }
        *result = r;
        return E_NONE;
    }
    if (!is_numeric(x) || !is_numeric(y)) return E_INTERNAL_ERROR;
    bool xc = is_complex_kind(x), yc = is_complex_kind(y);
    // Read as a chain: both real needs rr, X alone real needs xr_yc, Y alone real needs xc_yr,
    // both complex needs cc. The calls in the loop below follow the same order, so the pointer
    // used there is not null.
    if (!xc && !yc ? rr == nullptr : !xc ? xr_yc == nullptr : !yc ? xc_yr == nullptr : cc == nullptr)
        return E_INTERNAL_ERROR;
    int rows = 1, columns = 1;
    if (is_matrix(x) && is_matrix(y)) {
        int yr, ycol;
        matrix_size(x, &rows, &columns);
        matrix_size(y, &yr, &ycol);
        // Shapes are compared, not cell counts: 2 x 3 with 3 x 2 is refused although both have six
        // cells.
        if (yr != rows || ycol != columns) return E_DIMENSION_ERROR;
    } else if (is_matrix(x)) {
        matrix_size(x, &rows, &columns);
    } else if (is_matrix(y)) {
        matrix_size(y, &rows, &columns);
    }
    // One matrix operand makes the result a matrix and one complex operand makes it complex: a
    // real 3 x 3 matrix with a complex scalar gives a complex 3 x 3 matrix.
    Value *r = new_shaped(is_matrix(x) || is_matrix(y), xc || yc, rows, columns);
    if (r == nullptr) return E_INSUFFICIENT_MEMORY;
    if (has_text_cells(x) || has_text_cells(y)) {
        val_free(r);
        return E_ALPHA_DATA_IS_INVALID;
    }
    long n = static_cast<long>(rows) * columns;
    CalcReal zero = real_from_int(0);
    // Declared outside the loop and zeroed once; a real operand's imaginary part stays 0 because
    // read_element leaves it alone.
    CalcReal x_re = zero, x_im = zero, y_re = zero, y_im = zero;
    for (long i = 0; i < n; i++) {
        CalcReal out_re, out_im = zero;
        read_element(x, i, &x_re, &x_im);
        read_element(y, i, &y_re, &y_im);
        ErrorCode e;
        if (!xc && !yc)
            e = rr(x_re, y_re, &out_re);
        else if (!xc)
            e = xr_yc(x_re, y_re, y_im, &out_re, &out_im);
        else if (!yc)
            e = xc_yr(x_re, x_im, y_re, &out_re, &out_im);
        else
            e = cc(x_re, x_im, y_re, y_im, &out_re, &out_im);
        // As in the unary mapper, one bad element discards all the work done so far.
        if (e != E_NONE) {
            val_free(r);
            return e;
        }
        write_element(r, i, out_re, out_im);
    }
    *result = r;
    return E_NONE;
}

// ---- the four operations ------------------------------------------------------------
static ArithMatrixOps matrix_ops;

// The pair of pointers is copied, so the caller's struct need not outlive the call. Static storage
// makes both null until then.
void arith_register_matrix_ops(const ArithMatrixOps &ops) { matrix_ops = ops; }

const ArithMatrixOps &arith_matrix_ops() { return matrix_ops; }

// A unit on either side: the unit layer's result, 4 when the other side is
// neither a unit nor a real, or -1 when no unit is involved.
static ErrorCode unit_case(ArithUnitOp op, const Value *x, const Value *y, Value **result) {
    *result = nullptr;
    if (x->kind == VK_UNIT) {
        if (y->kind != VK_UNIT && y->kind != VK_REAL) return E_INVALID_TYPE;
    } else if (y->kind == VK_UNIT) {
        if (x->kind != VK_REAL) return E_INVALID_TYPE;
    } else {
        // -1 is a private signal for "carry on with the ordinary mapper". The four operations
        // below must filter it out before they return or call a completion.
        return -1;
    }
    ErrorCode e = arith_unit_op(op, x, y, result);
    if (e != E_NONE) {
        // Whatever the unit layer may have stored is released, so a failing code always comes with
        // a null result.
        val_free(*result);
        *result = nullptr;
    }
    return e;
}

ErrorCode arith_add(const Value *x, const Value *y, Value **result) {
    ErrorCode e = unit_case(ARITH_UNIT_ADD, x, y, result);
    if (e != -1) return e;
    // The element functions' suffixes name Y first while the mapper's parameters name X first, so
    // the slot for X real and Y complex takes arith_add_c_r. Swapping the middle two would not
    // compile, as their signatures differ.
    return arith_map_binary(x, y, result, arith_add_r_r, arith_add_c_r, arith_add_r_c,
                            arith_add_c_c);
}

ErrorCode arith_subtract(const Value *x, const Value *y, Value **result) {
    ErrorCode e = unit_case(ARITH_UNIT_SUBTRACT, x, y, result);
    if (e != -1) return e;
    return arith_map_binary(x, y, result, arith_sub_r_r, arith_sub_c_r, arith_sub_r_c,
                            arith_sub_c_c);
}

ErrorCode arith_multiply(const Value *x, const Value *y, ArithCompletion completion) {
    Value *r;
    ErrorCode e = unit_case(ARITH_UNIT_MULTIPLY, x, y, &r);
    // The completion is called for errors too, with r null in that case.
    if (e != -1) return completion(e, r);
    if (is_matrix(x) && is_matrix(y)) {
        if (matrix_ops.multiply == nullptr) return completion(E_INTERNAL_ERROR, nullptr);
        // The operands change places: Y is the left factor and X the right one, and matrix
        // products do not commute.
        return matrix_ops.multiply(y, x, completion);
    }
    // A matrix with a scalar comes this way and is multiplied cell by cell. The mapper nulls r
    // before anything can fail, so the completion does not receive a stray pointer.
    e = arith_map_binary(x, y, &r, arith_mul_r_r, arith_mul_c_r, arith_mul_r_c, arith_mul_c_c);
    return completion(e, r);
}

ErrorCode arith_divide(const Value *x, const Value *y, ArithCompletion completion) {
    Value *r;
    ErrorCode e = unit_case(ARITH_UNIT_DIVIDE, x, y, &r);
    if (e != -1) return completion(e, r);
    if (is_matrix(x) && is_matrix(y)) {
        if (matrix_ops.divide == nullptr) return completion(E_INTERNAL_ERROR, nullptr);
        // Y is passed as the right-hand side b and X as the coefficient matrix a.
        return matrix_ops.divide(y, x, completion);
    }
    // With a scalar Y and a matrix X each cell divides the scalar: 6 over the cells 2 and 3 gives
    // 3 and 2. A single 0 cell makes the whole operation report a division by 0.
    e = arith_map_binary(x, y, &r, arith_div_r_r, arith_div_c_r, arith_div_r_c, arith_div_c_c);
    // r belongs to the completion from here on and may already be freed when it returns, so
    // nothing may touch it after this call.
    return completion(e, r);
}
