// Complex elementary functions.
//
// Divisions: the binary build's forwarding to its own kernels; then, for the
// decimal build, square root, reciprocal, logarithm, and the inverse
// hyperbolic sine, cosine and tangent.  The general cases use the
// cancellation-free forms (two complex square roots for asinh and acosh,
// log1p near the unit circle and near the poles).
#include "numbers/complex_fn.h"

#include "numbers/flags.h"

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

// d = sqrt((|z| + |a|) / 2) and e = b / (2d), the parts of the root before the
// quadrant is chosen.
void sqrt_parts(const CalcReal &a, const CalcReal &b, CalcReal *d, CalcReal *e) {
    CalcReal h = real_hypot(a, b);
    *d = real_sqrt(real_div(real_add(h, real_abs(a)), I(2)));
    *e = real_div(b, real_mul(I(2), *d));
}

}  // namespace

ErrorCode real_complex_sqrt(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    if (real_iszero(a) && real_iszero(b)) return put(re, im, I(0), I(0));
    if (real_iszero(a)) {
        // sqrt(+-ic) = sqrt(c/2) (1 +- i); halve or double so that neither
        // a huge nor a tiny c leaves the range on the way
        CalcReal c = real_abs(b);
        CalcReal t = real_gt(c, I(1)) ? real_sqrt(real_div(c, I(2)))
                                       : real_div(real_sqrt(real_mul(I(2), c)), I(2));
        return put(re, im, t, real_gt(b, I(0)) ? t : real_neg(t));
    }
    if (real_iszero(b)) {
        if (real_gt(a, I(0))) return put(re, im, real_sqrt(a), I(0));
        return put(re, im, I(0), real_sqrt(real_neg(a)));
    }
    CalcReal d, e;
    sqrt_parts(a, b, &d, &e);
    if (real_isinf(d)) {
        // |z| overflowed: the root of z / 10^4 is the root of z / 10^2
        sqrt_parts(real_div(a, I(100)), real_div(b, I(100)), &d, &e);
        d = real_mul(d, I(10));
        e = real_mul(e, I(10));
    }
    if (real_ge(a, I(0))) return put(re, im, d, e);
    if (real_ge(b, I(0))) return put(re, im, e, d);
    return put(re, im, real_neg(e), real_neg(d));
}

ErrorCode real_complex_inverse(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    if (real_iszero(a) && real_iszero(b)) return E_DIVIDE_BY_0;
    CalcReal x, y;
    if (real_le(real_abs(b), real_abs(a))) {
        CalcReal t = real_div(b, a);
        CalcReal d = real_int_div(1, real_add(a, real_mul(b, t)));
        x = d;
        // t is 0 when b is, or when b / a underflows.  A zero b is taken as it
        // stands: it is what the product gives, and the product would be
        // 0 x infinity when 1 / a overflows.
        if (!real_iszero(t)) y = real_neg(real_mul(t, d));
        else if (real_iszero(b)) y = real_neg(b);
        else y = real_mul(real_mul(real_neg(b), real_int_div(1, a)), d);
    } else {
        CalcReal t = real_div(a, b);
        CalcReal d = real_int_div(1, real_add(real_mul(a, t), b));
        if (!real_iszero(t)) x = real_mul(t, d);
        else if (real_iszero(a)) x = a;
        else x = real_mul(real_mul(a, real_int_div(1, b)), d);
        y = real_neg(d);
    }
    const bool clamp = flag_is_set(FLAG_RANGE_IGNORE);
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
        if (real_gt(a, I(0))) return put(re, im, real_ln(a), I(0));
        return put(re, im, real_ln(real_neg(a)), REAL_PI);
    }
    if (real_iszero(a)) {
        if (real_gt(b, I(0))) return put(re, im, real_ln(b), half_pi());
        return put(re, im, real_ln(real_neg(b)), neg_half_pi());
    }
    CalcReal y = real_atan2(b, a);
    CalcReal m = real_add(real_mul(a, a), real_mul(b, b));
    CalcReal x;
    if (real_gt(m, real_from_ratio(1, 2)) && real_lt(m, I(3))) {
        // m - 1 = (M - 1)^2 + 2(M - 1) + n^2 without the cancellation
        CalcReal aa = real_abs(a), ab = real_abs(b);
        CalcReal big = real_ge(aa, ab) ? aa : ab;
        CalcReal small = real_ge(aa, ab) ? ab : aa;
        CalcReal e = real_sub(big, I(1));
        CalcReal m1 = real_add(real_add(real_mul(e, e), real_mul(I(2), e)), real_mul(small, small));
        x = real_div(real_log1p(m1), I(2));
    } else if (real_isnormal(m)) {
        x = real_div(real_ln(m), I(2));
    } else {
        // m overflowed or underflowed: rescale by 10^-+38 and add the
        // logarithm of the scale back
        const bool overflowed = real_isinf(m) != 0;
        CalcReal s = real_scalbn(I(1), overflowed ? -38 : 38);
        CalcReal c = real_mul(I(overflowed ? 38 : -38), real_ln(I(10)));
        x = real_add(real_ln(real_hypot(real_mul(s, a), real_mul(s, b))), c);
    }
    return put(re, im, x, y);
}

