// CalcReal of the binary build: a binary64 double on the C library.
//
// Integer conversions check the range before converting: converting an
// out-of-range double to an integer is undefined in C++, and the engine wants
// the saturated results of the decimal build.
#include <cmath>
#include <cstring>

#include "binary/bin_backend.h"
#include "numbers/bid_api.h"
#include "numbers/real.h"
#include "numbers/real_mpfr.h"

// Every operation on a CalcReal here is a plain double calculation: the value is unwrapped, handed
// to the C library or the hardware, and the result wrapped again. Arithmetic reports no error
// itself; overflow and undefined cases travel on as infinities and NaNs, which the classification
// functions then detect. The limits and marker NaNs are shared globals, so real_init_constants has
// to run before anything reads them. Conversions to integers truncate first and test the range
// before casting, while gamma and decimal text go through other libraries.
static_assert(sizeof(CalcReal) == 8, "CalcReal is a double");

namespace {
inline CalcReal R(double d) { return CalcReal{d}; }
}  // namespace

// These are filled in at run time by bin_init_constants, so initialisers of other globals cannot
// rely on them; REAL_PI can be used from the start.
CalcReal REAL_POS_HUGE;
CalcReal REAL_NEG_HUGE;
CalcReal REAL_POS_TINY;
CalcReal REAL_NEG_TINY;
CalcReal REAL_NAN;
CalcReal REAL_NAN_TOO_LARGE;
CalcReal REAL_NAN_TOO_SMALL;
CalcReal REAL_PI = {3.141592653589793};  // the double nearest pi, constant-initialised

void bin_init_constants() {
    REAL_POS_HUGE = R(1.7976931348623157e308);
    REAL_NEG_HUGE = R(-1.7976931348623157e308);
    REAL_POS_TINY = R(4.9406564584124654e-324);   // the smallest subnormal
    REAL_NEG_TINY = R(-4.9406564584124654e-324);
    REAL_NAN = R(std::nan(""));
    // The strings become NaN payloads. They make these two NaNs differ in their bits, which is all
    // real_nan_error has to tell them apart.
    REAL_NAN_TOO_LARGE = R(std::nan("1"));
    REAL_NAN_TOO_SMALL = R(std::nan("2"));
}
bool bin_is_nan(double x) { return std::isnan(x); }
bool bin_is_inf(double x) { return std::isinf(x); }
double bin_fmod(double a, double b) { return std::fmod(a, b); }
// The divisor comes first, unlike bin_fmod, and the result keeps the sign of x: n = 180 with x =
// 270 gives 90, with x = -270 gives -90.
double bin_fmod_int(int n, double x) { return std::fmod(x, n); }
double bin_pow_int(int base, int exponent) { return std::pow(base, exponent); }
double bin_decimal128_to_double(const uint8_t bytes[16]) {
    // The file holds the low word first, each word little-endian.
    BID_UINT128 b;
    for (int k = 0; k < 2; k++) {
        uint64_t w = 0;
        // Starts at the word's last byte, its most significant, so the result does not depend on
        // the host's byte order: bytes 01 02 followed by zeros give 0x0201.
        for (int i = 7; i >= 0; i--) w = (w << 8) | bytes[8 * k + i];
        b.w[k] = w;
    }
    return bid128_to_binary64(b);
}

void real_init_constants() { bin_init_constants(); }

