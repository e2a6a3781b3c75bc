// The MPFR kernels of the decimal build.
//
// Working variables are made once and kept: a function call allocates
// nothing of its own beyond what MPFR itself takes for its temporaries.
#include "numbers/real_mpfr.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "numbers/bid_api.h"
#include "numbers/mpfr_eval.h"

#include <mpfr.h>

namespace {

constexpr mpfr_prec_t WORK_BITS = 200;
// 10^6144 * 10^34 held exactly: 2.33 bits per decimal digit of 5^e, plus
// the coefficient's 113.
constexpr mpfr_prec_t EXACT_BITS_MAX = 14600;

struct Work {
    mpfr_t arg, arg2, res, tmp;
    // the rounding to 34 digits: the scaled value, its whole part, the rest,
    // a power of ten and the error bound
    mpfr_t scaled, whole, rest, ten_power, bound, ten33, ten34;
    // 10^0 to 10^TEN_POWERS_EXACT, exactly (5^64 takes 149 bits)
    static constexpr int TEN_POWERS_EXACT = 64;
    mpfr_t ten[TEN_POWERS_EXACT + 1];
    Work() {
        mpfr_init2(arg, EXACT_BITS_MAX);
        mpfr_init2(arg2, EXACT_BITS_MAX);
        mpfr_init2(res, WORK_BITS);
        mpfr_init2(tmp, EXACT_BITS_MAX);
        for (mpfr_ptr v : {scaled, whole, rest, ten_power}) mpfr_init2(v, WORK_BITS);
        mpfr_init2(bound, 64);
        mpfr_init2(ten33, 128);
        mpfr_init2(ten34, 128);
        mpfr_ui_pow_ui(ten33, 10, 33, MPFR_RNDN);
        mpfr_ui_pow_ui(ten34, 10, 34, MPFR_RNDN);
        for (int i = 0; i <= TEN_POWERS_EXACT; i++) {
            mpfr_init2(ten[i], 256);
            mpfr_ui_pow_ui(ten[i], 10, static_cast<unsigned long>(i), MPFR_RNDN);
        }
    }
    ~Work() {
        mpfr_clear(arg);
        mpfr_clear(arg2);
        mpfr_clear(res);
        mpfr_clear(tmp);
        for (mpfr_ptr v : {scaled, whole, rest, ten_power, bound, ten33, ten34}) mpfr_clear(v);
        for (mpfr_t &t : ten) mpfr_clear(t);
        mpfr_free_cache();
    }
};

Work &work() {
    static Work w;
    return w;
}

// 10^k, exact from the table or rounded into scratch; the ternary value.
int ten_to(unsigned long k, mpfr_ptr scratch, mpfr_srcptr *out) {
    Work &w = work();
    if (k <= static_cast<unsigned long>(Work::TEN_POWERS_EXACT)) {
        *out = w.ten[k];
        return 0;
    }
    int ternary = mpfr_ui_pow_ui(scratch, 10, k, MPFR_RNDN);
    *out = scratch;
    return ternary;
}

// x into out, exactly when x is an integer times a non-negative power of
// ten, else with fraction_bits (the value is then below 10^34, and the
// callers ask for far more bits than the result needs).  *exact tells
// whether out holds x exactly.  false for NaN and infinities.  tmp is used
// as scratch.
bool to_mpfr(const CalcReal &x, mpfr_t out, mpfr_t tmp, mpfr_prec_t fraction_bits = 400,
             bool *exact = nullptr) {
    BID_UINT128 b;
    b.w[0] = x.w[0];
    b.w[1] = x.w[1];
    if (!bid128_isFinite(b)) return false;
    const bool negative = (x.w[1] >> 63) != 0;
    uint64_t hi, lo;
    int exponent;
    if (((x.w[1] >> 61) & 3) == 3) {
        // the long-exponent form holds only non-canonical coefficients: 0
        hi = 0;
        lo = 0;
        exponent = static_cast<int>((x.w[1] >> 47) & 0x3FFF) - 6176;
    } else {
        hi = x.w[1] & 0x0001FFFFFFFFFFFFull;
        lo = x.w[0];
        exponent = static_cast<int>((x.w[1] >> 49) & 0x3FFF) - 6176;
    }
    // coefficient, exactly
    const mpfr_prec_t bits =
        exponent >= 0 ? 128 + static_cast<mpfr_prec_t>(exponent) * 233 / 100 + 8 : fraction_bits;
    mpfr_set_prec(out, bits);
    mpfr_set_prec(tmp, bits);
    mpfr_set_uj(out, hi, MPFR_RNDN);
    mpfr_mul_2ui(out, out, 64, MPFR_RNDN);
    mpfr_set_uj(tmp, lo, MPFR_RNDN);
    mpfr_add(out, out, tmp, MPFR_RNDN);
    int ternary = 0;
    if (exponent > 0) {
        mpfr_ui_pow_ui(tmp, 5, static_cast<unsigned long>(exponent), MPFR_RNDN);
        mpfr_mul(out, out, tmp, MPFR_RNDN);
        mpfr_mul_2ui(out, out, static_cast<unsigned long>(exponent), MPFR_RNDN);
    } else if (exponent < 0) {
        mpfr_srcptr power;
        ternary |= ten_to(static_cast<unsigned long>(-exponent), tmp, &power);
        ternary |= mpfr_div(out, out, power, MPFR_RNDN);
    }
    if (negative) mpfr_neg(out, out, MPFR_RNDN);
    if (exact) *exact = ternary == 0;
    return true;
}

CalcReal nan_value() {
    BID_UINT128 zero = bid128_from_int32(0);
    BID_UINT128 n = bid128_div(zero, zero);
    CalcReal r;
    r.w[0] = n.w[0];
    r.w[1] = n.w[1];
    return r;
}

// v rounded to 34 digits.
CalcReal from_mpfr(mpfr_t v) {
    CalcReal r;
    BID_UINT128 b;
    if (mpfr_nan_p(v)) return nan_value();
    if (mpfr_inf_p(v)) {
        b = bid_from_text(mpfr_signbit(v) ? "-Inf" : "+Inf");
    } else if (mpfr_zero_p(v)) {
        b = bid128_from_int32(0);
        if (mpfr_signbit(v)) b.w[1] |= 0x8000000000000000ull;
    } else {
        char digits[40];
        mpfr_exp_t e;
        mpfr_get_str(digits, &e, 10, 34, v, MPFR_RNDN);
        // digits holds an optional '-' and 34 digits: 0.DIGITS x 10^e
        char text[64];
        const char *d = digits;
        bool negative = false;
        if (*d == '-') {
            negative = true;
            d++;
        }
        std::snprintf(text, sizeof text, "%s0.%sE%ld", negative ? "-" : "", d, static_cast<long>(e));
        b = bid_from_text(text);
    }
    r.w[0] = b.w[0];
    r.w[1] = b.w[1];
    return r;
}

}  // namespace

