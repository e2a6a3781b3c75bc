// The MPFR kernels of the decimal build.
//
// Working variables are made once and kept: a function call allocates
// nothing of its own beyond what MPFR itself takes for its temporaries.
#include "numbers/real_mpfr.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "numbers/bid_api.h"

#include <mpfr.h>

namespace {

constexpr mpfr_prec_t WORK_BITS = 200;
// 10^6144 * 10^34 held exactly: 2.33 bits per decimal digit of 5^e, plus
// the coefficient's 113.
constexpr mpfr_prec_t EXACT_BITS_MAX = 14600;

struct Work {
    mpfr_t arg, arg2, res, tmp;
    Work() {
        mpfr_init2(arg, EXACT_BITS_MAX);
        mpfr_init2(arg2, EXACT_BITS_MAX);
        mpfr_init2(res, WORK_BITS);
        mpfr_init2(tmp, EXACT_BITS_MAX);
    }
    ~Work() {
        mpfr_clear(arg);
        mpfr_clear(arg2);
        mpfr_clear(res);
        mpfr_clear(tmp);
        mpfr_free_cache();
    }
};

Work &work() {
    static Work w;
    return w;
}

// x into out, exactly when x is an integer times a non-negative power of
// ten, else with 400 bits (the value is then below 10^34 and a relative
// error of 2^-400 is far below what 34 digits show).  false for NaN and
// infinities.  tmp is used as scratch.
bool to_mpfr(const CalcReal &x, mpfr_t out, mpfr_t tmp) {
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
    mpfr_set_prec(out, exponent >= 0 ? 128 + static_cast<mpfr_prec_t>(exponent) * 233 / 100 + 8 : 400);
    mpfr_set_prec(tmp, exponent >= 0 ? 128 + static_cast<mpfr_prec_t>(exponent) * 233 / 100 + 8 : 400);
    mpfr_set_uj(out, hi, MPFR_RNDN);
    mpfr_mul_2ui(out, out, 64, MPFR_RNDN);
    mpfr_set_uj(tmp, lo, MPFR_RNDN);
    mpfr_add(out, out, tmp, MPFR_RNDN);
    if (exponent > 0) {
        mpfr_ui_pow_ui(tmp, 5, static_cast<unsigned long>(exponent), MPFR_RNDN);
        mpfr_mul(out, out, tmp, MPFR_RNDN);
        mpfr_mul_2ui(out, out, static_cast<unsigned long>(exponent), MPFR_RNDN);
    } else if (exponent < 0) {
        mpfr_ui_pow_ui(tmp, 10, static_cast<unsigned long>(-exponent), MPFR_RNDN);
        mpfr_div(out, out, tmp, MPFR_RNDN);
    }
    if (negative) mpfr_neg(out, out, MPFR_RNDN);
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

CalcReal real_mpfr_unary(MpfrFunction f, const CalcReal &x) {
    Work &w = work();
    if (!to_mpfr(x, w.arg, w.tmp)) return nan_value();
    switch (f) {
    case MPFR_FN_SIN: mpfr_sin(w.res, w.arg, MPFR_RNDN); break;
    case MPFR_FN_COS: mpfr_cos(w.res, w.arg, MPFR_RNDN); break;
    case MPFR_FN_TAN: mpfr_tan(w.res, w.arg, MPFR_RNDN); break;
    case MPFR_FN_EXP: mpfr_exp(w.res, w.arg, MPFR_RNDN); break;
    case MPFR_FN_GAMMA: mpfr_gamma(w.res, w.arg, MPFR_RNDN); break;
    case MPFR_FN_ASIN: mpfr_asin(w.res, w.arg, MPFR_RNDN); break;
    case MPFR_FN_ACOS: mpfr_acos(w.res, w.arg, MPFR_RNDN); break;
    case MPFR_FN_ATAN: mpfr_atan(w.res, w.arg, MPFR_RNDN); break;
    }
    return from_mpfr(w.res);
}

CalcReal real_mpfr_angle(MpfrFunction f, const CalcReal &x, int half_turn) {
    Work &w = work();
    if (!to_mpfr(x, w.arg, w.tmp)) return nan_value();
    mpfr_set_prec(w.arg2, WORK_BITS + 64);
    mpfr_const_pi(w.arg2, MPFR_RNDN);
    switch (f) {
    case MPFR_FN_SIN:
    case MPFR_FN_COS:
    case MPFR_FN_TAN:
        // the callers pass angles already folded into a turn
        mpfr_mul(w.arg2, w.arg2, w.arg, MPFR_RNDN);
        mpfr_div_ui(w.arg2, w.arg2, static_cast<unsigned long>(half_turn), MPFR_RNDN);
        if (f == MPFR_FN_SIN) mpfr_sin(w.res, w.arg2, MPFR_RNDN);
        else if (f == MPFR_FN_COS) mpfr_cos(w.res, w.arg2, MPFR_RNDN);
        else mpfr_tan(w.res, w.arg2, MPFR_RNDN);
        break;
    default: {
        mpfr_set_prec(w.tmp, WORK_BITS + 64);
        if (f == MPFR_FN_ASIN) mpfr_asin(w.tmp, w.arg, MPFR_RNDN);
        else if (f == MPFR_FN_ACOS) mpfr_acos(w.tmp, w.arg, MPFR_RNDN);
        else mpfr_atan(w.tmp, w.arg, MPFR_RNDN);
        mpfr_mul_ui(w.tmp, w.tmp, static_cast<unsigned long>(half_turn), MPFR_RNDN);
        mpfr_div(w.res, w.tmp, w.arg2, MPFR_RNDN);
        break;
    }
    }
    return from_mpfr(w.res);
}

CalcReal real_mpfr_pow(const CalcReal &x, const CalcReal &y) {
    Work &w = work();
    if (!to_mpfr(x, w.arg, w.tmp)) return nan_value();
    if (!to_mpfr(y, w.arg2, w.tmp)) return nan_value();
    mpfr_pow(w.res, w.arg, w.arg2, MPFR_RNDN);
    return from_mpfr(w.res);
}

CalcReal real_mpfr_count(const CalcReal &n, const CalcReal &k, bool comb) {
    Work &w = work();
    if (!to_mpfr(n, w.arg, w.tmp)) return nan_value();
    uint64_t count = bid128_to_uint64_int(bid128_from_int32(0));
    {
        BID_UINT128 b;
        b.w[0] = k.w[0];
        b.w[1] = k.w[1];
        count = bid128_to_uint64_int(b);
    }
    mpfr_set_prec(w.res, 256);
    mpfr_set_prec(w.tmp, 256);
    mpfr_set_ui(w.res, 1, MPFR_RNDN);
    for (uint64_t i = 0; i < count; i++) {
        mpfr_sub_ui(w.tmp, w.arg, static_cast<unsigned long>(i), MPFR_RNDN);
        mpfr_mul(w.res, w.res, w.tmp, MPFR_RNDN);
        if (comb) mpfr_div_ui(w.res, w.res, static_cast<unsigned long>(i + 1), MPFR_RNDN);
    }
    CalcReal r = from_mpfr(w.res);
    mpfr_set_prec(w.res, WORK_BITS);
    return r;
}

bool real_to_mpfr(const CalcReal &x, mpfr_ptr out) { return to_mpfr(x, out, work().tmp); }

CalcReal real_from_mpfr(mpfr_srcptr v) { return from_mpfr(const_cast<mpfr_ptr>(v)); }
