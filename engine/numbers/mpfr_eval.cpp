// The MPFR evaluations of both builds.  Scratch variables are made once and
// reused; MPFR keeps their storage when a later precision is smaller.
#include "numbers/mpfr_eval.h"

namespace {

constexpr mpfr_prec_t GUARD_BITS = 32;
constexpr unsigned long FACTORIAL_PRODUCT_MAX = 500;

struct Scratch {
    mpfr_t a, b;
    mpfr_t ln10;   // kept: MPFR does not keep it as it keeps pi
    Scratch() {
        mpfr_init2(a, 64);
        mpfr_init2(b, 64);
        mpfr_init2(ln10, 64);
        mpfr_log_ui(ln10, 10, MPFR_RNDN);
    }
    ~Scratch() {
        mpfr_clear(a);
        mpfr_clear(b);
        mpfr_clear(ln10);
    }
};

Scratch &scratch() {
    static Scratch s;
    return s;
}

int inexact(int ternary) { return ternary != 0 ? 1 : 0; }

// ln 10 with at least bits bits.
mpfr_srcptr ln10(mpfr_prec_t bits) {
    Scratch &s = scratch();
    if (mpfr_get_prec(s.ln10) < bits) {
        mpfr_set_prec(s.ln10, bits);
        mpfr_log_ui(s.ln10, 10, MPFR_RNDN);
    }
    return s.ln10;
}

}  // namespace

int mpfr_eval_unary(MpfrFunction f, mpfr_ptr r, mpfr_srcptr x) {
    const mpfr_rnd_t N = MPFR_RNDN;
    switch (f) {
    case MPFR_FN_SIN: return inexact(mpfr_sin(r, x, N));
    case MPFR_FN_COS: return inexact(mpfr_cos(r, x, N));
    case MPFR_FN_TAN: return inexact(mpfr_tan(r, x, N));
    case MPFR_FN_COT: return inexact(mpfr_cot(r, x, N));
    case MPFR_FN_EXP: return inexact(mpfr_exp(r, x, N));
    case MPFR_FN_EXPM1: return inexact(mpfr_expm1(r, x, N));
    case MPFR_FN_LN: return inexact(mpfr_log(r, x, N));
    case MPFR_FN_LN1P: return inexact(mpfr_log1p(r, x, N));
    case MPFR_FN_LOG10: {
        // ln x / ln 10 with guard bits: MPFR's own works ln 10 again at each call
        if (mpfr_cmp_ui(x, 1) == 0) return inexact(mpfr_set_ui(r, 0, N));
        Scratch &s = scratch();
        const mpfr_prec_t bits = mpfr_get_prec(r) + GUARD_BITS;
        mpfr_set_prec(s.a, bits);
        mpfr_log(s.a, x, N);
        mpfr_div(r, s.a, ln10(bits), N);
        return 1;
    }
    case MPFR_FN_EXP10: {
        // e^(x ln 10): x ln 10 is below 2^14 wherever the result is finite,
        // so 48 guard bits leave its rounding far below the result's unit
        Scratch &s = scratch();
        const mpfr_prec_t bits = mpfr_get_prec(r) + 48;
        mpfr_set_prec(s.a, bits);
        mpfr_mul(s.a, x, ln10(bits), N);
        mpfr_exp(r, s.a, N);
        return 1;
    }
    case MPFR_FN_GAMMA: return inexact(mpfr_gamma(r, x, N));
    case MPFR_FN_ASIN: return inexact(mpfr_asin(r, x, N));
    case MPFR_FN_ACOS: return inexact(mpfr_acos(r, x, N));
    case MPFR_FN_ATAN: return inexact(mpfr_atan(r, x, N));
    case MPFR_FN_SINH: return inexact(mpfr_sinh(r, x, N));
    case MPFR_FN_COSH: return inexact(mpfr_cosh(r, x, N));
    case MPFR_FN_TANH: return inexact(mpfr_tanh(r, x, N));
    case MPFR_FN_ASINH: return inexact(mpfr_asinh(r, x, N));
    case MPFR_FN_ACOSH: return inexact(mpfr_acosh(r, x, N));
    case MPFR_FN_ATANH: return inexact(mpfr_atanh(r, x, N));
    case MPFR_FN_FACTORIAL: {
        const unsigned long n = mpfr_get_ui(x, MPFR_RNDN);
        // MPFR's own redoes its work at some precisions; the plain product
        // with guard bits is cheaper while the factors are few
        if (n > FACTORIAL_PRODUCT_MAX) return inexact(mpfr_fac_ui(r, n, N));
        Scratch &s = scratch();
        mpfr_set_prec(s.a, mpfr_get_prec(r) + GUARD_BITS);
        int ternary = mpfr_set_ui(s.a, 1, N);
        for (unsigned long i = 2; i <= n; i++) ternary |= mpfr_mul_ui(s.a, s.a, i, N);
        ternary |= mpfr_set(r, s.a, N);
        if (ternary == 0) return 0;
        // n roundings of 2^-GUARD_BITS of r's unit each, and the last one
        return 1 + static_cast<int>(n >> GUARD_BITS) + 1;
    }
    case MPFR_FN_RADIANS:
    case MPFR_FN_UNITS: return inexact(mpfr_set(r, x, N));
    }
    mpfr_set_nan(r);
    return 0;
}