// ---- construction and assignment ------------------------------------------------
// Any value will do (the engine assigns before reading); zero rather than an
// indeterminate value, whose copy would be undefined behaviour.
CalcReal real_init_default() { return CalcReal{}; }
CalcReal real_copy(const CalcReal &a) { return a; }
CalcReal real_assign(CalcReal &target, const CalcReal &source) { target = source; return target; }
CalcReal real_assign_b(CalcReal &target, const CalcReal &source) { return real_assign(target, source); }
// Exact for every n, since 32 bits fit in a double's 53-bit significand.
CalcReal real_from_int(int32_t n) { return R(n); }
// Beyond 2^53 in magnitude the conversion may round: 9007199254740993 becomes 9007199254740992.
CalcReal real_from_int64(int64_t n) { return R(static_cast<double>(n)); }
CalcReal real_from_uint64(uint64_t n) { return R(static_cast<double>(n)); }
// The cast comes before the division, so 1 and 2 give 0.5 rather than an integer quotient of 0. A
// zero b gives an infinity, or a NaN when a is zero too.
CalcReal real_from_ratio(int32_t a, int32_t b) { return R(static_cast<double>(a) / b); }
CalcReal real_from_ratio64(int64_t a, int64_t b) { return R(static_cast<double>(a) / static_cast<double>(b)); }
CalcReal real_from_string(const char *text) {
    // Through the decimal library rather than strtod, whose radix mark follows
    // the process locale (which a GUI toolkit sets from the environment).
    return R(bid128_to_binary64(bid_from_text(text)));
}
CalcReal real_from_double(double d) { return R(d); }
CalcReal real_assign_int(CalcReal &target, int32_t n) { target = real_from_int(n); return target; }
CalcReal real_assign_double(CalcReal &target, double d) { target = R(d); return target; }

// ---- arithmetic ---------------------------------------------------------------------
CalcReal real_add(const CalcReal &a, const CalcReal &b) { return R(a.v + b.v); }
CalcReal real_sub(const CalcReal &a, const CalcReal &b) { return R(a.v - b.v); }
CalcReal real_mul(const CalcReal &a, const CalcReal &b) { return R(a.v * b.v); }
CalcReal real_div(const CalcReal &a, const CalcReal &b) { return R(a.v / b.v); }
CalcReal real_add_assign(CalcReal &a, const CalcReal &b) { a.v += b.v; return a; }
CalcReal real_sub_assign(CalcReal &a, const CalcReal &b) { a.v -= b.v; return a; }
CalcReal real_mul_assign(CalcReal &a, const CalcReal &b) { a.v *= b.v; return a; }
CalcReal real_div_assign(CalcReal &a, const CalcReal &b) { a.v /= b.v; return a; }
// From 2^53 upwards adding 1 can leave the value unchanged, so a loop that counts this way needs a
// smaller bound.
CalcReal real_pre_increment(CalcReal &a) { a.v += 1; return a; }
CalcReal real_post_increment(CalcReal &a) { CalcReal old = a; a.v += 1; return old; }
CalcReal real_post_decrement(CalcReal &a) { CalcReal old = a; a.v -= 1; return old; }
// Flips the sign of zero as well: 0 becomes -0, whereas real_int_sub(0, a) gives plain 0.
CalcReal real_neg(const CalcReal &a) { return R(-a.v); }
CalcReal real_abs(const CalcReal &a) { return R(std::fabs(a.v)); }
CalcReal real_copysign(const CalcReal &a, const CalcReal &b) { return R(std::copysign(a.v, b.v)); }
// The product is not rounded before c is added, so the result carries one rounding instead of two.
CalcReal real_fma(const CalcReal &a, const CalcReal &b, const CalcReal &c) { return R(std::fma(a.v, b.v, c.v)); }
CalcReal real_int_add(int32_t n, const CalcReal &a) { return R(n + a.v); }
CalcReal real_int_sub(int32_t n, const CalcReal &a) { return R(n - a.v); }
CalcReal real_int_mul(int32_t n, const CalcReal &a) { return R(n * a.v); }
CalcReal real_int_div(int32_t n, const CalcReal &a) { return R(n / a.v); }
CalcReal real_double_div(double d, const CalcReal &a) { return R(d / a.v); }