// ---- the rounding to 34 digits -------------------------------------------------------
namespace {

constexpr mpfr_prec_t ZIV_FIRST_BITS = 144;
// At this many bits a rounding still undecided is taken as an exact tie:
// only a power can land on one, and the hardest cases of the other
// functions are decided with a few hundred bits.
constexpr mpfr_prec_t ZIV_LAST_BITS = 2304;
constexpr int DEC_EXP_MIN = -6176;   // the exponent of the smallest subnormal
constexpr int DEC_EXP_MAX = 6111;    // the exponent of a 34-digit coefficient at the top

// Bits for an argument's fraction when the result is worked with p bits.
mpfr_prec_t argument_bits(mpfr_prec_t p) { return 2 * p + 112; }

// A 128-bit coefficient as two words.
struct Coefficient {
    uint64_t hi, lo;
    bool is_zero() const { return hi == 0 && lo == 0; }
    // divides by 10 and returns the remainder
    unsigned divide_by_ten() {
        uint64_t r = hi % 10;
        hi /= 10;
        uint64_t mid = (r << 32) | (lo >> 32);
        uint64_t q1 = mid / 10;
        r = mid % 10;
        uint64_t low = (r << 32) | (lo & 0xFFFFFFFFull);
        uint64_t q0 = low / 10;
        lo = (q1 << 32) | q0;
        return static_cast<unsigned>(low % 10);
    }
};

// An exact result takes its shortest coefficient, a rounded one all 34
// digits, as the library's results do.
CalcReal encode(bool negative, Coefficient c, int exponent, bool exact) {
    while (exact && !c.is_zero() && exponent < DEC_EXP_MAX) {
        Coefficient t = c;
        if (t.divide_by_ten() != 0) break;
        c = t;
        exponent++;
    }
    CalcReal r;
    r.w[0] = c.lo;
    r.w[1] = (negative ? 0x8000000000000000ull : 0) |
             (static_cast<uint64_t>(exponent - DEC_EXP_MIN) << 49) | c.hi;
    return r;
}

// v rounded to 34 digits when every value within err units of v's last
// place rounds alike (err 0: v is exact, and a tie goes to the even
// coefficient), or when force is set; false when undecided.
bool round_decided(mpfr_t v, int err, bool force, CalcReal *out) {
    if (!mpfr_number_p(v) || mpfr_zero_p(v)) {
        *out = from_mpfr(v);
        return true;
    }
    Work &w = work();
    const mpfr_rnd_t N = MPFR_RNDN;
    const bool negative = mpfr_signbit(v) != 0;
    const mpfr_prec_t p = mpfr_get_prec(v);
    for (mpfr_ptr t : {w.scaled, w.whole, w.rest, w.ten_power}) mpfr_set_prec(t, p + 16);
    long e2;
    const double m = mpfr_get_d_2exp(&e2, v, N);
    // the decimal exponent of the leading digit, perhaps one off
    long lead = static_cast<long>(std::floor(std::log10(std::fabs(m)) + static_cast<double>(e2) * 0.30102999566398120));
    if (lead > DEC_EXP_MAX + 34) {
        *out = real_from_string(negative ? "-Inf" : "+Inf");
        return true;
    }
    if (lead < DEC_EXP_MIN - 2) {
        // below half the smallest subnormal
        *out = encode(negative, Coefficient{0, 0}, 0, true);
        return true;
    }
    long exponent = lead - 33;
    bool exact = err == 0;
    for (int attempt = 0; attempt < 3; attempt++) {
        if (exponent < DEC_EXP_MIN) exponent = DEC_EXP_MIN;
        int ternary = 0;
        const unsigned long k = static_cast<unsigned long>(exponent < 0 ? -exponent : exponent);
        mpfr_srcptr power;
        ternary |= ten_to(k, w.ten_power, &power);
        if (exponent > 0) ternary |= mpfr_div(w.scaled, v, power, N);
        else ternary |= mpfr_mul(w.scaled, v, power, N);
        mpfr_abs(w.scaled, w.scaled, N);
        if (mpfr_cmp(w.scaled, w.ten34) >= 0) {
            exponent++;
            continue;
        }
        if (exponent > DEC_EXP_MIN && mpfr_cmp(w.scaled, w.ten33) < 0) {
            exponent--;
            continue;
        }
        exact = exact && ternary == 0;
        break;
    }
    // scaled = whole + rest, rest in [0, 1); the rounding goes up when
    // rest - 1/2 is positive
    mpfr_floor(w.whole, w.scaled);
    mpfr_sub(w.rest, w.scaled, w.whole, N);
    mpfr_sub_d(w.rest, w.rest, 0.5, N);
    // no rounding at all: scaled is a whole number
    const bool whole = exact && mpfr_cmp_si_2exp(w.rest, -1, -1) == 0;
    int up;
    if (exact && mpfr_zero_p(w.rest)) {
        up = -1;   // an exact tie
    } else if (exact) {
        up = mpfr_sgn(w.rest) > 0;
    } else {
        // err units of v plus the two roundings of the scaling, relative,
        // times the scaled value
        mpfr_set_ui(w.bound, static_cast<unsigned long>(err) + 1, MPFR_RNDU);
        mpfr_mul(w.bound, w.bound, w.scaled, MPFR_RNDU);
        mpfr_mul_2si(w.bound, w.bound, 1 - static_cast<long>(p), MPFR_RNDU);
        if (mpfr_cmpabs(w.rest, w.bound) > 0) up = mpfr_sgn(w.rest) > 0;
        else if (force) up = -1;
        else return false;
    }
    mpfr_set_prec(w.tmp, 128);   // holds the coefficient exactly
    if (up < 0) {
        mpfr_div_2ui(w.tmp, w.whole, 1, N);
        up = mpfr_integer_p(w.tmp) ? 0 : 1;
    }
    if (up) mpfr_add_ui(w.whole, w.whole, 1, N);
    if (mpfr_cmp(w.whole, w.ten34) == 0) {
        mpfr_div_ui(w.whole, w.whole, 10, N);
        exponent++;
    }
    if (exponent > DEC_EXP_MAX) {
        *out = real_from_string(negative ? "-Inf" : "+Inf");
        return true;
    }
    Coefficient c;
    mpfr_div_2ui(w.tmp, w.whole, 64, N);
    c.hi = mpfr_get_uj(w.tmp, MPFR_RNDZ);
    mpfr_set_uj(w.tmp, c.hi, N);
    mpfr_mul_2ui(w.tmp, w.tmp, 64, N);
    mpfr_sub(w.tmp, w.whole, w.tmp, N);
    c.lo = mpfr_get_uj(w.tmp, MPFR_RNDZ);
    *out = encode(negative, c, static_cast<int>(exponent), whole);
    return true;
}

// eval(r, p) works the function into r at r's precision p and returns the
// bound of mpfr_eval.h, or -1 when an argument is not a finite number.
// The precision doubles until the rounding is decided.
template <class Eval>
CalcReal correctly_rounded(Eval eval) {
    Work &w = work();
    for (mpfr_prec_t p = ZIV_FIRST_BITS;; p *= 2) {
        mpfr_set_prec(w.res, p);
        int err = eval(w.res, p);
        if (err < 0) return nan_value();
        CalcReal r;
        if (round_decided(w.res, err, p >= ZIV_LAST_BITS, &r)) return r;
    }
}

}  // namespace

