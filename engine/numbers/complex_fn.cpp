// Complex elementary functions.
//
// Divisions: the binary build's forwarding to its own kernels; then, for the
// decimal build, square root, reciprocal, logarithm, and the inverse
// hyperbolic sine, cosine and tangent.  The kernels decide the special
// cases; the general cases are the cancellation-free forms of
// complex_formula.h (two complex square roots for asinh and acosh, log1p near
// the unit circle and near the poles), worked with extra digits.
#include "numbers/complex_fn.h"

#include "numbers/complex_formula.h"
#include "numbers/number_flags.h"

#if VORNAK_BINARY
#include "binary/bin_backend.h"

namespace {
using BinKernel = int (*)(double *, double *, double, double);
ErrorCode forward(BinKernel kernel, const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    double x, y;
    ErrorCode err = kernel(&x, &y, a.v, b.v);
    if (err == E_NONE) {
        re->v = x;
        im->v = y;
    }
    return err;
}
}  // namespace

ErrorCode real_complex_sqrt(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    return forward(bin_complex_sqrt, a, b, re, im);
}
ErrorCode real_complex_inverse(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    return forward(bin_complex_inverse, a, b, re, im);
}
ErrorCode real_complex_ln(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    return forward(bin_complex_log, a, b, re, im);
}
ErrorCode real_complex_asinh(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    return forward(bin_complex_asinh, a, b, re, im);
}
ErrorCode real_complex_acosh(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    return forward(bin_complex_acosh, a, b, re, im);
}
ErrorCode real_complex_atanh(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    return forward(bin_complex_atanh, a, b, re, im);
}

#else

namespace {

inline CalcReal I(int n) { return real_from_int(n); }
inline CalcReal half_pi() { return real_div(REAL_PI, I(2)); }
inline CalcReal neg_half_pi() { return real_div(real_neg(REAL_PI), I(2)); }

inline ErrorCode put(CalcReal *re, CalcReal *im, const CalcReal &x, const CalcReal &y) {
    *re = x;
    *im = y;
    return E_NONE;
}

// One part of a formula's result.  The parts on the axes that are not
// exactly 0, pi/2 or pi come from the formulas too (where the real
// functions round an intermediate, as 1/a in atanh(1/a), they lose digits).
CalcReal re_of(ComplexFormula f, const CalcReal &a, const CalcReal &b) {
    CalcReal x, y;
    real_complex_formula(f, a, b, &x, &y);
    return x;
}
CalcReal im_of(ComplexFormula f, const CalcReal &a, const CalcReal &b) {
    CalcReal x, y;
    real_complex_formula(f, a, b, &x, &y);
    return y;
}

}  // namespace

ErrorCode real_complex_sqrt(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    if (real_iszero(a) && real_iszero(b)) return put(re, im, I(0), I(0));
    if (real_iszero(b)) {
        if (real_gt(a, I(0))) return put(re, im, real_sqrt(a), I(0));
        return put(re, im, I(0), real_sqrt(real_neg(a)));
    }
    CalcReal d, e;
    real_complex_formula(CF_SQRT, a, b, &d, &e);
    // sqrt(+-ic) = sqrt(c/2) (1 +- i): the two parts are one number
    if (real_iszero(a)) e = real_gt(b, I(0)) ? d : real_neg(d);
    return put(re, im, d, e);
}

ErrorCode real_complex_inverse(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    if (real_iszero(a) && real_iszero(b)) return E_DIVIDE_BY_0;
    CalcReal x, y;
    // A zero part is taken as it stands: it is what the product gives, and
    // the product would be 0 x infinity when the other part's reciprocal
    // overflows.
    if (real_iszero(b)) {
        x = real_int_div(1, a);
        y = real_neg(b);
    } else if (real_iszero(a)) {
        x = a;
        y = real_neg(real_int_div(1, b));
    } else {
        real_complex_formula(CF_INVERSE, a, b, &x, &y);
    }
    const bool clamp = number_flag_is_set(FLAG_RANGE_IGNORE);
    CalcReal *parts[2] = {&x, &y};
    for (CalcReal *p : parts) {
        if (!real_isinf(*p)) continue;
        if (!clamp) return E_OUT_OF_RANGE;
        *p = real_isinf(*p) > 0 ? REAL_POS_HUGE : REAL_NEG_HUGE;
    }
    return put(re, im, x, y);
}