// ---- comparison and classification --------------------------------------------------------
bool real_eq(const CalcReal &a, const CalcReal &b) { return a.v == b.v; }
bool real_ne(const CalcReal &a, const CalcReal &b) { return a.v != b.v; }
// With a NaN on either side the four ordering tests are false, and unlike the bare operators these
// forms do not raise the invalid floating-point exception for a quiet NaN. real_lt being false
// therefore does not imply real_ge.
bool real_lt(const CalcReal &a, const CalcReal &b) { return std::isless(a.v, b.v); }
bool real_le(const CalcReal &a, const CalcReal &b) { return std::islessequal(a.v, b.v); }
bool real_gt(const CalcReal &a, const CalcReal &b) { return std::isgreater(a.v, b.v); }
bool real_ge(const CalcReal &a, const CalcReal &b) { return std::isgreaterequal(a.v, b.v); }
bool real_int_eq(int32_t n, const CalcReal &a) { return n == a.v; }
int real_isinf(const CalcReal &a) {
    if (!bin_is_inf(a.v)) return 0;
    return a.v < 0 ? -1 : 1;
}
bool real_isnan(const CalcReal &a) { return bin_is_nan(a.v); }
// False for zero, infinities, NaNs and subnormals, so REAL_POS_TINY is not normal.
bool real_isnormal(const CalcReal &a) { return std::isnormal(a.v); }
bool real_iszero(const CalcReal &a) { return a.v == 0; }
bool real_signbit(const CalcReal &a) { return std::signbit(a.v); }
// The finite test is needed because an infinity equals its own truncation.
bool real_is_integral(const CalcReal &a) { return std::isfinite(a.v) && std::trunc(a.v) == a.v; }
// Differs from real_eq in two ways: 0 and -0 are different here, and a NaN matches a NaN with
// identical bits.
bool real_same_bits(const CalcReal &a, const CalcReal &b) { return std::memcmp(&a, &b, sizeof a) == 0; }
// The comparison has to be by bits, as a NaN never equals itself. Any other value gives 36,
// including a marker NaN whose sign bit has been flipped.
int real_nan_error(const CalcReal &x) {
    if (real_same_bits(x, REAL_NAN_TOO_LARGE)) return 39;
    if (real_same_bits(x, REAL_NAN_TOO_SMALL)) return 40;
    return 36;
}

// ---- conversion out --------------------------------------------------------------------------
int32_t real_to_int(const CalcReal &a) {
    // Truncating before the test keeps 2147483647.9 in range, as 2147483647.
    double t = std::trunc(a.v);
    // Written as a negated range so that a NaN, which fails both comparisons, lands here.
    // INT32_MIN is also a valid result, so the caller cannot tell the two cases apart from it.
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) return INT32_MIN;  // also NaN
    return static_cast<int32_t>(t);
}
int32_t real_to_int_b(const CalcReal &a) { return real_to_int(a); }
int64_t real_to_int64(const CalcReal &a) {
    double t = std::trunc(a.v);
    // 2^63 itself is out of range; every double below it converts exactly.
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(t);
}
uint64_t real_to_uint64(const CalcReal &a) {
    double t = std::trunc(a.v);
    if (t == 0 && !std::isnan(a.v)) return 0;  // strictly between -1 and 1
    // Values of -1 and below, 2^64 and above, and NaN all give 2^63, which is also what an exact
    // 2^63 converts to.
    if (!(t > 0 && t < 18446744073709551616.0)) return 0x8000000000000000ull;
    return static_cast<uint64_t>(t);
}
// Keeps the low byte and reads it as signed: 200 gives -56 and 300 gives 44. A value outside the
// int32 range gives 0, the low byte of INT32_MIN.
int real_to_char(const CalcReal &a) { return static_cast<int>(static_cast<int8_t>(static_cast<uint8_t>(real_to_int(a) & 0xFF))); }
// The remainder is taken before the conversion, so numbers too large for an int32 still work:
// 10000000003 gives 3. The sign is kept, so -27 gives -7, and an infinity or NaN gives INT32_MIN.
int real_last_digit(const CalcReal &a) { return real_to_int(R(std::fmod(a.v, 10.0))); }
double real_to_double(const CalcReal &a) { return a.v; }

