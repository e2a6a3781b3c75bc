// The logarithmic, exponential, root and power commands.
//
// Map of this file:
//   real callbacks
//   complex callbacks
//   handlers of the one-argument commands
//   Y^X
#include "commands/log_functions.h"
#include "core/command_handlers.h"

#include "commands/num_map.h"
#include "core/command_numbers.h"
#include "numbers/complex_fn.h"
#include "numbers/complex_formula.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/unit_arith.h"
#include "numbers/value.h"

namespace {

CalcReal zero() { return real_from_int(0); }
CalcReal one() { return real_from_int(1); }
CalcReal ln10() { return real_ln(real_from_int(10)); }

ErrorCode ranged(CalcReal r, CalcReal *out) {
    if (ErrorCode e = num_range(&r)) return e;
    *out = r;
    return E_NONE;
}

// m (cos t, sin t) for a modulus m that may have overflowed: with flag 24 an
// infinite modulus gives the largest number with the sign of each factor,
// or 0 where the factor is exactly 0.
ErrorCode polar_result(const CalcReal &m, const CalcReal &t, CalcReal *re, CalcReal *im) {
    CalcReal s, c;
    real_sincos(t, &s, &c);
    if (!real_isinf(m)) {
        *re = m * c;
        *im = m * s;
        return E_NONE;
    }
    if (!flag_is_set(FLAG_RANGE_IGNORE)) return E_OUT_OF_RANGE;
    *re = real_iszero(c) ? zero() : real_signbit(c) ? REAL_NEG_HUGE : REAL_POS_HUGE;
    *im = real_iszero(s) ? zero() : real_signbit(s) ? REAL_NEG_HUGE : REAL_POS_HUGE;
    return E_NONE;
}

}  // namespace

// ---- real callbacks ----------------------------------------------------------------
ErrorCode num_log_real(const CalcReal &x, CalcReal *out) {
    if (real_le(x, zero())) return E_INVALID_DATA;
    *out = real_log10(x);
    return E_NONE;
}

ErrorCode num_ln_real(const CalcReal &x, CalcReal *out) {
    if (real_le(x, zero())) return E_INVALID_DATA;
    *out = real_ln(x);
    return E_NONE;
}

ErrorCode num_sqrt_real(const CalcReal &x, CalcReal *out) {
    if (real_lt(x, zero())) return E_INVALID_DATA;
    *out = real_sqrt(x);
    return E_NONE;
}

ErrorCode num_10_pow_x_real(const CalcReal &x, CalcReal *out) {
    return ranged(real_pow(real_from_int(10), x), out);
}

ErrorCode num_e_pow_x_real(const CalcReal &x, CalcReal *out) { return ranged(real_exp(x), out); }

ErrorCode num_x_pow_2_real(const CalcReal &x, CalcReal *out) { return ranged(x * x, out); }

ErrorCode num_1_over_x_real(const CalcReal &x, CalcReal *out) {
    if (real_iszero(x)) return E_DIVIDE_BY_0;
    return ranged(one() / x, out);
}

ErrorCode num_e_pow_x_minus_1_real(const CalcReal &x, CalcReal *out) {
    return ranged(real_expm1(x), out);
}

ErrorCode num_ln1_plus_x_real(const CalcReal &x, CalcReal *out) {
    if (real_le(x, real_from_int(-1))) return E_INVALID_DATA;
    *out = real_log1p(x);
    return E_NONE;
}

// ---- complex callbacks ---------------------------------------------------------------
ErrorCode num_log_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    if (real_iszero(b)) {
        if (real_iszero(a)) return E_INVALID_DATA;
        if (real_gt(a, zero())) {
            *re = real_log10(a);
            *im = zero();
            return E_NONE;
        }
    }
    // the axes too: pi / ln 10 and pi / (2 ln 10) rounded once
    real_complex_formula(CF_LOG10, a, b, re, im);
    return E_NONE;
}

ErrorCode num_10_pow_x_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    CalcReal t = b * ln10();
    CalcReal m = real_pow(real_from_int(10), a);
    if (int s = real_isinf(t)) t = s > 0 ? REAL_POS_HUGE : REAL_NEG_HUGE;
    else if (real_isfinite(m)) {
        real_complex_formula(CF_EXP10, a, b, re, im);
        return E_NONE;
    }
    return polar_result(m, t, re, im);
}