ErrorCode real_complex_asinh(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    if (real_iszero(b)) return put(re, im, real_asinh(a), I(0));
    if (real_iszero(a)) {
        if (real_gt(b, I(1))) return put(re, im, real_acosh(b), half_pi());
        if (real_lt(b, I(-1))) return put(re, im, real_neg(real_acosh(real_neg(b))), neg_half_pi());
        return put(re, im, I(0), real_asin(b));
    }
    // asinh(z) = i asin(-iz), and asin(r + is) through sqrt(1 + w) and
    // sqrt(1 - w), w = r + is
    CalcReal r = b, s = real_neg(a);
    CalcReal c, d, g, h;
    real_complex_sqrt(real_add(r, I(1)), s, &c, &d);
    real_complex_sqrt(real_sub(I(1), r), real_neg(s), &g, &h);
    CalcReal x = real_atan(real_div(r, real_sub(real_mul(c, g), real_mul(d, h))));
    CalcReal y = real_asinh(real_sub(real_mul(c, h), real_mul(d, g)));
    return put(re, im, real_neg(real_copysign(y, s)), real_copysign(x, r));
}

ErrorCode real_complex_acosh(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    if (real_iszero(b)) {
        if (real_ge(a, I(1))) return put(re, im, real_acosh(a), I(0));
        if (real_le(a, I(-1))) return put(re, im, real_acosh(real_neg(a)), REAL_PI);
        return put(re, im, I(0), real_acos(a));
    }
    if (real_iszero(a)) {
        if (real_gt(b, I(0))) return put(re, im, real_asinh(b), half_pi());
        return put(re, im, real_neg(real_asinh(b)), neg_half_pi());
    }
    CalcReal c, d, g, h;
    real_complex_sqrt(real_sub(a, I(1)), b, &c, &d);
    real_complex_sqrt(real_add(a, I(1)), b, &g, &h);
    CalcReal x = real_asinh(real_add(real_mul(c, g), real_mul(d, h)));
    CalcReal y = real_mul(I(2), real_atan(real_div(d, g)));
    return put(re, im, x, y);
}

ErrorCode real_complex_atanh(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    if (real_iszero(b)) {
        if (real_int_eq(1, a) || real_int_eq(-1, a)) return E_INVALID_DATA;
        if (real_gt(a, I(-1)) && real_lt(a, I(1))) return put(re, im, real_atanh(a), I(0));
        return put(re, im, real_atanh(real_int_div(1, a)), real_gt(a, I(1)) ? neg_half_pi() : half_pi());
    }
    if (real_iszero(a)) return put(re, im, I(0), real_atan(b));
    CalcReal p = real_abs(a), q = real_abs(b);
    CalcReal x, y;
    const CalcReal large = real_scalbn(I(1), 18);
    if (real_ge(p, large) || real_ge(q, large)) {
        // atanh z = 1/z + i pi/2 to the working precision
        ErrorCode err = real_complex_inverse(p, q, &x, &y);
        if (err != E_NONE) return err;
        y = real_add(y, half_pi());
    } else {
        CalcReal one_p = real_sub(I(1), p);
        CalcReal den = real_sub(real_mul(real_add(I(1), p), one_p), real_mul(q, q));
        y = real_div(real_atan2(real_mul(I(2), q), den), I(2));
        CalcReal ratio = real_div(real_mul(I(4), p), real_add(real_mul(one_p, one_p), real_mul(q, q)));
        x = real_div(real_log1p(ratio), I(4));
    }
    return put(re, im, real_copysign(real_abs(x), a), real_copysign(real_abs(y), b));
}

#endif
