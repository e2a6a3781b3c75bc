// CalcReal of the decimal build: 128-bit BID decimals on the decimal library.
//
// Divisions: conversion between CalcReal and the library's type; constants;
// construction; arithmetic; comparison; conversion out; rounding and
// remainders; elementary functions; the exact integer power path.
#include "numbers/real.h"

#include <cstring>

#include "numbers/bid_api.h"
#include "numbers/real_mpfr.h"

static_assert(sizeof(CalcReal) == 16 && alignof(CalcReal) == 16, "CalcReal is a decimal128");
static_assert(sizeof(BID_UINT128) == 16, "library type is 16 bytes");

namespace {

inline BID_UINT128 B(const CalcReal &a) {
    BID_UINT128 r;
    r.w[0] = a.w[0];
    r.w[1] = a.w[1];
    return r;
}

inline CalcReal R(const BID_UINT128 &b) {
    CalcReal r;
    r.w[0] = b.w[0];
    r.w[1] = b.w[1];
    return r;
}

// The NaN of 0/0.  Made here rather than read from REAL_NAN so that the
// result does not depend on real_init_constants having run.
inline CalcReal quiet_nan() {
    BID_UINT128 zero = bid128_from_int32(0);
    return R(bid128_div(zero, zero));
}

}  // namespace

// ---- constants ----------------------------------------------------------------
CalcReal REAL_POS_HUGE;
CalcReal REAL_NEG_HUGE;
CalcReal REAL_POS_TINY;
CalcReal REAL_NEG_TINY;
CalcReal REAL_NAN;
CalcReal REAL_NAN_TOO_LARGE;
CalcReal REAL_NAN_TOO_SMALL;
// Pi is the library's conversion of "3.141592653589793238462643383279503",
// written as its bits so that it is constant-initialised: static initialisers
// of other files may read it in any order.  A test checks the bits against
// the conversion of the text.
CalcReal REAL_PI = {{0xbabe5564e6f39f8full, 0x2ffe9ae4795796a7ull}};

void real_init_constants() {
    BID_UINT128 zero = bid128_from_int32(0);
    REAL_POS_HUGE = R(bid128_nextafter(bid_from_text("+Inf"), zero));
    REAL_NEG_HUGE = R(bid128_nextafter(bid_from_text("-Inf"), zero));
    REAL_POS_TINY = R(bid128_nextafter(zero, bid128_from_int32(1)));
    REAL_NEG_TINY = R(bid128_nextafter(zero, bid128_from_int32(-1)));
    REAL_NAN = quiet_nan();
    REAL_NAN_TOO_LARGE.w[0] = 1;
    REAL_NAN_TOO_LARGE.w[1] = 0x7C00000000000000ull;
    REAL_NAN_TOO_SMALL.w[0] = 2;
    REAL_NAN_TOO_SMALL.w[1] = 0x7C00000000000000ull;
}

// ---- construction and assignment -----------------------------------------------
// The engine assigns a default value before reading it, so any value will
// do; zero bits rather than indeterminate ones, since copying an
// indeterminate value out of a function is undefined behaviour.
CalcReal real_init_default() { return CalcReal{}; }
CalcReal real_copy(const CalcReal &a) { return a; }
CalcReal real_assign(CalcReal &target, const CalcReal &source) { target = source; return target; }
CalcReal real_assign_b(CalcReal &target, const CalcReal &source) { return real_assign(target, source); }
CalcReal real_from_int(int32_t n) { return R(bid128_from_int32(n)); }
CalcReal real_from_int64(int64_t n) { return R(bid128_from_int64(n)); }
CalcReal real_from_uint64(uint64_t n) { return R(bid128_from_uint64(n)); }
CalcReal real_from_ratio(int32_t a, int32_t b) { return R(bid128_div(bid128_from_int32(a), bid128_from_int32(b))); }
CalcReal real_from_ratio64(int64_t a, int64_t b) { return R(bid128_div(bid128_from_int64(a), bid128_from_int64(b))); }
CalcReal real_from_string(const char *text) { return R(bid_from_text(text)); }
CalcReal real_from_double(double d) {
    // Through decimal64 so that 0.1 becomes 0.1, not the double's exact value.
    return R(bid64_to_bid128(binary64_to_bid64(d)));
}
CalcReal real_assign_int(CalcReal &target, int32_t n) { target = real_from_int(n); return target; }
CalcReal real_assign_double(CalcReal &target, double d) { target = real_from_double(d); return target; }