ErrorCode num_e_pow_x_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    CalcReal m = real_exp(a);
    if (real_isfinite(m)) {
        real_complex_formula(CF_EXP, a, b, re, im);
        return E_NONE;
    }
    return polar_result(m, b, re, im);
}

// a^2 - b^2 rounded once: rounding the squares first loses the real part
// near |a| = |b|
ErrorCode num_x_pow_2_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    return num_formula_result(CF_SQUARE, a, b, re, im);
}

// e^z - 1 without the cancellation near 0.  When e^a - 1 overflows the parts
// follow e^a cos b and e^a sin b; the plain formula would make a part of
// infinity minus infinity there (on the real axis infinity times 0).
ErrorCode num_c_e_pow_x_minus_1_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    CalcReal p = real_expm1(a);
    CalcReal x, y;
    real_complex_formula(CF_EXPM1, a, b, &x, &y);
    if (real_iszero(b)) y = zero();
    if (real_isfinite(x) && real_isfinite(y)) {
        *re = x;
        *im = y;
        return E_NONE;
    }
    if (!flag_is_set(FLAG_RANGE_IGNORE)) return E_OUT_OF_RANGE;
    if (real_isfinite(p) && !real_isnan(x) && !real_isnan(y)) {
        // a finite e^a - 1 whose combination overflowed: clamp by sign
        *re = real_isinf(x) ? (real_signbit(x) ? REAL_NEG_HUGE : REAL_POS_HUGE) : x;
        *im = real_isinf(y) ? (real_signbit(y) ? REAL_NEG_HUGE : REAL_POS_HUGE) : y;
        return E_NONE;
    }
    CalcReal s, co;
    real_sincos(b, &s, &co);
    *re = real_iszero(co) ? real_from_int(-1) : real_signbit(co) ? REAL_NEG_HUGE : REAL_POS_HUGE;
    *im = real_iszero(s) ? zero() : real_signbit(s) ? REAL_NEG_HUGE : REAL_POS_HUGE;
    return E_NONE;
}

ErrorCode num_c_ln1_plus_x_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    // 1 + a is not rounded in the formula; on the axes of 1 + z the real part
    // is the formula's (log1p a, ln|1 + a|, ln|b|), the imaginary part exact
    const CalcReal minus_one = real_from_int(-1);
    if (real_iszero(b) && real_eq(a, minus_one)) return E_INVALID_DATA;
    CalcReal x, y;
    real_complex_formula(CF_LN1P, a, real_iszero(b) ? zero() : b, &x, &y);
    if (real_iszero(b)) y = real_gt(a, minus_one) ? zero() : REAL_PI;
    else if (real_eq(a, minus_one)) y = real_gt(b, zero()) ? REAL_PI / real_from_int(2) : real_neg(REAL_PI) / real_from_int(2);
    *re = x;
    *im = y;
    return E_NONE;
}

// ---- handlers of the one-argument commands ----------------------------------------------
namespace {

const RealValue *real_x() { return val_as_real(stack_x()); }

}  // namespace

ErrorCode cmd_log(CommandArg *) {
    if (const RealValue *v = real_x()) {
        if (real_lt(v->x, zero())) {
            if (flag_is_set(FLAG_REAL_RESULTS)) return E_INVALID_DATA;
            CalcReal re, im;
            num_log_cpx(v->x, zero(), &re, &im);
            return num_complex_to_x(re, im);
        }
    }
    return num_map_x(num_log_real, num_log_cpx, false);
}

ErrorCode cmd_ln(CommandArg *) {
    if (const RealValue *v = real_x()) {
        if (real_lt(v->x, zero())) {
            if (flag_is_set(FLAG_REAL_RESULTS)) return E_INVALID_DATA;
            CalcReal re, im;
            real_complex_ln(v->x, zero(), &re, &im);
            return num_complex_to_x(re, im);
        }
    }
    return num_map_x(num_ln_real, real_complex_ln, false);
}

