// CalcReal: the calculator's real number.
//
// The decimal build holds a 128-bit IEEE 754 decimal (34 digits, BID
// encoding) and computes with the decimal library; the binary build holds a
// binary64 double and computes with the C library.  The rest of the engine is
// written once against the functions below.
//
// No operation reports an error: overflow gives an infinity, underflow a
// subnormal or zero, invalid operations a NaN.  Callers test results.
//
// Map of this header:
//   representation and constants
//   construction and assignment
//   arithmetic
//   comparison and classification
//   conversion out
//   rounding, scaling and remainders
//   elementary functions
//   operators (spelled on top of the functions)
#pragma once

#include <cstdint>

#if VORNAK_BINARY
struct CalcReal {
    double v;
};
#else
// Two 64-bit words, low word first: the library's BID_UINT128 layout.
struct alignas(16) CalcReal {
    uint64_t w[2];
};
#endif

// Significant digits a CalcReal holds: every digit a full-precision text shows.
#if VORNAK_BINARY
constexpr int REAL_DIGITS = 17;
#else
constexpr int REAL_DIGITS = 34;
#endif

// ---- constants (written once by real_init_constants, then only read) -------
extern CalcReal REAL_POS_HUGE;      // largest finite value
extern CalcReal REAL_NEG_HUGE;      // its negative
extern CalcReal REAL_POS_TINY;      // smallest positive value, the next above 0
extern CalcReal REAL_NEG_TINY;      // its negative
extern CalcReal REAL_NAN;           // the NaN of 0/0, no payload
extern CalcReal REAL_NAN_TOO_LARGE; // NaN payload 1: error 39
extern CalcReal REAL_NAN_TOO_SMALL; // NaN payload 2: error 40
extern CalcReal REAL_PI;            // set at static initialisation

// Sets every constant but REAL_PI.  The binary build's eng_init calls
// bin_init_constants instead; this one forwards there in that build.
void real_init_constants();

// ---- construction and assignment -------------------------------------------
CalcReal real_init_default();                 // deliberately uninitialised
CalcReal real_copy(const CalcReal &a);
CalcReal real_assign(CalcReal &target, const CalcReal &source);
CalcReal real_assign_b(CalcReal &target, const CalcReal &source);
CalcReal real_from_int(int32_t n);
CalcReal real_from_int64(int64_t n);
CalcReal real_from_uint64(uint64_t n);
CalcReal real_from_ratio(int32_t a, int32_t b);
CalcReal real_from_ratio64(int64_t a, int64_t b);
// A fixed or already validated text; typed numbers go through real_parse.
CalcReal real_from_string(const char *text);
// Decimal build: the double rounded to 16 digits first, so 0.1 stays 0.1.
CalcReal real_from_double(double d);
CalcReal real_assign_int(CalcReal &target, int32_t n);
CalcReal real_assign_double(CalcReal &target, double d);

// ---- arithmetic -------------------------------------------------------------
CalcReal real_add(const CalcReal &a, const CalcReal &b);
CalcReal real_sub(const CalcReal &a, const CalcReal &b);
CalcReal real_mul(const CalcReal &a, const CalcReal &b);
CalcReal real_div(const CalcReal &a, const CalcReal &b);
CalcReal real_add_assign(CalcReal &a, const CalcReal &b);
CalcReal real_sub_assign(CalcReal &a, const CalcReal &b);
CalcReal real_mul_assign(CalcReal &a, const CalcReal &b);
CalcReal real_div_assign(CalcReal &a, const CalcReal &b);
CalcReal real_pre_increment(CalcReal &a);   // returns the new value
CalcReal real_post_increment(CalcReal &a);  // returns the old value
CalcReal real_post_decrement(CalcReal &a);  // returns the old value
CalcReal real_neg(const CalcReal &a);       // flips the sign bit, even of 0 and NaN
CalcReal real_abs(const CalcReal &a);
CalcReal real_copysign(const CalcReal &a, const CalcReal &b);
CalcReal real_fma(const CalcReal &a, const CalcReal &b, const CalcReal &c);
CalcReal real_int_add(int32_t n, const CalcReal &a);
CalcReal real_int_sub(int32_t n, const CalcReal &a);
CalcReal real_int_mul(int32_t n, const CalcReal &a);
CalcReal real_int_div(int32_t n, const CalcReal &a);
CalcReal real_double_div(double d, const CalcReal &a);

// ---- comparison and classification ------------------------------------------
// Quiet: a NaN makes all false but real_ne; +0 == -0; 1.0 == 1.00.
bool real_eq(const CalcReal &a, const CalcReal &b);
bool real_ne(const CalcReal &a, const CalcReal &b);
bool real_lt(const CalcReal &a, const CalcReal &b);
bool real_le(const CalcReal &a, const CalcReal &b);
bool real_gt(const CalcReal &a, const CalcReal &b);
bool real_ge(const CalcReal &a, const CalcReal &b);
bool real_int_eq(int32_t n, const CalcReal &a);
int real_isinf(const CalcReal &a);     // 1 for +inf, -1 for -inf, else 0
bool real_isnan(const CalcReal &a);
bool real_isnormal(const CalcReal &a);
bool real_iszero(const CalcReal &a);   // either sign
bool real_signbit(const CalcReal &a);
// Inline: every arithmetic result is tested with it.
inline bool real_isfinite(const CalcReal &a) {
#if VORNAK_BINARY
    return __builtin_isfinite(a.v);
#else
    // The library's own test: the combination field is not that of an
    // infinity or a NaN.
    constexpr uint64_t SPECIAL = 0x7800000000000000ull;
    return (a.w[1] & SPECIAL) != SPECIAL;
#endif
}
bool real_is_integral(const CalcReal &a);  // finite with no fraction
// Bit-for-bit equality (the only test that tells NaN payloads apart).
bool real_same_bits(const CalcReal &a, const CalcReal &b);
// The error a NaN result stands for: 39 for REAL_NAN_TOO_LARGE, 40 for
// REAL_NAN_TOO_SMALL, 36 for any other NaN.
int real_nan_error(const CalcReal &nan_result);