// ---- arithmetic -----------------------------------------------------------------
CalcReal real_add(const CalcReal &a, const CalcReal &b) { return R(bid128_add(B(a), B(b))); }
CalcReal real_sub(const CalcReal &a, const CalcReal &b) { return R(bid128_sub(B(a), B(b))); }
CalcReal real_mul(const CalcReal &a, const CalcReal &b) { return R(bid128_mul(B(a), B(b))); }
CalcReal real_div(const CalcReal &a, const CalcReal &b) { return R(bid128_div(B(a), B(b))); }
CalcReal real_add_assign(CalcReal &a, const CalcReal &b) { a = real_add(a, b); return a; }
CalcReal real_sub_assign(CalcReal &a, const CalcReal &b) { a = real_sub(a, b); return a; }
CalcReal real_mul_assign(CalcReal &a, const CalcReal &b) { a = real_mul(a, b); return a; }
CalcReal real_div_assign(CalcReal &a, const CalcReal &b) { a = real_div(a, b); return a; }
CalcReal real_pre_increment(CalcReal &a) { a = real_add(a, real_from_int(1)); return a; }
CalcReal real_post_increment(CalcReal &a) { CalcReal old = a; a = real_add(a, real_from_int(1)); return old; }
CalcReal real_post_decrement(CalcReal &a) { CalcReal old = a; a = real_sub(a, real_from_int(1)); return old; }
CalcReal real_neg(const CalcReal &a) { CalcReal r = a; r.w[1] ^= 0x8000000000000000ull; return r; }
CalcReal real_abs(const CalcReal &a) { CalcReal r = a; r.w[1] &= ~0x8000000000000000ull; return r; }
CalcReal real_copysign(const CalcReal &a, const CalcReal &b) {
    CalcReal r = a;
    r.w[1] = (a.w[1] & ~0x8000000000000000ull) | (b.w[1] & 0x8000000000000000ull);
    return r;
}
CalcReal real_fma(const CalcReal &a, const CalcReal &b, const CalcReal &c) { return R(bid128_fma(B(a), B(b), B(c))); }
CalcReal real_int_add(int32_t n, const CalcReal &a) { return real_add(real_from_int(n), a); }
CalcReal real_int_sub(int32_t n, const CalcReal &a) { return real_sub(real_from_int(n), a); }
CalcReal real_int_mul(int32_t n, const CalcReal &a) { return real_mul(real_from_int(n), a); }
CalcReal real_int_div(int32_t n, const CalcReal &a) { return real_div(real_from_int(n), a); }
CalcReal real_double_div(double d, const CalcReal &a) { return real_div(real_from_double(d), a); }

// ---- comparison and classification ------------------------------------------------
bool real_eq(const CalcReal &a, const CalcReal &b) { return bid128_quiet_equal(B(a), B(b)) != 0; }
bool real_ne(const CalcReal &a, const CalcReal &b) { return bid128_quiet_not_equal(B(a), B(b)) != 0; }
bool real_lt(const CalcReal &a, const CalcReal &b) { return bid128_quiet_less(B(a), B(b)) != 0; }
bool real_le(const CalcReal &a, const CalcReal &b) { return bid128_quiet_less_equal(B(a), B(b)) != 0; }
bool real_gt(const CalcReal &a, const CalcReal &b) { return bid128_quiet_greater(B(a), B(b)) != 0; }
bool real_ge(const CalcReal &a, const CalcReal &b) { return bid128_quiet_greater_equal(B(a), B(b)) != 0; }
bool real_int_eq(int32_t n, const CalcReal &a) { return real_eq(real_from_int(n), a); }
int real_isinf(const CalcReal &a) {
    // The library answers 1 for either sign.
    if (!bid128_isInf(B(a))) return 0;
    return bid128_isSigned(B(a)) ? -1 : 1;
}
bool real_isnan(const CalcReal &a) { return bid128_isNaN(B(a)) != 0; }
bool real_isnormal(const CalcReal &a) { return bid128_isNormal(B(a)) != 0; }
bool real_iszero(const CalcReal &a) { return bid128_isZero(B(a)) != 0; }
bool real_signbit(const CalcReal &a) { return (a.w[1] >> 63) != 0; }
bool real_is_integral(const CalcReal &a) {
    return real_isfinite(a) && real_eq(real_trunc(a), a);
}
bool real_same_bits(const CalcReal &a, const CalcReal &b) { return std::memcmp(&a, &b, sizeof a) == 0; }
int real_nan_error(const CalcReal &x) {
    if (real_same_bits(x, REAL_NAN_TOO_LARGE)) return 39;
    if (real_same_bits(x, REAL_NAN_TOO_SMALL)) return 40;
    return 36;
}