// ---- rounding, scaling and remainders ------------------------------------------------------------
CalcReal real_floor(const CalcReal &a) { return R(std::floor(a.v)); }
CalcReal real_ceil(const CalcReal &a) { return R(std::ceil(a.v)); }
CalcReal real_trunc(const CalcReal &a) { return R(std::trunc(a.v)); }
CalcReal real_fmod(const CalcReal &a, const CalcReal &b) { return R(bin_fmod(a.v, b.v)); }
// The exponent is of base two, matching real_scalbn: 10 gives 3, as 2^3 <= 10 < 2^4.
int real_ilogb(const CalcReal &a) { return std::ilogb(a.v); }
// Multiplies by 2^n, not 10^n: 3 with n = 4 gives 48. Scaling by another base is what bin_pow_int
// is for.
CalcReal real_scalbn(const CalcReal &a, int n) { return R(std::scalbn(a.v, n)); }
CalcReal real_nextafter(const CalcReal &a, const CalcReal &b) { return R(std::nextafter(a.v, b.v)); }

// ---- elementary functions -------------------------------------------------------------------------
CalcReal real_sqrt(const CalcReal &a) { return R(std::sqrt(a.v)); }
CalcReal real_exp(const CalcReal &a) { return R(std::exp(a.v)); }
// Keeps the digits that real_exp minus 1 loses near zero: for 1e-20 this gives 1e-20, the
// subtraction 0. real_log1p does the same for the logarithm.
CalcReal real_expm1(const CalcReal &a) { return R(std::expm1(a.v)); }
CalcReal real_ln(const CalcReal &a) { return R(std::log(a.v)); }
CalcReal real_log1p(const CalcReal &a) { return R(std::log1p(a.v)); }
CalcReal real_log10(const CalcReal &a) { return R(std::log10(a.v)); }
CalcReal real_sin(const CalcReal &a) { return R(std::sin(a.v)); }
CalcReal real_cos(const CalcReal &a) { return R(std::cos(a.v)); }
CalcReal real_tan(const CalcReal &a) { return R(std::tan(a.v)); }
void real_sincos(const CalcReal &a, CalcReal *sin_out, CalcReal *cos_out) {
    // Both values are computed before either is stored, so an output may be the same object as a.
    double s = std::sin(a.v), c = std::cos(a.v);
    sin_out->v = s;
    cos_out->v = c;
}
CalcReal real_asin(const CalcReal &a) { return R(std::asin(a.v)); }
CalcReal real_acos(const CalcReal &a) {
    // Makes the result for -1 the very double in REAL_PI, whatever the library's last digit would
    // be.
    if (a.v == -1) return REAL_PI;
    return R(std::acos(a.v));
}
CalcReal real_atan(const CalcReal &a) { return R(std::atan(a.v)); }
CalcReal real_atan2(const CalcReal &y, const CalcReal &x) { return R(std::atan2(y.v, x.v)); }
// Avoids overflow in the squares: 3e200 and 4e200 give 5e200, though either square alone would be
// infinite.
CalcReal real_hypot(const CalcReal &a, const CalcReal &b) { return R(std::hypot(a.v, b.v)); }
CalcReal real_sinh(const CalcReal &a) { return R(std::sinh(a.v)); }
CalcReal real_cosh(const CalcReal &a) { return R(std::cosh(a.v)); }
CalcReal real_tanh(const CalcReal &a) { return R(std::tanh(a.v)); }
CalcReal real_asinh(const CalcReal &a) { return R(std::asinh(a.v)); }
CalcReal real_acosh(const CalcReal &a) { return R(std::acosh(a.v)); }
CalcReal real_atanh(const CalcReal &a) { return R(std::atanh(a.v)); }
// The C library's gamma is several units of a double off.
CalcReal real_gamma(const CalcReal &a) { return real_mpfr_unary(MPFR_FN_GAMMA, a); }
// A negative x with a finite non-integral y gives a NaN, and a zero y gives 1 even when x is 0.
CalcReal real_pow(const CalcReal &x, const CalcReal &y) { return R(std::pow(x.v, y.v)); }
