// RAN's generator and the H.MMSS carry repair.  Written once against CalcReal:
// in the decimal build every quotient below is exact, in the binary build the
// same steps run in doubles.
#include "numbers/random_hms.h"

#if VORNAK_BINARY
#include <cmath>
#endif

namespace random_detail { RandomState seed = {0, 0}; }

void random_set_seed(RandomState seed) { random_detail::seed = seed; }

namespace {

constexpr int64_t RAN_LOW_MOD = 100000000;  // 10^8
constexpr int64_t RAN_HIGH_MOD = 10000000;  // 10^7
// The multiplier 2851130928467 = 28511 * 10^8 + 30928467, split so that the
// products below stay under 2^63.
constexpr int64_t RAN_MUL_HIGH = 28511;
constexpr int64_t RAN_MUL_LOW = 30928467;

// A state read from a file is outside input: a part out of its range would
// overflow the products, so it is reduced into range first.  Parts already in
// range are unchanged.
int64_t reduce_part(int64_t v, int64_t mod) {
    v %= mod;
    return v < 0 ? v + mod : v;
}

}  // namespace

CalcReal real_random_next() {
    int64_t low = reduce_part(random_detail::seed.low, RAN_LOW_MOD);
    int64_t high = reduce_part(random_detail::seed.high, RAN_HIGH_MOD);
    // 1. an unseeded generator starts from 2787
    if (low == 0 && high == 0) low = 2787;
    // 2. S = S * 2851130928467 mod 10^15, on the two parts
    int64_t b = low * RAN_MUL_LOW;
    int64_t a = low * RAN_MUL_HIGH + high * RAN_MUL_LOW;
    high = (b / RAN_LOW_MOD + a) % RAN_HIGH_MOD;
    low = b % RAN_LOW_MOD;
    random_detail::seed = RandomState{low, high};
    // 3. S / 10^15 cut to 12 significant digits: drop the low digits that lie
    // beyond the twelfth, as many as the high part has leading digits.
    int64_t cut;
    int64_t scale;
    if (high >= 1000000) {
        cut = low / 1000;
        scale = 1000000000000;     // 10^12
    } else if (high >= 100000) {
        cut = low / 100;
        scale = 10000000000000;    // 10^13
    } else if (high >= 10000) {
        cut = low / 10;
        scale = 100000000000000;   // 10^14
    } else {
        cut = low;
        scale = 1000000000000000;  // 10^15
    }
    return real_add(real_from_ratio64(high, RAN_HIGH_MOD), real_from_ratio64(cut, scale));
}

namespace {

// The integer part of (x * scale) mod 100: a two-digit field of x.
int64_t hms_field(const CalcReal &x, int32_t scale) {
    CalcReal shifted = real_mul(x, real_from_int(scale));
    return real_to_int64(real_floor(real_fmod(shifted, real_from_int(100))));
}

}  // namespace

CalcReal real_hms_normalize(const CalcReal &x) {
    // 1. work on the magnitude
    bool negative = real_signbit(x);
    CalcReal v = real_abs(x);
    // 2. nothing to repair below 0.0059, nor where adding 1 changes nothing
    if (real_eq(real_add(v, real_from_int(1)), v) || real_lt(v, real_from_double(0.0059))) return x;
    // 3. 60 seconds make a minute
    const CalcReal second_carry = real_from_ratio(4, 1000);
    if (hms_field(v, 10000) == 60) v = real_add(v, second_carry);
    // 4. 60 minutes make an hour, and then the seconds are checked once more
    if (hms_field(v, 100) == 60) {
        v = real_add(v, real_from_ratio(4, 10));
        if (hms_field(v, 10000) == 60) v = real_add(v, second_carry);
    }
    // 5. restore the sign
    return negative ? real_neg(v) : v;
}

#if VORNAK_BINARY
int64_t bin_hms_split(double a, double *hours) {
    constexpr int64_t WHOLE = 1000000000000;   // 10^12: the fraction's twelve decimals
    *hours = std::floor(a);
    if (!std::isfinite(a)) return 0;
    const double ulp = std::nextafter(a, HUGE_VAL) - a;
    // Read d decimals, 10^d = scale, the last 12 - d of the twelve as zeros.
    double scale = 1e12;
    int64_t unit = 1;
    while (unit < WHOLE && ulp * scale >= 1) {
        scale /= 10;
        unit *= 10;
    }
    const int64_t f = std::llround((a - *hours) * scale) * unit;
    if (f < WHOLE) return f;
    *hours += 1;   // a fraction of nines read up to a whole hour
    return 0;
}
#endif