int mpfr_eval_angle(MpfrFunction f, mpfr_ptr r, mpfr_srcptr x, int half_turn) {
    const mpfr_rnd_t N = MPFR_RNDN;
    Scratch &s = scratch();
    const mpfr_prec_t bits = mpfr_get_prec(r) + GUARD_BITS;
    mpfr_set_prec(s.a, bits);
    mpfr_set_prec(s.b, bits);
    mpfr_const_pi(s.b, N);
    if (f == MPFR_FN_ASIN || f == MPFR_FN_ACOS || f == MPFR_FN_ATAN || f == MPFR_FN_UNITS) {
        // g(x) half_turn / pi: three roundings with guard bits, then one
        mpfr_eval_unary(f, s.a, x);
        mpfr_mul_ui(s.a, s.a, static_cast<unsigned long>(half_turn), N);
        mpfr_div(r, s.a, s.b, N);
        return 1;
    }
    // The argument x pi / half_turn with guard bits; the folded angles keep
    // the function's condition number near 1, so the guard bits cover it.
    mpfr_mul(s.b, s.b, x, N);
    mpfr_div_ui(s.b, s.b, static_cast<unsigned long>(half_turn), N);
    mpfr_eval_unary(f, r, s.b);
    return 1;
}

int mpfr_eval_count(mpfr_ptr r, mpfr_srcptr n, unsigned long k, bool comb) {
    const mpfr_rnd_t N = MPFR_RNDN;
    Scratch &s = scratch();
    mpfr_set_prec(s.a, mpfr_get_prec(r) + GUARD_BITS);
    mpfr_set_prec(s.b, mpfr_get_prec(r) + GUARD_BITS);
    mpfr_set_ui(s.a, 1, N);
    int ternary = 0;
    for (unsigned long i = 0; i < k; i++) {
        ternary |= mpfr_sub_ui(s.b, n, i, N);
        ternary |= mpfr_mul(s.a, s.a, s.b, N);
        // C(n, i + 1) = C(n, i) (n - i) / (i + 1), a whole number at each step
        if (comb) ternary |= mpfr_div_ui(s.a, s.a, i + 1, N);
    }
    ternary |= mpfr_set(r, s.a, N);
    if (ternary == 0) return 0;
    // 3k roundings of 2^-GUARD_BITS of r's unit each, and the last one
    return 1 + static_cast<int>((3 * k) >> GUARD_BITS) + 1;
}

int mpfr_eval_percent_change(mpfr_ptr r, mpfr_srcptr y, mpfr_srcptr x) {
    const mpfr_rnd_t N = MPFR_RNDN;
    Scratch &s = scratch();
    mpfr_set_prec(s.a, mpfr_get_prec(r) + GUARD_BITS);
    int ternary = mpfr_sub(s.a, x, y, N);
    ternary |= mpfr_mul_ui(s.a, s.a, 100, N);
    ternary |= mpfr_div(r, s.a, y, N);
    return ternary == 0 ? 0 : 1;
}