CalcReal real_mpfr_unary(MpfrFunction f, const CalcReal &x) {
    Work &w = work();
    return correctly_rounded([&](mpfr_ptr r, mpfr_prec_t p) {
        bool exact;
        if (!to_mpfr(x, w.arg, w.tmp, argument_bits(p), &exact)) return -1;
        int err = mpfr_eval_unary(f, r, w.arg);
        return exact ? err : 1;
    });
}

CalcReal real_mpfr_angle(MpfrFunction f, const CalcReal &x, int half_turn) {
    Work &w = work();
    CalcReal a = x;
    if (f == MPFR_FN_TAN && real_gt(real_int_mul(4, x), real_from_int(half_turn))) {
        // past an eighth of a turn: the cotangent of the complement, which
        // is exact here and keeps its digits near the pole
        a = real_sub(real_from_int(half_turn / 2), x);
        f = MPFR_FN_COT;
    }
    return correctly_rounded([&](mpfr_ptr r, mpfr_prec_t p) {
        if (!to_mpfr(a, w.arg, w.tmp, argument_bits(p))) return -1;
        return mpfr_eval_angle(f, r, w.arg, half_turn);
    });
}

namespace {

// x into work().arg and y into work().arg2 for a result of p bits: -1 when
// either is not finite, else 0 when both are held exactly, or 1.
int two_arguments(const CalcReal &x, const CalcReal &y, mpfr_prec_t p) {
    Work &w = work();
    bool exact_x, exact_y;
    if (!to_mpfr(x, w.arg, w.tmp, argument_bits(p), &exact_x)) return -1;
    if (!to_mpfr(y, w.arg2, w.tmp, argument_bits(p), &exact_y)) return -1;
    return exact_x && exact_y ? 0 : 1;
}

}  // namespace