ErrorCode cmd_sqrt(CommandArg *) {
    Value *x = stack_x();
    if (x->kind == VK_UNIT) {
        Value *r = nullptr;
        if (ErrorCode e = unit_power(x, real_from_string("0.5"), &r)) return e;
        stack_unary_result(r);
        return E_NONE;
    }
    if (const RealValue *v = real_x()) {
        if (real_lt(v->x, zero())) {
            if (flag_is_set(FLAG_REAL_RESULTS)) return E_INVALID_DATA;
            return num_complex_to_x(zero(), real_sqrt(real_neg(v->x)));
        }
    }
    return num_map_x(num_sqrt_real, real_complex_sqrt, false);
}

ErrorCode cmd_10_pow_x(CommandArg *) { return num_map_x(num_10_pow_x_real, num_10_pow_x_cpx, false); }
ErrorCode cmd_e_pow_x(CommandArg *) { return num_map_x(num_e_pow_x_real, num_e_pow_x_cpx, false); }

ErrorCode cmd_x_pow_2(CommandArg *) {
    Value *x = stack_x();
    if (x->kind == VK_UNIT) {
        Value *r = nullptr;
        if (ErrorCode e = unit_multiply(x, x, &r)) return e;
        stack_unary_result(r);
        return E_NONE;
    }
    return num_map_x(num_x_pow_2_real, num_x_pow_2_cpx, false);
}

ErrorCode cmd_1_over_x(CommandArg *) {
    Value *x = stack_x();
    if (x->kind == VK_UNIT) {
        Value *unit_one = val_new_real(one());
        if (!unit_one) return E_INSUFFICIENT_MEMORY;
        Value *r = nullptr;
        ErrorCode e = unit_divide(x, unit_one, &r);
        val_free(unit_one);
        if (e != E_NONE) return e;
        stack_unary_result(r);
        return E_NONE;
    }
    return num_map_x(num_1_over_x_real, real_complex_inverse, false);
}

ErrorCode cmd_e_pow_x_minus_1(CommandArg *) { return num_map_x(num_e_pow_x_minus_1_real, nullptr, false); }
ErrorCode cmd_ln1_plus_x(CommandArg *) { return num_map_x(num_ln1_plus_x_real, nullptr, false); }

namespace {

// The two complex-capable forms take no counted argument in the command
// table, so they check X here as the dispatcher would.
ErrorCode check_numeric_x() {
    if (stack_top_index() < 0) return E_TOO_FEW_ARGUMENTS;
    switch (stack_x()->kind) {
    case VK_REAL:
    case VK_COMPLEX:
    case VK_REAL_MATRIX:
    case VK_COMPLEX_MATRIX: return E_NONE;
    case VK_STRING: return E_ALPHA_DATA_IS_INVALID;
    default: return E_INVALID_TYPE;
    }
}

}  // namespace

ErrorCode cmd_c_ln1_plus_x(CommandArg *) {
    if (ErrorCode e = check_numeric_x()) return e;
    if (const RealValue *v = real_x()) {
        const CalcReal minus_one = real_from_int(-1);
        if (!flag_is_set(FLAG_REAL_RESULTS) && real_le(v->x, minus_one)) {
            if (real_eq(v->x, minus_one)) return E_INVALID_DATA;
            CalcReal re, im;
            num_c_ln1_plus_x_cpx(v->x, zero(), &re, &im);
            return num_complex_to_x(re, im);
        }
    }
    return num_map_x(num_ln1_plus_x_real, num_c_ln1_plus_x_cpx, false);
}

ErrorCode cmd_c_e_pow_x_minus_1(CommandArg *) {
    if (ErrorCode e = check_numeric_x()) return e;
    return num_map_x(num_e_pow_x_minus_1_real, num_c_e_pow_x_minus_1_cpx, false);
}

// ---- Y^X ------------------------------------------------------------------------------------
namespace {

// The general path: the base's modulus and angle, raised to the real x.  An
// overflowing modulus takes the signs of the cosine and sine of the angle.
ErrorCode pow_general_of(const CalcReal &yr, const CalcReal &yi, const CalcReal &x, CalcReal *re,
                         CalcReal *im) {
    CalcReal m = real_pow(real_hypot(yr, yi), x);
    if (real_isfinite(m)) {
        real_complex_power(yr, yi, x, re, im);
        return E_NONE;
    }
    CalcReal t;
    if (real_iszero(yi)) t = real_lt(yr, zero()) ? REAL_PI : zero();
    else t = real_atan2(yi, yr);
    return polar_result(m, t * x, re, im);
}

ErrorCode push_pow_result(Value *v) {
    if (!v) return E_INSUFFICIENT_MEMORY;
    return stack_binary_result(v);
}

ErrorCode pow_complex_result(CalcReal re, CalcReal im) {
    if (ErrorCode e = num_range2(&re, &im)) return e;
    return push_pow_result(val_new_complex(re, im));
}

}  // namespace

