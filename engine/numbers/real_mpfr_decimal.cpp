// The MPFR kernels of the decimal build.
//
// Working variables are made once and kept: a function call allocates
// nothing of its own beyond what MPFR itself takes for its temporaries.
#include "numbers/real_mpfr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "numbers/bid_api.h"
#include "numbers/mpfr_eval.h"

#include <gmp.h>
#include <mpfr.h>

static_assert(GMP_NUMB_BITS == 64, "a coefficient is read as two limbs");

namespace {

constexpr mpfr_prec_t WORK_BITS = 200;
// 10^6144 * 10^34 held exactly: 2.33 bits per decimal digit of 5^e, plus
// the coefficient's 113.
constexpr mpfr_prec_t EXACT_BITS_MAX = 14600;

struct Work {
    mpfr_t arg, arg2, res, tmp;
    // the one Newton step from the library's own result
    mpfr_t guess, na, nb, nc;
    // the rounding to 34 digits: the scaled value, its whole part, the rest,
    // a power of ten and the error bound
    mpfr_t scaled, whole, rest, ten_power, bound, ten33, ten34;
    mpfr_t ln10;   // rounded, at the precision last asked for
    mpz_t coefficient;
    mpfr_t pi;
    // 10^0 to 10^TEN_POWERS_EXACT, exactly (5^64 takes 149 bits)
    static constexpr int TEN_POWERS_EXACT = 64;
    mpfr_t ten[TEN_POWERS_EXACT + 1];
    Work() {
        mpfr_init2(arg, EXACT_BITS_MAX);
        mpfr_init2(arg2, EXACT_BITS_MAX);
        mpfr_init2(res, WORK_BITS);
        mpfr_init2(tmp, EXACT_BITS_MAX);
        for (mpfr_ptr v : {guess, na, nb, nc}) mpfr_init2(v, 64);
        mpfr_init2(ln10, 64);
        mpz_init2(coefficient, 256);
        mpfr_init2(pi, 64);
        mpfr_log_ui(ln10, 10, MPFR_RNDN);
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
        for (mpfr_ptr v : {guess, na, nb, nc, ln10}) mpfr_clear(v);
        mpz_clear(coefficient);
        mpfr_clear(pi);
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

// Two limbs: 15 bits beyond the 113 of a 34-digit coefficient leave about
// one rounding in 2^13 undecided.
constexpr mpfr_prec_t ZIV_FIRST_BITS = 128;
// At this many bits a rounding still undecided is taken as an exact tie:
// only a power can land on one, and the hardest cases of the other
// functions are decided with a few hundred bits.
constexpr mpfr_prec_t ZIV_LAST_BITS = 2048;
constexpr int DEC_EXP_MIN = -6176;   // the exponent of the smallest subnormal
constexpr int DEC_EXP_MAX = 6111;    // the exponent of a 34-digit coefficient at the top

// Bits for an argument's fraction when the result is worked with p bits.
// Never below 400: an argument of 34 digits with a fraction can sit so close
// to a zero of the function that its condition number nears 2^250.
mpfr_prec_t argument_bits(mpfr_prec_t p) { return 2 * std::max<mpfr_prec_t>(p, 144) + 112; }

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
    // scaled = whole + f, f in [0, 1); the rounding goes up when rest,
    // 2 f - 1 (exact), is positive
    mpfr_floor(w.whole, w.scaled);
    mpfr_sub(w.rest, w.scaled, w.whole, N);
    mpfr_mul_2ui(w.rest, w.rest, 1, N);
    mpfr_sub_ui(w.rest, w.rest, 1, N);
    // no rounding at all: scaled is a whole number
    const bool whole = exact && mpfr_cmp_si(w.rest, -1) == 0;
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
        mpfr_mul_2si(w.bound, w.bound, 2 - static_cast<long>(p), MPFR_RNDU);   // twice, as rest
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
    // whole = significand 2^e, and whole is below 2^113
    const mpfr_exp_t e = mpfr_get_z_2exp(w.coefficient, w.whole);
    if (e < 0) mpz_fdiv_q_2exp(w.coefficient, w.coefficient, static_cast<mp_bitcnt_t>(-e));
    else mpz_mul_2exp(w.coefficient, w.coefficient, static_cast<mp_bitcnt_t>(e));
    Coefficient c;
    c.lo = mpz_getlimbn(w.coefficient, 0);
    c.hi = mpz_getlimbn(w.coefficient, 1);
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

// ---- one Newton step from the library's own result ------------------------------------
//
// The library's LN, LOG and ATAN come within a few units of the 34th digit.
// One correction of that guess, worked with guard bits, costs an exponential
// or a sine and cosine, about half of MPFR's own log or atan.  Each step
// bounds its error from the size of its correction; a guess too far off, or
// a bound too loose for the first round, leaves the call to the full MPFR
// evaluation.

constexpr mpfr_prec_t GUARD_BITS = 32;
constexpr mpfr_prec_t NEWTON_GUARD_BITS = GUARD_BITS;
// The largest correction taken: the terms dropped are its cube.
constexpr double NEWTON_MAX_STEP = 0x1p-60;

// |v| rounded up, as a double.
double magnitude(mpfr_srcptr v) { return std::fabs(mpfr_get_d(v, MPFR_RNDA)); }

// The absolute error bound e of r (p bits) in the units of mpfr_eval.h,
// or -1 when the bound is too loose to be worth the rounding test.
int newton_units(double e, mpfr_srcptr r, mpfr_prec_t p) {
    if (mpfr_zero_p(r)) return -1;
    // 2^(exp - p) is at most 2^(1 - p) |r|, the unit round_decided takes
    const double units = std::ldexp(e, static_cast<int>(p - mpfr_get_exp(r)));
    if (!(units <= 16)) return -1;
    return static_cast<int>(std::ceil(units)) + 1;
}

// The library's result for x through its function, into guess (q bits or
// exact); false when it is not a nonzero finite number.
template <class Library>
bool library_guess(const CalcReal &x, Library library, mpfr_prec_t q) {
    Work &w = work();
    BID_UINT128 b;
    b.w[0] = x.w[0];
    b.w[1] = x.w[1];
    const BID_UINT128 g = library(b);
    CalcReal y0;
    y0.w[0] = g.w[0];
    y0.w[1] = g.w[1];
    return to_mpfr(y0, w.guess, w.tmp, q) && !mpfr_zero_p(w.guess);
}

// ln x (or log x when ten is set) for x > 0 in X: with u = x e^-y0 - 1,
// ln x = y0 + log1p u = y0 + u - u^2/2 + O(u^3).
int newton_ln(const CalcReal &x, mpfr_ptr r, mpfr_srcptr X, mpfr_prec_t p, bool ten) {
    Work &w = work();
    const mpfr_rnd_t N = MPFR_RNDN;
    const mpfr_prec_t q = p + NEWTON_GUARD_BITS;
    const bool guessed = ten ? library_guess(x, [](BID_UINT128 v) { return bid128_log10(v); }, q)
                             : library_guess(x, [](BID_UINT128 v) { return bid128_log(v); }, q);
    if (!guessed) return -1;
    for (mpfr_ptr v : {w.na, w.nb, w.nc}) mpfr_set_prec(v, q);
    const double eps = std::ldexp(1.0, -static_cast<int>(q));
    if (ten) {
        if (mpfr_get_prec(w.ln10) < q) {
            mpfr_set_prec(w.ln10, q);
            mpfr_log_ui(w.ln10, 10, N);
        }
        mpfr_mul(w.na, w.guess, w.ln10, N);   // within 2 eps: ln 10's rounding and this one
    } else {
        mpfr_set(w.na, w.guess, N);
    }
    // the error of e^-y0's argument, absolute
    const double arg_err = (ten ? 2.01 : 1.01) * eps * magnitude(w.na);
    mpfr_neg(w.na, w.na, N);
    mpfr_exp(w.nb, w.na, N);
    mpfr_mul(w.nb, w.nb, X, N);
    mpfr_sub_ui(w.nb, w.nb, 1, N);   // u, exact: x e^-y0 is near 1
    const double u = magnitude(w.nb);
    if (!(u <= NEWTON_MAX_STEP)) return -1;
    mpfr_sqr(w.nc, w.nb, N);
    mpfr_div_2ui(w.nc, w.nc, 1, N);
    mpfr_sub(w.nb, w.nb, w.nc, N);
    // u is off by the roundings of X, of e^-y0 and of the product (an eps
    // each) and by its argument's error; then the two roundings of
    // u - u^2/2 and the dropped u^3/3
    double e = (1 + 3 * u) * (3.01 * eps + 1.01 * arg_err) + 2 * eps * u + u * u * u;
    if (ten) {
        mpfr_div(w.nb, w.nb, w.ln10, N);
        e = e / 2.3025 + 2.01 * eps * u;
    }
    mpfr_add(r, w.guess, w.nb, N);
    return newton_units(e, r, p);
}

// The sine and cosine of guess into na and nb, or the hyperbolic ones.
void guess_sin_cos(bool hyperbolic) {
    Work &w = work();
    if (hyperbolic) mpfr_sinh_cosh(w.na, w.nb, w.guess, MPFR_RNDN);
    else mpfr_sin_cos(w.na, w.nb, w.guess, MPFR_RNDN);
}

// The library's ASIN, ACOS, ATAN or their hyperbolic kin into guess, or false.
bool inverse_guess(MpfrFunction f, const CalcReal &x, mpfr_prec_t q) {
    switch (f) {
    case MPFR_FN_ASIN: return library_guess(x, [](BID_UINT128 v) { return bid128_asin(v); }, q);
    case MPFR_FN_ACOS: return library_guess(x, [](BID_UINT128 v) { return bid128_acos(v); }, q);
    case MPFR_FN_ATAN: return library_guess(x, [](BID_UINT128 v) { return bid128_atan(v); }, q);
    case MPFR_FN_ASINH: return library_guess(x, [](BID_UINT128 v) { return bid128_asinh(v); }, q);
    case MPFR_FN_ACOSH: return library_guess(x, [](BID_UINT128 v) { return bid128_acosh(v); }, q);
    case MPFR_FN_ATANH: return library_guess(x, [](BID_UINT128 v) { return bid128_atanh(v); }, q);
    default: return false;
    }
}

// atan x (atanh x when hyperbolic) for x in X: with s and c the sine and
// cosine of y0, atan x = y0 + atan t, t = (x c - s) / (c + x s), and
// atan t = t + O(t^3); atanh alike with c - x s and atanh t, and with
// s = e^2y0 - 1 and c = e^2y0 + 1, 2 e^y0 times the hyperbolic sine and
// cosine: MPFR's sinh_cosh of a full-length argument costs three times its
// expm1.
int newton_atan(MpfrFunction f, const CalcReal &x, mpfr_ptr r, mpfr_srcptr X, mpfr_prec_t p) {
    Work &w = work();
    const mpfr_rnd_t N = MPFR_RNDN;
    const mpfr_prec_t q = p + NEWTON_GUARD_BITS;
    const bool hyperbolic = f == MPFR_FN_ATANH;
    if (!inverse_guess(f, x, q)) return -1;
    for (mpfr_ptr v : {w.na, w.nb, w.nc}) mpfr_set_prec(v, q);
    const double eps = std::ldexp(1.0, -static_cast<int>(q));
    if (hyperbolic) {
        mpfr_mul_2ui(w.nc, w.guess, 1, N);
        mpfr_expm1(w.na, w.nc, N);
        mpfr_add_ui(w.nb, w.na, 2, N);   // within 2 eps
    } else {
        guess_sin_cos(false);   // s, c
    }
    const double s = magnitude(w.na), c = magnitude(w.nb);
    mpfr_mul(w.nc, X, w.nb, N);
    const double xc = magnitude(w.nc);
    mpfr_sub(w.nc, w.nc, w.na, N);   // x c - s
    const double num = magnitude(w.nc);
    mpfr_mul(w.na, X, w.na, N);
    const double xs = magnitude(w.na);
    if (hyperbolic) mpfr_sub(w.nb, w.nb, w.na, N);   // c - x s
    else mpfr_add(w.nb, w.nb, w.na, N);              // c + x s
    const double den = magnitude(w.nb);
    mpfr_div(w.nc, w.nc, w.nb, N);
    const double t = magnitude(w.nc);
    if (!(t <= NEWTON_MAX_STEP) || !(den > 0)) return -1;
    // x c is off by four eps (X, c's two, the product), s by one, the
    // difference by one; c +- x s by two eps of c and three of x s, and the
    // quotient by one
    const double num_err = eps * (4.01 * xc + 1.01 * s + 1.01 * num);
    const double den_err = eps * (2.01 * c + 3.01 * xs + 1.01 * den);
    const double e = num_err / den + 1.01 * t * den_err / den + eps * t + t * t * t;
    mpfr_add(r, w.guess, w.nc, N);
    return newton_units(e, r, p);
}

// asin, acos, asinh or acosh of x in X: y0 + d with d = (x - s) / c for
// asin and asinh, (c - x) / s for acos, (x - c) / s for acosh, where s and c
// are the sine and cosine of y0 (or the hyperbolic ones).  With F the one
// of s, c that the function inverts and G the other, the step is off from
// the true correction by at most |F / G| d^2 / 2 + |d|^3 / 6.
int newton_asin(MpfrFunction f, const CalcReal &x, mpfr_ptr r, mpfr_srcptr X, mpfr_prec_t p) {
    Work &w = work();
    const mpfr_rnd_t N = MPFR_RNDN;
    const mpfr_prec_t q = p + NEWTON_GUARD_BITS;
    const bool hyperbolic = f == MPFR_FN_ASINH || f == MPFR_FN_ACOSH;
    const bool cosine = f == MPFR_FN_ACOS || f == MPFR_FN_ACOSH;
    if (!inverse_guess(f, x, q)) return -1;
    for (mpfr_ptr v : {w.na, w.nb, w.nc}) mpfr_set_prec(v, q);
    const double eps = std::ldexp(1.0, -static_cast<int>(q));
    guess_sin_cos(hyperbolic);
    mpfr_ptr F = cosine ? w.nb : w.na, G = cosine ? w.na : w.nb;
    const double fm = magnitude(F), gm = magnitude(G);
    mpfr_sub(w.nc, X, F, N);   // x - F
    if (f == MPFR_FN_ACOS) mpfr_neg(w.nc, w.nc, N);
    const double num = magnitude(w.nc);
    mpfr_div(w.nc, w.nc, G, N);
    const double d = magnitude(w.nc);
    if (!(d <= NEWTON_MAX_STEP) || !(gm > 0)) return -1;
    // F is off by one eps, X by far less, the difference by one; G and the
    // quotient by one each
    const double num_err = eps * (1.01 * fm + 1.01 * num + 0.01 * magnitude(X));
    const double e = num_err / gm + 2.01 * eps * d + 0.51 * (fm / gm) * d * d + d * d * d;
    mpfr_add(r, w.guess, w.nc, N);
    return newton_units(e, r, p);
}

// The Newton step for f where there is one, or -1.
int newton_step(MpfrFunction f, const CalcReal &x, mpfr_ptr r, mpfr_srcptr X, mpfr_prec_t p) {
    switch (f) {
    case MPFR_FN_LN:
    case MPFR_FN_LOG10:
        if (mpfr_sgn(X) <= 0 || mpfr_cmp_ui(X, 1) == 0) return -1;
        return newton_ln(x, r, X, p, f == MPFR_FN_LOG10);
    case MPFR_FN_ATAN:
    case MPFR_FN_ATANH:
    case MPFR_FN_ASIN:
    case MPFR_FN_ACOS:
    case MPFR_FN_ASINH:
    case MPFR_FN_ACOSH:
        // magnitudes the doubles of the bounds hold with room
        if (mpfr_zero_p(X) || mpfr_get_exp(X) < -200 || mpfr_get_exp(X) > 200) return -1;
        if (f == MPFR_FN_ATAN || f == MPFR_FN_ATANH) return newton_atan(f, x, r, X, p);
        return newton_asin(f, x, r, X, p);
    default: return -1;
    }
}

// A bound on f's condition number |x f'(x) / f(x)| at x, or 0 when there is
// none worth having.  MPFR's exponentials work in time that grows with the
// argument's precision, and a 34-digit argument with a fraction comes in
// with 400 bits and more; where the condition number is bounded the
// argument is rounded to the working bits first.
double condition_bound(MpfrFunction f, mpfr_srcptr X) {
    const double x = mpfr_get_d(X, MPFR_RNDA);
    switch (f) {
    case MPFR_FN_EXP: return std::fabs(x);         // x
    case MPFR_FN_EXPM1:                            // x e^x / (e^x - 1)
    case MPFR_FN_SINH:                             // x coth x
    case MPFR_FN_COSH: return std::fabs(x) + 1;    // x tanh x
    case MPFR_FN_TANH: return 1;                   // 2x / sinh 2x
    case MPFR_FN_LN1P: return x >= -0.5 ? 2 : 0;   // x / ((1 + x) log1p x)
    case MPFR_FN_GAMMA:
        // x psi(x): below 1.6 in size for x in (0, 2), below x ln x above
        return x > 0 && x <= 1e5 ? 2 + x * std::log1p(x) : 0;
    default: return 0;
    }
}

constexpr double CONDITION_MAX = 0x1p24;

}  // namespace

CalcReal real_mpfr_unary(MpfrFunction f, const CalcReal &x) {
    Work &w = work();
    return correctly_rounded([&](mpfr_ptr r, mpfr_prec_t p) {
        bool exact;
        if (!to_mpfr(x, w.arg, w.tmp, argument_bits(p), &exact)) return -1;
        if (p == ZIV_FIRST_BITS) {
            const int err = newton_step(f, x, r, w.arg, p);
            if (err >= 0) return err;
        }
        const double cond = condition_bound(f, w.arg);
        if (cond > 0 && cond <= CONDITION_MAX && mpfr_get_prec(w.arg) > p + GUARD_BITS) {
            // off by 2^-(p + GUARD_BITS) relatively, cond times that in the
            // result: under 2^-(GUARD_BITS - 25) of its unit
            const bool rounded = mpfr_prec_round(w.arg, p + GUARD_BITS, MPFR_RNDN) != 0;
            const int err = mpfr_eval_unary(f, r, w.arg);
            if (exact && !rounded) return err;
            return std::max(err, 1) + 1;
        }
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
    const bool inverse = f == MPFR_FN_ASIN || f == MPFR_FN_ACOS || f == MPFR_FN_ATAN;
    return correctly_rounded([&](mpfr_ptr r, mpfr_prec_t p) {
        if (!to_mpfr(a, w.arg, w.tmp, argument_bits(p))) return -1;
        if (inverse && p == ZIV_FIRST_BITS) {
            // the radians from the Newton step with guard bits, then
            // times half_turn / pi: within (2 err + 4) 2^-(p + GUARD_BITS)
            // relatively before the last rounding, under one unit of r
            const mpfr_prec_t q = p + GUARD_BITS;
            mpfr_set_prec(w.arg2, q);
            const int err = newton_step(f, a, w.arg2, w.arg, q);
            if (err >= 0) {
                mpfr_set_prec(w.pi, q);
                mpfr_const_pi(w.pi, MPFR_RNDN);
                mpfr_mul_ui(w.arg2, w.arg2, static_cast<unsigned long>(half_turn), MPFR_RNDN);
                mpfr_div(r, w.arg2, w.pi, MPFR_RNDN);
                return 2;
            }
        }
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