// ---- conversion out -------------------------------------------------------------------
// The library's invalid results are exactly the saturated values wanted here.
int32_t real_to_int(const CalcReal &a) { return bid128_to_int32_int(B(a)); }
int32_t real_to_int_b(const CalcReal &a) { return real_to_int(a); }
int64_t real_to_int64(const CalcReal &a) { return bid128_to_int64_int(B(a)); }
uint64_t real_to_uint64(const CalcReal &a) { return bid128_to_uint64_int(B(a)); }
int real_to_char(const CalcReal &a) { return static_cast<int>(static_cast<int8_t>(static_cast<uint8_t>(real_to_int(a) & 0xFF))); }
int real_last_digit(const CalcReal &a) {
    BID_UINT128 ten = bid128_from_int32(10);
    CalcReal r = R(bid128_rem(B(a), ten));
    if (real_signbit(r) != real_signbit(a)) {
        // rem rounds the quotient to nearest; move r to the dividend's side
        if (real_signbit(r)) r = real_add(r, real_from_int(10));
        else r = real_sub(r, real_from_int(10));
    }
    return real_to_int(r);
}
double real_to_double(const CalcReal &a) { return bid128_to_binary64(B(a)); }

// ---- rounding, scaling and remainders ------------------------------------------------------
CalcReal real_floor(const CalcReal &a) { return R(bid128_round_integral_negative(B(a))); }
CalcReal real_ceil(const CalcReal &a) { return R(bid128_round_integral_positive(B(a))); }
CalcReal real_trunc(const CalcReal &a) { return R(bid128_round_integral_zero(B(a))); }
CalcReal real_fmod(const CalcReal &a, const CalcReal &b) {
    // The IEEE remainder may carry either sign; the result wants a's.
    CalcReal r = R(bid128_rem(B(a), B(b)));
    if (real_signbit(r) == real_signbit(a)) return r;
    if (real_signbit(b) == real_signbit(r)) return real_sub(r, b);
    return real_add(r, b);
}
int real_ilogb(const CalcReal &a) { return bid128_ilogb(B(a)); }
CalcReal real_scalbn(const CalcReal &a, int n) { return R(bid128_scalbn(B(a), n)); }
CalcReal real_nextafter(const CalcReal &a, const CalcReal &b) { return R(bid128_nextafter(B(a), B(b))); }

// ---- elementary functions -------------------------------------------------------------------
CalcReal real_sqrt(const CalcReal &a) { return R(bid128_sqrt(B(a))); }
// Every function with a finite argument is the correctly rounded MPFR
// kernel's; the library's own results are a unit or more off.  Infinite and
// NaN arguments, and arguments outside a function's domain, keep the
// library's special values.
namespace {

template <class Library>
CalcReal accurate(MpfrFunction f, const CalcReal &a, Library library) {
    if (!real_isfinite(a)) return R(library(B(a)));
    CalcReal r = real_mpfr_unary(f, a);
    if (real_isnan(r)) return R(library(B(a)));
    return r;
}

}  // namespace

CalcReal real_exp(const CalcReal &a) {
    return accurate(MPFR_FN_EXP, a, [](BID_UINT128 v) { return bid128_exp(v); });
}
CalcReal real_expm1(const CalcReal &a) {
    return accurate(MPFR_FN_EXPM1, a, [](BID_UINT128 v) { return bid128_expm1(v); });
}
CalcReal real_ln(const CalcReal &a) {
    return accurate(MPFR_FN_LN, a, [](BID_UINT128 v) { return bid128_log(v); });
}
CalcReal real_log1p(const CalcReal &a) {
    return accurate(MPFR_FN_LN1P, a, [](BID_UINT128 v) { return bid128_log1p(v); });
}
CalcReal real_log10(const CalcReal &a) {
    return accurate(MPFR_FN_LOG10, a, [](BID_UINT128 v) { return bid128_log10(v); });
}
CalcReal real_sin(const CalcReal &a) {
    return accurate(MPFR_FN_SIN, a, [](BID_UINT128 v) { return bid128_sin(v); });
}
CalcReal real_cos(const CalcReal &a) {
    return accurate(MPFR_FN_COS, a, [](BID_UINT128 v) { return bid128_cos(v); });
}
CalcReal real_tan(const CalcReal &a) {
    return accurate(MPFR_FN_TAN, a, [](BID_UINT128 v) { return bid128_tan(v); });
}
void real_sincos(const CalcReal &a, CalcReal *sin_out, CalcReal *cos_out) {
    CalcReal s = real_sin(a), c = real_cos(a);
    *sin_out = s;
    *cos_out = c;
}
CalcReal real_asin(const CalcReal &a) {
    return accurate(MPFR_FN_ASIN, a, [](BID_UINT128 v) { return bid128_asin(v); });
}
CalcReal real_acos(const CalcReal &a) {
    if (real_eq(a, real_from_int(-1))) return REAL_PI;
    return accurate(MPFR_FN_ACOS, a, [](BID_UINT128 v) { return bid128_acos(v); });
}
CalcReal real_atan(const CalcReal &a) {
    return accurate(MPFR_FN_ATAN, a, [](BID_UINT128 v) { return bid128_atan(v); });
}
CalcReal real_atan2(const CalcReal &y, const CalcReal &x) { return R(bid128_atan2(B(y), B(x))); }
CalcReal real_hypot(const CalcReal &a, const CalcReal &b) { return R(bid128_hypot(B(a), B(b))); }
CalcReal real_sinh(const CalcReal &a) {
    return accurate(MPFR_FN_SINH, a, [](BID_UINT128 v) { return bid128_sinh(v); });
}
CalcReal real_cosh(const CalcReal &a) {
    return accurate(MPFR_FN_COSH, a, [](BID_UINT128 v) { return bid128_cosh(v); });
}
CalcReal real_tanh(const CalcReal &a) {
    return accurate(MPFR_FN_TANH, a, [](BID_UINT128 v) { return bid128_tanh(v); });
}
// The library's own loses tiny arguments to 0, sign and all.
CalcReal real_asinh(const CalcReal &a) {
    return accurate(MPFR_FN_ASINH, a, [](BID_UINT128 v) { return bid128_asinh(v); });
}
CalcReal real_acosh(const CalcReal &a) {
    return accurate(MPFR_FN_ACOSH, a, [](BID_UINT128 v) { return bid128_acosh(v); });
}
CalcReal real_atanh(const CalcReal &a) {
    return accurate(MPFR_FN_ATANH, a, [](BID_UINT128 v) { return bid128_atanh(v); });
}
// The library's gamma is off by tens of units in the last place, even at
// integers, and overflows at the binary double's limit.
CalcReal real_gamma(const CalcReal &a) { return real_mpfr_unary(MPFR_FN_GAMMA, a); }

