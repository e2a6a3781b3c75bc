// The binary build's complex kernels, on doubles and the C library.
//
// The same steps as the decimal kernels: the special cases here, the general
// cases through the formulas of complex_formula.h (MPFR, rounded once to a
// double).  The threshold of the large-argument form of atanh is a power of
// two, 2^27.
#include <cmath>

#include "binary/bin_backend.h"
#include "numbers/errors.h"
#include "numbers/complex_formula.h"
#include "numbers/number_flags.h"
#include "numbers/real.h"

namespace {

const double BIN_PI = 3.141592653589793;
const double BIN_HALF_PI = 1.5707963267948966;  // BIN_PI / 2 exactly

inline int put(double *re, double *im, double x, double y) {
    *re = x;
    *im = y;
    return E_NONE;
}

void formula(ComplexFormula f, double a, double b, double *x, double *y) {
    CalcReal ca, cb, re, im;
    ca.v = a;
    cb.v = b;
    real_complex_formula(f, ca, cb, &re, &im);
    *x = re.v;
    *y = im.v;
}

}  // namespace

int bin_complex_sqrt(double *re, double *im, double a, double b) {
    if (a == 0 && b == 0) return put(re, im, 0, 0);
    if (a == 0) {
        double c = std::fabs(b);
        double t = c > 1 ? std::sqrt(c / 2) : std::sqrt(2 * c) / 2;
        return put(re, im, t, b > 0 ? t : -t);
    }
    if (b == 0) {
        if (a > 0) return put(re, im, std::sqrt(a), 0);
        return put(re, im, 0, std::sqrt(-a));
    }
    double d, e;
    formula(CF_SQRT, a, b, &d, &e);
    return put(re, im, d, e);
}

int bin_complex_inverse(double *re, double *im, double a, double b) {
    if (a == 0 && b == 0) return E_DIVIDE_BY_0;
    double x, y;
    // a zero part as it stands: the product is 0 x infinity when the other
    // part's reciprocal overflows
    if (b == 0) {
        x = 1 / a;
        y = -b;
    } else if (a == 0) {
        x = a;
        y = -(1 / b);
    } else {
        formula(CF_INVERSE, a, b, &x, &y);
    }
    const bool clamp = number_flag_is_set(FLAG_RANGE_IGNORE);
    double *parts[2] = {&x, &y};
    for (double *p : parts) {
        if (!bin_is_inf(*p)) continue;
        if (!clamp) return E_OUT_OF_RANGE;
        *p = *p > 0 ? REAL_POS_HUGE.v : REAL_NEG_HUGE.v;
    }
    return put(re, im, x, y);
}

int bin_complex_log(double *re, double *im, double a, double b) {
    if (b == 0) {
        if (a == 0) return E_INVALID_DATA;
        return put(re, im, std::log(std::fabs(a)), a > 0 ? 0 : BIN_PI);
    }
    if (a == 0) return put(re, im, std::log(std::fabs(b)), b > 0 ? BIN_HALF_PI : -BIN_HALF_PI);
    double x, y;
    formula(CF_LN, a, b, &x, &y);
    return put(re, im, x, y);
}

int bin_complex_asinh(double *re, double *im, double a, double b) {
    if (b == 0) return put(re, im, std::asinh(a), 0);
    if (a == 0) {
        if (b > 1) return put(re, im, std::acosh(b), BIN_HALF_PI);
        if (b < -1) return put(re, im, -std::acosh(-b), -BIN_HALF_PI);
        return put(re, im, 0, std::asin(b));
    }
    double x, y;
    formula(CF_ASINH, a, b, &x, &y);
    return put(re, im, x, y);
}

int bin_complex_acosh(double *re, double *im, double a, double b) {
    if (b == 0) {
        if (a >= 1) return put(re, im, std::acosh(a), 0);
        if (a <= -1) return put(re, im, std::acosh(-a), BIN_PI);
        return put(re, im, 0, std::acos(a));
    }
    if (a == 0) {
        if (b > 0) return put(re, im, std::asinh(b), BIN_HALF_PI);
        return put(re, im, -std::asinh(b), -BIN_HALF_PI);
    }
    double x, y;
    formula(CF_ACOSH, a, b, &x, &y);
    return put(re, im, x, y);
}

int bin_complex_atanh(double *re, double *im, double a, double b) {
    if (b == 0) {
        if (a == 1 || a == -1) return E_INVALID_DATA;
        // atanh a, or beyond the poles atanh(1/a) without rounding 1/a, which
        // near the poles costs digits
        double x, y;
        formula(CF_ATANH, a, 0, &x, &y);
        if (a > -1 && a < 1) return put(re, im, x, 0);
        return put(re, im, x, a > 1 ? -BIN_HALF_PI : BIN_HALF_PI);
    }
    if (a == 0) return put(re, im, 0, std::atan(b));
    double p = std::fabs(a), q = std::fabs(b);
    double x, y;
    const double large = 134217728.0;  // 2^27
    if (p >= large || q >= large) {
        // atanh z = 1/z + i pi/2 to double precision; 1/z has the negative
        // imaginary part that the formula below tends to
        int err = bin_complex_inverse(&x, &y, p, q);
        if (err != E_NONE) return err;
        y += BIN_HALF_PI;
    } else {
        formula(CF_ATANH, p, q, &x, &y);
    }
    return put(re, im, std::copysign(std::fabs(x), a), std::copysign(std::fabs(y), b));
}
