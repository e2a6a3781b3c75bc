// The complex formulas: MPFR in the decimal build, doubles in the binary one.
#include "numbers/complex_formula.h"

#if !VORNAK_BINARY
#include "numbers/real_mpfr.h"
#endif

#if VORNAK_BINARY
#include "core/errors.h"
#include "numbers/complex_fn.h"

void real_complex_formula(ComplexFormula f, const CalcReal &a, const CalcReal &b, CalcReal *re,
                          CalcReal *im) {
    CalcReal s, c, x, y;
    switch (f) {
    case CF_SIN:
        real_sincos(a, &s, &c);
        x = s * real_cosh(b);
        y = c * real_sinh(b);
        break;
    case CF_COS:
        real_sincos(a, &s, &c);
        x = c * real_cosh(b);
        y = real_neg(s * real_sinh(b));
        break;
    case CF_TAN: {
        real_sincos(a, &s, &c);
        CalcReal sh = real_sinh(b), ch = real_cosh(b);
        CalcReal d = c * c + sh * sh;
        x = s * c / d;
        y = sh * ch / d;
        break;
    }
    case CF_SINH:
        real_sincos(b, &s, &c);
        x = real_sinh(a) * c;
        y = real_cosh(a) * s;
        break;
    case CF_COSH:
        real_sincos(b, &s, &c);
        x = real_cosh(a) * c;
        y = real_sinh(a) * s;
        break;
    case CF_TANH: {
        real_sincos(b, &s, &c);
        CalcReal sh = real_sinh(a), ch = real_cosh(a);
        CalcReal d = sh * sh + c * c;
        x = sh * ch / d;
        y = s * c / d;
        break;
    }
    case CF_EXP: {
        CalcReal m = real_exp(a);
        real_sincos(b, &s, &c);
        x = m * c;
        y = m * s;
        break;
    }
    case CF_EXP10: {
        CalcReal m = real_pow(real_from_int(10), a);
        real_sincos(b * real_ln(real_from_int(10)), &s, &c);
        x = m * c;
        y = m * s;
        break;
    }
    case CF_LOG10: {
        // through the logarithm kernel, which keeps ln|z| near |z| = 1
        CalcReal l = real_ln(real_from_int(10));
        if (real_complex_ln(a, b, &x, &y) != E_NONE) x = y = REAL_NAN;
        x = x / l;
        y = y / l;
        break;
    }
    }
    *re = x;
    *im = y;
}

void real_complex_power(const CalcReal &yr, const CalcReal &yi, const CalcReal &x, CalcReal *re,
                        CalcReal *im) {
    CalcReal m = real_pow(real_hypot(yr, yi), x);
    CalcReal t;
    if (real_iszero(yi)) t = real_lt(yr, real_from_int(0)) ? REAL_PI : real_from_int(0);
    else t = real_atan2(yi, yr);
    CalcReal s, c;
    real_sincos(t * x, &s, &c);
    *re = m * c;
    *im = m * s;
}
#else
void real_complex_formula(ComplexFormula f, const CalcReal &a, const CalcReal &b, CalcReal *re,
                          CalcReal *im) {
    real_mpfr_complex(static_cast<int>(f), a, b, re, im);
}

void real_complex_power(const CalcReal &yr, const CalcReal &yi, const CalcReal &x, CalcReal *re,
                        CalcReal *im) {
    real_mpfr_complex_power(yr, yi, x, re, im);
}
#endif