ErrorCode cmd_y_pow_x(CommandArg *) {
    Value *xv = stack_x();
    Value *yv = stack_y();
    // 1. strings
    if (xv->kind == VK_STRING || yv->kind == VK_STRING) return E_ALPHA_DATA_IS_INVALID;
    // 2. a unit to a real power
    if (yv->kind == VK_UNIT && xv->kind == VK_REAL) {
        Value *r = nullptr;
        if (ErrorCode e = unit_power(yv, val_real(xv)->x, &r)) return e;
        return push_pow_result(r);
    }
    // 3. only reals and complex numbers from here on
    bool x_real = xv->kind == VK_REAL, y_real = yv->kind == VK_REAL;
    if ((!x_real && xv->kind != VK_COMPLEX) || (!y_real && yv->kind != VK_COMPLEX)) return E_INVALID_TYPE;
    CalcReal yr, yi = zero();
    if (y_real) yr = val_real(yv)->x;
    else {
        yr = val_complex(yv)->re;
        yi = val_complex(yv)->im;
    }
    if (x_real) {
        const CalcReal x = val_real(xv)->x;
        CalcReal re, im;
        if (real_eq(real_floor(x), x)) {
            // 4. an integer power
            if (y_real) {
                if (real_iszero(x) && real_iszero(yr)) return E_INVALID_DATA;
                // 0 to a negative power has no value (the C library would say infinity)
                if (real_iszero(yr) && real_lt(x, zero())) return E_INVALID_DATA;
                CalcReal r = real_pow(yr, x);
                if (real_isnan(r)) return E_INVALID_DATA;
                if (ErrorCode e = num_range(&r)) return e;
                return push_pow_result(val_new_real(r));
            }
            if (real_ge(x, real_from_int(-256)) && real_le(x, real_from_int(256))) {
                int n = real_to_int(x);
                if (n <= 0 && real_iszero(yr) && real_iszero(yi)) return E_INVALID_DATA;
                if (real_complex_power_int(yr, yi, n, &re, &im)) return pow_complex_result(re, im);
            }
            if (ErrorCode e = pow_general_of(yr, yi, x, &re, &im)) return e;
            return pow_complex_result(re, im);
        }
        // 5. a fractional power
        if (y_real) {
            if (real_ge(yr, zero())) {
                CalcReal r = real_pow(yr, x);
                if (ErrorCode e = num_range(&r)) return e;
                return push_pow_result(val_new_real(r));
            }
            if (flag_is_set(FLAG_REAL_RESULTS)) return E_INVALID_DATA;
            if (ErrorCode e = pow_general_of(yr, zero(), x, &re, &im)) return e;
            return pow_complex_result(re, im);
        }
        if (ErrorCode e = pow_general_of(yr, yi, x, &re, &im)) return e;
        return pow_complex_result(re, im);
    }
    // 7. a complex power: e^(x ln y)
    const ComplexValue *xc = val_complex(xv);
    const CalcReal c = xc->re, d = xc->im;
    if (real_iszero(yr) && real_iszero(yi)) {
        if (real_le(c, zero())) return E_INVALID_DATA;
        return push_pow_result(val_new_complex(zero(), zero()));
    }
    CalcReal re, im;
    if (real_complex_power_complex(yr, yi, c, d, &re, &im)) return push_pow_result(val_new_complex(re, im));
    // a part out of range: the overflow rule of e^w
    CalcReal p, q;
    if (ErrorCode e = real_complex_ln(yr, yi, &p, &q)) return e;
    CalcReal wr = p * c - q * d, wi = p * d + q * c;
    if (ErrorCode e = num_e_pow_x_cpx(wr, wi, &re, &im)) return e;
    return push_pow_result(val_new_complex(re, im));
}