CalcReal real_mpfr_pow(const CalcReal &x, const CalcReal &y) {
    Work &w = work();
    return correctly_rounded([&](mpfr_ptr r, mpfr_prec_t p) {
        int in = two_arguments(x, y, p);
        if (in < 0) return -1;
        int t = mpfr_pow(r, w.arg, w.arg2, MPFR_RNDN);
        return t == 0 && in == 0 ? 0 : 1;
    });
}

CalcReal real_mpfr_count(const CalcReal &n, const CalcReal &k, bool comb) {
    Work &w = work();
    BID_UINT128 b;
    b.w[0] = k.w[0];
    b.w[1] = k.w[1];
    const unsigned long count = static_cast<unsigned long>(bid128_to_uint64_int(b));
    return correctly_rounded([&](mpfr_ptr r, mpfr_prec_t p) {
        // the product's factors are exact: n is whole
        if (!to_mpfr(n, w.arg, w.tmp, argument_bits(p))) return -1;
        // 256 bits hold every product below 10^34 times a factor below 10^34
        // exactly, so a result that fits comes out exact
        if (p < 256) mpfr_set_prec(r, 256);
        return mpfr_eval_count(r, w.arg, count, comb);
    });
}

CalcReal real_mpfr_percent_change(const CalcReal &y, const CalcReal &x) {
    Work &w = work();
    return correctly_rounded([&](mpfr_ptr r, mpfr_prec_t p) {
        int in = two_arguments(y, x, p);
        if (in < 0) return -1;
        int err = mpfr_eval_percent_change(r, w.arg, w.arg2);
        return in == 0 ? err : err + 1;
    });
}

bool real_to_mpfr(const CalcReal &x, mpfr_ptr out) { return to_mpfr(x, out, work().tmp); }

CalcReal real_from_mpfr(mpfr_srcptr v) { return from_mpfr(const_cast<mpfr_ptr>(v)); }
