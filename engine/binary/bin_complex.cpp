// The binary build's complex kernels, on doubles and the C library.
//
// The same steps as the decimal kernels; the thresholds are powers of two
// (2^27 for the large-argument form of atanh, a rescaling by 2^61 in the
// logarithm) so that the scalings are exact.
#include <cmath>

#include "binary/bin_backend.h"
#include "core/errors.h"
#include "numbers/flags.h"
#include "numbers/real.h"

namespace {

const double BIN_PI = 3.141592653589793;
const double BIN_HALF_PI = 1.5707963267948966;  // BIN_PI / 2 exactly

inline int put(double *re, double *im, double x, double y) {
    *re = x;
    *im = y;
    return E_NONE;
}

void sqrt_parts(double a, double b, double *d, double *e) {
    *d = std::sqrt((std::hypot(a, b) + std::fabs(a)) / 2);
    *e = b / (2 * *d);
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
    sqrt_parts(a, b, &d, &e);
    if (bin_is_inf(d)) {
        sqrt_parts(a / 100, b / 100, &d, &e);
        d *= 10;
        e *= 10;
    }
    if (a >= 0) return put(re, im, d, e);
    if (b >= 0) return put(re, im, e, d);
    return put(re, im, -e, -d);
}

int bin_complex_inverse(double *re, double *im, double a, double b) {
    if (a == 0 && b == 0) return E_DIVIDE_BY_0;
    double x, y;
    if (std::fabs(b) <= std::fabs(a)) {
        double t = b / a;
        double d = 1 / (a + b * t);
        x = d;
        // a zero b as it stands: the product is 0 x infinity when 1 / a overflows
        y = t != 0 ? -(t * d) : b == 0 ? -b : (-b * (1 / a)) * d;
    } else {
        double t = a / b;
        double d = 1 / (a * t + b);
        x = t != 0 ? t * d : a == 0 ? a : (a * (1 / b)) * d;
        y = -d;
    }
    const bool clamp = flag_is_set(FLAG_RANGE_IGNORE);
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
    double y = std::atan2(b, a);
    double m = a * a + b * b;
    double x;
    if (m > 0.5 && m < 3) {
        double big = std::fmax(std::fabs(a), std::fabs(b));
        double small = std::fmin(std::fabs(a), std::fabs(b));
        double e = big - 1;
        x = std::log1p(e * e + 2 * e + small * small) / 2;
    } else if (std::isnormal(m)) {
        x = std::log(m) / 2;
    } else {
        const bool overflowed = bin_is_inf(m);
        double s = std::ldexp(1.0, overflowed ? -61 : 61);
        double c = (overflowed ? 61 : -61) * std::log(2.0);
        x = std::log(std::hypot(s * a, s * b)) + c;
    }
    return put(re, im, x, y);
}

int bin_complex_asinh(double *re, double *im, double a, double b) {
    if (b == 0) return put(re, im, std::asinh(a), 0);
    if (a == 0) {
        if (b > 1) return put(re, im, std::acosh(b), BIN_HALF_PI);
        if (b < -1) return put(re, im, -std::acosh(-b), -BIN_HALF_PI);
        return put(re, im, 0, std::asin(b));
    }
    double r = b, s = -a;
    double c, d, g, h;
    bin_complex_sqrt(&c, &d, r + 1, s);
    bin_complex_sqrt(&g, &h, 1 - r, -s);
    double x = std::atan(r / (c * g - d * h));
    double y = std::asinh(c * h - d * g);
    return put(re, im, -std::copysign(y, s), std::copysign(x, r));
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
    double c, d, g, h;
    bin_complex_sqrt(&c, &d, a - 1, b);
    bin_complex_sqrt(&g, &h, a + 1, b);
    return put(re, im, std::asinh(c * g + d * h), 2 * std::atan(d / g));
}

int bin_complex_atanh(double *re, double *im, double a, double b) {
    if (b == 0) {
        if (a == 1 || a == -1) return E_INVALID_DATA;
        if (a > -1 && a < 1) return put(re, im, std::atanh(a), 0);
        return put(re, im, std::atanh(1 / a), a > 1 ? -BIN_HALF_PI : BIN_HALF_PI);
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
        double one_p = 1 - p;
        y = std::atan2(2 * q, (1 + p) * one_p - q * q) / 2;
        x = std::log1p(4 * p / (one_p * one_p + q * q)) / 4;
    }
    return put(re, im, std::copysign(std::fabs(x), a), std::copysign(std::fabs(y), b));
}
