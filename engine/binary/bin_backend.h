// The binary build's own number back end: what takes the place of the
// decimal library where the engine needs text conversion, constants and the
// complex kernels.
#pragma once

#include <cstddef>
#include <cstdint>

void bin_init_constants();
bool bin_is_nan(double x);
bool bin_is_inf(double x);
// fmod(a, b); fmod(x, n); base to the power exponent as a double (where the
// decimal build scales by a power of ten).
double bin_fmod(double a, double b);
double bin_fmod_int(int n, double x);
double bin_pow_int(int base, int exponent);
// The nearest double of a decimal-build number given as its 16 bytes.
double bin_decimal128_to_double(const uint8_t bytes[16]);

// The tangent in the angle mode (the binary build's real_tan_deg_grad):
// radians when force_radians or flag 43 is set, else grads (flag 42) or
// degrees.  90 degrees or 100 grads, and a NaN or infinite tangent, give
// 2 (Out of Range), or with flag 24 the result REAL_POS_HUGE and 0.  The
// result is written only when 0 is returned.
int bin_tan_angle_mode(double *result, bool force_radians, double angle);

// Complex kernels of the binary build: each takes the real part a and the
// imaginary part b of its argument, writes the two parts of its result first (only
// when it returns 0) and returns an ErrorCode.  Each stands for the decimal kernel named after it:
//   bin_complex_sqrt    real_complex_sqrt     principal square root
//   bin_complex_inverse real_complex_inverse  1 / (a + ib): 3 for 0, 2 on overflow without flag 24
//   bin_complex_log     real_complex_ln       principal logarithm: 5 for 0
//   bin_complex_asinh   real_complex_asinh    inverse hyperbolic sine (ASIN rotates it)
//   bin_complex_acosh   real_complex_acosh    inverse hyperbolic cosine (ACOS rotates it)
//   bin_complex_atanh   real_complex_atanh    inverse hyperbolic tangent: 5 at +-1
int bin_complex_sqrt(double *re, double *im, double a, double b);
int bin_complex_inverse(double *re, double *im, double a, double b);
int bin_complex_log(double *re, double *im, double a, double b);
int bin_complex_asinh(double *re, double *im, double a, double b);
int bin_complex_acosh(double *re, double *im, double a, double b);
int bin_complex_atanh(double *re, double *im, double a, double b);

// ---- number text (the binary build's real_parse and real_format) -------------
// real_parse with at most 17 mantissa digits; *result written only with status 0.
int bin_parse_real(const char *text, int length, double *result);
// real_format with at most 17 significant digits.
int bin_format_real(double value, char *buffer, int size, int base_mode, int digits,
                    int display_format, bool grouping, int significant_digits,
                    const char *separators);
// A normalised number text ("-1.5e+3", "0.25") read exactly as the C
// library's reading would, independent of the process locale; a NaN when the
// whole text is not a number.
double bin_text_to_double(const char *text);
