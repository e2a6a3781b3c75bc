// Map of this file:
//   the step on sign, coefficient and fraction digits
//   the decimal build's encoding
//   the binary build's integers
#include "commands/counter_step.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr uint64_t POW10[] = {
    1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull, 100000000ull,
    1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull,
    100000000000000ull, 1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
    1000000000000000000ull};

// With 16 digits after the point the increment (at most 99 * 10^16) added to
// a coefficient below 2^63 still fits in 64 bits.  The binary build takes
// integers only and needs neither.
[[maybe_unused]] constexpr int MAX_FRACTION_DIGITS = 16;
[[maybe_unused]] constexpr uint64_t COEFFICIENT_LIMIT = uint64_t{1} << 63;

// The counter as sign, coefficient and count of fraction digits: the value
// is ±coefficient / 10^fraction_digits, exactly.  Zero keeps its sign here,
// as a signed zero does in the general path.
struct ScaledCounter {
    bool sign;              // the sign bit, set on -0 too
    uint64_t coefficient;   // below COEFFICIENT_LIMIT
    int fraction_digits;    // 0 .. MAX_FRACTION_DIGITS
};

// The general path's steps, each exact here, so the results are the ones
// the decimal arithmetic gives: c the integer part, fff and ii from the first
// five fraction digits (ii 0 meaning 1), and a count that crosses zero keeps
// its fraction.  An exact difference that is zero is +0.
ErrorCode step_scaled(ScaledCounter *k, bool is_isg) {
    const int digits = k->fraction_digits;
    const uint64_t unit = POW10[digits];
    const uint64_t c = k->coefficient / unit;
    const uint64_t fraction = k->coefficient % unit;
    const uint64_t n = digits <= 5 ? fraction * POW10[5 - digits] : fraction / POW10[digits - 5];
    const uint64_t fff = n / 100;
    const uint64_t ii = n % 100 == 0 ? 1 : n % 100;
    const uint64_t inc = ii * unit;
    const bool negative = k->sign && k->coefficient != 0;
    if (is_isg) {
        if (negative && c <= ii) {
            k->sign = false;
            k->coefficient = inc - c * unit + fraction;   // -v + inc - 2c
        } else if (negative) {
            k->coefficient -= inc;                        // c > ii: stays negative
        } else {
            k->sign = false;                              // -0 + inc is +inc
            k->coefficient += inc;
        }
        // The count is ii - c when negative, c + ii otherwise; past fff says No.
        const bool past = negative ? ii > c + fff : c + ii > fff;
        return past ? E_NO : E_YES;
    }
    if (!negative && k->coefficient != 0 && k->coefficient < inc) {
        k->sign = true;
        k->coefficient = inc - c * unit + fraction;       // -v - inc + 2c
    } else if (negative) {
        k->coefficient += inc;
    } else if (k->coefficient >= inc) {
        k->coefficient -= inc;                            // reaching zero gives +0
    } else {
        k->sign = true;                                   // ±0 - inc
        k->coefficient = inc;
    }
    // The count is -c - ii when negative (never above fff), c - ii otherwise.
    const bool reached = negative || c <= fff + ii;
    return reached ? E_NO : E_YES;
}

}   // namespace

#if VORNAK_BINARY

// A double holds a ccccc.fffii with a fraction only approximately, and the
// general path reads its five digits with an allowance for that; integers
// below 2^53 are exact, have fff 0 and ii 1, and step exactly.
bool counter_step_exact(CalcReal *value, bool is_isg, ErrorCode *answer) {
    const double v = value->v;
    const double magnitude = std::fabs(v);
    if (!(magnitude < 0x1p53)) return false;   // NaN fails this too
    const auto whole = static_cast<uint64_t>(magnitude);
    if (static_cast<double>(whole) != magnitude) return false;
    ScaledCounter k{std::signbit(v), whole, 0};
    *answer = step_scaled(&k, is_isg);
    const auto result = static_cast<double>(k.coefficient);
    value->v = k.sign ? -result : result;
    return true;
}

#else

namespace {

// The library's 128-bit encoding: the sign in bit 127; when bits 126-125 are
// not both set, a 14-bit biased exponent in bits 126-113 and the coefficient
// in bits 112-0.  The other form holds infinities, NaNs and non-canonical
// coefficients, which all take the general path.
constexpr uint64_t SIGN_BIT = uint64_t{1} << 63;
constexpr uint64_t OTHER_FORM = uint64_t{3} << 61;
constexpr uint64_t HIGH_COEFFICIENT = (uint64_t{1} << 49) - 1;
constexpr int EXPONENT_SHIFT = 49;
constexpr uint64_t EXPONENT_MASK = 0x3FFF;
constexpr int EXPONENT_BIAS = 6176;

}   // namespace

bool counter_step_exact(CalcReal *value, bool is_isg, ErrorCode *answer) {
    const uint64_t high = value->w[1];
    if ((high & OTHER_FORM) == OTHER_FORM || (high & HIGH_COEFFICIENT) != 0) return false;
    uint64_t coefficient = value->w[0];
    if (coefficient >= COEFFICIENT_LIMIT) return false;
    int exponent = static_cast<int>((high >> EXPONENT_SHIFT) & EXPONENT_MASK) - EXPONENT_BIAS;
    if (exponent < -MAX_FRACTION_DIGITS) return false;
    if (exponent > 0) {
        // A sum with an integer takes exponent 0: scale the coefficient up to it.
        if (exponent >= static_cast<int>(sizeof POW10 / sizeof POW10[0])) return false;
        if (coefficient > (COEFFICIENT_LIMIT - 1) / POW10[exponent]) return false;
        coefficient *= POW10[exponent];
        exponent = 0;
    }
    ScaledCounter k{(high & SIGN_BIT) != 0, coefficient, -exponent};
    *answer = step_scaled(&k, is_isg);
    value->w[0] = k.coefficient;
    value->w[1] = (k.sign ? SIGN_BIT : 0)
        | (static_cast<uint64_t>(exponent + EXPONENT_BIAS) << EXPONENT_SHIFT);
    return true;
}

#endif