ErrorCode real_complex_ln(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    if (real_iszero(b)) {
        if (real_iszero(a)) return E_INVALID_DATA;
        return put(re, im, re_of(CF_LN, a, b), real_gt(a, I(0)) ? I(0) : REAL_PI);
    }
    if (real_iszero(a)) return put(re, im, re_of(CF_LN, a, b), real_gt(b, I(0)) ? half_pi() : neg_half_pi());
    // ln |z| as log1p(m - 1) / 2 near the unit circle, with m - 1 exact;
    // |z|^2 cannot overflow in the formula's numbers
    CalcReal x, y;
    real_complex_formula(CF_LN, a, b, &x, &y);
    return put(re, im, x, y);
}

ErrorCode real_complex_asinh(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    if (real_iszero(b)) return put(re, im, re_of(CF_ASINH, a, I(0)), I(0));
    if (real_iszero(a)) {
        // acosh |b| on the cut, with the sign of b; asin b between
        if (real_gt(b, I(1))) return put(re, im, re_of(CF_ACOSH, b, I(0)), half_pi());
        if (real_lt(b, I(-1))) return put(re, im, real_neg(re_of(CF_ACOSH, real_neg(b), I(0))), neg_half_pi());
        return put(re, im, I(0), im_of(CF_ASINH, I(0), b));
    }
    // asinh(z) = i asin(-iz), and asin(r + is) through sqrt(1 + w) and
    // sqrt(1 - w), w = r + is
    CalcReal x, y;
    real_complex_formula(CF_ASINH, a, b, &x, &y);
    return put(re, im, x, y);
}

ErrorCode real_complex_acosh(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    if (real_iszero(b)) {
        if (real_ge(a, I(1))) return put(re, im, re_of(CF_ACOSH, a, I(0)), I(0));
        if (real_le(a, I(-1))) return put(re, im, re_of(CF_ACOSH, real_neg(a), I(0)), REAL_PI);
        return put(re, im, I(0), im_of(CF_ACOSH, a, I(0)));
    }
    if (real_iszero(a)) {
        // asinh |b|
        CalcReal x = re_of(CF_ASINH, real_abs(b), I(0));
        if (real_gt(b, I(0))) return put(re, im, x, half_pi());
        return put(re, im, x, neg_half_pi());
    }
    CalcReal x, y;
    real_complex_formula(CF_ACOSH, a, b, &x, &y);
    return put(re, im, x, y);
}

ErrorCode real_complex_atanh(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    if (real_iszero(b)) {
        if (real_int_eq(1, a) || real_int_eq(-1, a)) return E_INVALID_DATA;
        // atanh a, or beyond the poles atanh(1/a)
        CalcReal x = re_of(CF_ATANH, a, I(0));
        if (real_gt(a, I(-1)) && real_lt(a, I(1))) return put(re, im, x, I(0));
        return put(re, im, x, real_gt(a, I(1)) ? neg_half_pi() : half_pi());
    }
    if (real_iszero(a)) return put(re, im, I(0), im_of(CF_ATANH, I(0), b));
    CalcReal p = real_abs(a), q = real_abs(b);
    CalcReal x, y;
    const CalcReal large = real_scalbn(I(1), 18);
    if (real_ge(p, large) || real_ge(q, large)) {
        // atanh z = 1/z + i pi/2 to the working precision
        ErrorCode err = real_complex_inverse(p, q, &x, &y);
        if (err != E_NONE) return err;
        y = real_add(y, half_pi());
    } else {
        real_complex_formula(CF_ATANH, p, q, &x, &y);
    }
    return put(re, im, real_copysign(real_abs(x), a), real_copysign(real_abs(y), b));
}

#endif