// ---- conversion out ----------------------------------------------------------
// Truncate toward zero; out of range, NaN and infinities give INT32_MIN.
int32_t real_to_int(const CalcReal &a);
int32_t real_to_int_b(const CalcReal &a);
// Truncate toward zero; out of range, NaN and infinities give INT64_MIN.
int64_t real_to_int64(const CalcReal &a);
// (-1, 1) gives 0; NaN, infinities, >= 2^64 and <= -1 give 2^63.
uint64_t real_to_uint64(const CalcReal &a);
int real_to_char(const CalcReal &a);   // low 8 bits of real_to_int, sign-extended
int real_last_digit(const CalcReal &a);
double real_to_double(const CalcReal &a);  // nearest double

// ---- rounding, scaling and remainders ----------------------------------------
CalcReal real_floor(const CalcReal &a);
CalcReal real_ceil(const CalcReal &a);
CalcReal real_trunc(const CalcReal &a);
CalcReal real_fmod(const CalcReal &a, const CalcReal &b);  // sign of a
int real_ilogb(const CalcReal &a);     // radix 10 (radix 2 in the binary build)
CalcReal real_scalbn(const CalcReal &a, int n);
CalcReal real_nextafter(const CalcReal &a, const CalcReal &b);

// ---- elementary functions (radians) -------------------------------------------
CalcReal real_sqrt(const CalcReal &a);
CalcReal real_exp(const CalcReal &a);
CalcReal real_expm1(const CalcReal &a);
CalcReal real_ln(const CalcReal &a);
CalcReal real_log1p(const CalcReal &a);
CalcReal real_log10(const CalcReal &a);
CalcReal real_sin(const CalcReal &a);
CalcReal real_cos(const CalcReal &a);
CalcReal real_tan(const CalcReal &a);
void real_sincos(const CalcReal &a, CalcReal *sin_out, CalcReal *cos_out);
CalcReal real_asin(const CalcReal &a);
CalcReal real_acos(const CalcReal &a);   // acos(-1) is exactly REAL_PI
CalcReal real_atan(const CalcReal &a);
CalcReal real_atan2(const CalcReal &y, const CalcReal &x);
CalcReal real_hypot(const CalcReal &a, const CalcReal &b);
CalcReal real_sinh(const CalcReal &a);
CalcReal real_cosh(const CalcReal &a);
CalcReal real_tanh(const CalcReal &a);
CalcReal real_asinh(const CalcReal &a);
CalcReal real_acosh(const CalcReal &a);
CalcReal real_atanh(const CalcReal &a);
CalcReal real_gamma(const CalcReal &a);  // correctly rounded in the decimal build
CalcReal real_pow(const CalcReal &x, const CalcReal &y);  // exact integer path first

// Binary-double helpers, the same in both builds.
double real_dpow(double base, double exponent);
double real_dpow_ints(int base, int exponent);

// ---- operators ----------------------------------------------------------------
inline CalcReal operator+(const CalcReal &a, const CalcReal &b) { return real_add(a, b); }
inline CalcReal operator-(const CalcReal &a, const CalcReal &b) { return real_sub(a, b); }
inline CalcReal operator*(const CalcReal &a, const CalcReal &b) { return real_mul(a, b); }
inline CalcReal operator/(const CalcReal &a, const CalcReal &b) { return real_div(a, b); }
inline CalcReal operator-(const CalcReal &a) { return real_neg(a); }
inline CalcReal &operator+=(CalcReal &a, const CalcReal &b) { real_add_assign(a, b); return a; }
inline CalcReal &operator-=(CalcReal &a, const CalcReal &b) { real_sub_assign(a, b); return a; }
inline CalcReal &operator*=(CalcReal &a, const CalcReal &b) { real_mul_assign(a, b); return a; }
inline CalcReal &operator/=(CalcReal &a, const CalcReal &b) { real_div_assign(a, b); return a; }
inline bool operator==(const CalcReal &a, const CalcReal &b) { return real_eq(a, b); }
inline bool operator!=(const CalcReal &a, const CalcReal &b) { return real_ne(a, b); }
inline bool operator<(const CalcReal &a, const CalcReal &b) { return real_lt(a, b); }
inline bool operator<=(const CalcReal &a, const CalcReal &b) { return real_le(a, b); }
inline bool operator>(const CalcReal &a, const CalcReal &b) { return real_gt(a, b); }
inline bool operator>=(const CalcReal &a, const CalcReal &b) { return real_ge(a, b); }