// The library's pow is not exact for every exactly representable power, and
// gives +Inf for 0^-1; integer exponents are worked out here first.
CalcReal real_pow(const CalcReal &x, const CalcReal &y) {
    const CalcReal one = real_from_int(1);
    // 1. only integral exponents take the exact path
    if (!real_eq(real_floor(y), y)) goto library;
    {
        // 2. exponent within int32
        if (real_lt(y, real_from_int(-2147483647)) || real_gt(y, real_from_int(2147483647))) goto library;
        int n = real_to_int(y);
        // 3. zero base
        if (real_iszero(x)) {
            if (n < 0) return quiet_nan();  // the library would give +Inf
            if (n == 0) return one;
            return real_from_int(0);
        }
        // 4. specials go to the library
        if (real_isnan(x) || real_isinf(x)) goto library;
        // 5. sign
        bool negate = false;
        CalcReal s = x;
        if (real_signbit(x)) {
            negate = (n & 1) != 0;
            s = real_neg(x);
        }
        // 6. reciprocal for negative exponents
        CalcReal q = one;
        if (n < 0) {
            s = real_div(one, s);
            n = -n;
            if (!real_isfinite(s)) goto library;  // 1/x overflowed: no digits to count
        }
        // 7. normalise to 1 <= s < 10
        int e = real_ilogb(s);
        if (e != 0) s = real_scalbn(s, -e);
        // 8. make s an integer M with base = M * 10^e
        const CalcReal ten = real_from_int(10);
        while (!real_eq(real_floor(s), s)) {
            s = real_mul(s, ten);
            e -= 1;
        }
        // 9. exponent of the result
        int64_t d = static_cast<int64_t>(n) * e;
        if (d > 6144 || d < -6209) goto library;
        // 10. powers of ten
        if (real_eq(s, one)) {
            CalcReal r = real_scalbn(one, static_cast<int>(d));
            return negate ? real_neg(r) : r;
        }
        // 11. too many digits for an exact result
        if (n > 112) goto library;
        if (static_cast<int64_t>(n) * real_ilogb(s) > 33) goto library;
        // 12. square and multiply, lowest bit first
        while (true) {
            if (n & 1) {
                q = real_mul(q, s);
                if (real_ilogb(q) > 33) goto library;
            }
            n >>= 1;
            if (n == 0) break;
            s = real_mul(s, s);
        }
        // 13. scale back
        CalcReal r = real_scalbn(q, static_cast<int>(d));
        return negate ? real_neg(r) : r;
    }
library:
    // 14. the correctly rounded power of finite numbers (a negative base
    // with a whole exponent keeps its sign); the library's special values
    // for the rest
    if (real_isfinite(x) && real_isfinite(y) && !real_iszero(x)) {
        // 10^y through the exponential: the general power costs more
        CalcReal r = real_eq(x, real_from_int(10)) ? real_mpfr_unary(MPFR_FN_EXP10, y) : real_mpfr_pow(x, y);
        if (!real_isnan(r)) return r;
    }
    return R(bid128_pow(B(x), B(y)));
}
