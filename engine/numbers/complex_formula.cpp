// The complex formulas in MPFR, for both builds.
//
// Map: the build's numbers to and from MPFR and the working variables; the
// complex square root and logarithm shared by several formulas; the formulas;
// the powers.
//
// Every argument is taken exactly (the binary build's doubles are, the
// decimal build's numbers are exact or held to 400 bits), each step is
// rounded to WORK_BITS, and only the final parts are rounded to the build.
// Where a step's rounding would be scaled up by a large argument (the angle
// t = b ln 10, the angle and the logarithm of a power), that step is worked
// with as many more bits as the argument has above the point.
#include "numbers/complex_formula.h"

#include <mpfr.h>

#include <initializer_list>

#if !VORNAK_BINARY
#include "numbers/real_mpfr.h"
#endif

namespace {

#if VORNAK_BINARY
// three times a double's 53 bits
constexpr mpfr_prec_t WORK_BITS = 160;

bool to_mp(const CalcReal &x, mpfr_ptr out) {
    if (!real_isfinite(x)) return false;
    mpfr_set_prec(out, 53);
    mpfr_set_d(out, x.v, MPFR_RNDN);
    return true;
}

CalcReal from_mp(mpfr_srcptr v) {
    CalcReal r;
    r.v = mpfr_get_d(v, MPFR_RNDN);
    return r;
}
#else
// almost three times the 113 bits of a 34-digit coefficient
constexpr mpfr_prec_t WORK_BITS = 320;

bool to_mp(const CalcReal &x, mpfr_ptr out) { return real_to_mpfr(x, out); }
CalcReal from_mp(mpfr_srcptr v) { return real_from_mpfr(v); }
#endif

constexpr mpfr_rnd_t N = MPFR_RNDN;
constexpr int VARS = 12;

struct Work {
    mpfr_t a, b, c, d;  // the arguments, exactly
    mpfr_t v[VARS];     // WORK_BITS unless a step asks for more
    mpfr_t ln10;        // ln 10 to WORK_BITS, kept: MPFR works it out afresh each time
    Work() {
        for (mpfr_ptr x : {a, b, c, d}) mpfr_init2(x, 53);
        for (mpfr_t &x : v) mpfr_init2(x, WORK_BITS);
        mpfr_init2(ln10, WORK_BITS);
        mpfr_log_ui(ln10, 10, MPFR_RNDN);
    }
    ~Work() {
        for (mpfr_ptr x : {a, b, c, d, ln10}) mpfr_clear(x);
        for (mpfr_t &x : v) mpfr_clear(x);
    }
};

Work &work() {
    static Work w;
    return w;
}

// Sets the precision of a variable about to be written (its value is lost).
void bits(mpfr_ptr x, mpfr_prec_t p) {
    if (mpfr_get_prec(x) != p) mpfr_set_prec(x, p);
}

// Bits above the point of x (0 for |x| < 1), for the steps that a large x
// scales.
mpfr_prec_t above_point(mpfr_srcptr x) {
    if (!mpfr_number_p(x) || mpfr_zero_p(x) || mpfr_get_exp(x) <= 0) return 0;
    return static_cast<mpfr_prec_t>(mpfr_get_exp(x));
}

void put(mpfr_srcptr x, mpfr_srcptr y, CalcReal *re, CalcReal *im) {
    *re = from_mp(x);
    *im = from_mp(y);
}

// ---- square root and logarithm ---------------------------------------------------
// The principal root of a + ib into (re, im); h is scratch.  d = sqrt((|z| +
// |a|) / 2) and e = b / 2d; (d, e) for a >= 0, else (|e|, d with b's sign).
void csqrt(mpfr_ptr re, mpfr_ptr im, mpfr_srcptr a, mpfr_srcptr b, mpfr_ptr h) {
    if (mpfr_zero_p(a) && mpfr_zero_p(b)) {
        mpfr_set_zero(re, 1);
        mpfr_set_zero(im, 1);
        return;
    }
    mpfr_hypot(h, a, b, N);
    if (mpfr_sgn(a) >= 0) mpfr_add(h, h, a, N);
    else mpfr_sub(h, h, a, N);
    mpfr_div_2ui(h, h, 1, N);
    mpfr_sqrt(h, h, N);
    mpfr_div(im, b, h, N);
    mpfr_div_2ui(im, im, 1, N);
    if (mpfr_sgn(a) >= 0) {
        mpfr_set(re, h, N);
    } else {
        mpfr_abs(re, im, N);
        mpfr_copysign(im, h, b, N);
    }
}

#if VORNAK_BINARY
// A double is exact in MPFR: the forms below are exact up to their one rounding.
bool exact_m1(const CalcReal &, const CalcReal &, unsigned, mpfr_ptr, Work &) { return false; }
#else
// |w|^2 - 1 for w = (a + shift) + ib rounded once into m1 (WORK_BITS), with
// the parts taken exactly as integers over one power of ten: 400-bit
// approximations of them could leave a remainder where the exact value is 0,
// as for 0.6 + 0.8i.  false when the integers would pass 2000 bits; one part
// is then too small for its square to cancel the rest.  Uses w.c, w.d and
// v[8..11].
bool exact_m1(const CalcReal &a, const CalcReal &b, unsigned shift, mpfr_ptr m1, Work &w) {
    int k = 0;
    for (const CalcReal *x : {&a, &b})
        if (!real_iszero(*x) && 33 - real_ilogb(*x) > k) k = 33 - real_ilogb(*x);
    if (k > 300) return false;
    mpfr_ptr s = w.v[8], x = w.v[9], t = w.v[10], u = w.v[11];
    if (!to_mp(real_scalbn(a, k), w.c) || !to_mp(real_scalbn(b, k), w.d) ||
        !to_mp(real_scalbn(real_from_int(1), k), s))
        return false;
    mpfr_exp_t top = mpfr_get_exp(s) + 1;
    for (mpfr_srcptr v : {w.c, w.d})
        if (!mpfr_zero_p(v) && mpfr_get_exp(v) + 1 > top) top = mpfr_get_exp(v) + 1;
    if (top > 1000) return false;
    const mpfr_prec_t p = 2 * static_cast<mpfr_prec_t>(top) + 8;
    for (mpfr_ptr v : {x, t, u}) bits(v, p);
    mpfr_set(x, w.c, N);
    if (shift) mpfr_add(x, x, s, N);
    mpfr_fmma(t, x, x, w.d, w.d, N);
    mpfr_sqr(u, s, N);
    mpfr_sub(t, t, u, N);
    mpfr_div(m1, t, u, N);
    for (mpfr_ptr v : {s, x, t, u}) bits(v, WORK_BITS);
    return true;
}
#endif

// ln(a + ib) into v[0] and v[1] (ca and cb as the build holds a and b),
// using v[2..4] and what exact_m1 uses.  Near the unit circle ln |z| is log1p(m - 1) / 2, with
// m - 1 from exact_m1, or else (M - 1)(M + 1) + n^2 with M - 1 and M + 1
// exact and the sum of products rounded once.
void cln(Work &w, const CalcReal &ca, const CalcReal &cb) {
    mpfr_ptr re = w.v[0], im = w.v[1], m = w.v[2], lo = w.v[3], hi = w.v[4];
    mpfr_srcptr a = w.a, b = w.b;
    mpfr_atan2(im, b, a, N);
    mpfr_fmma(m, a, a, b, b, N);
    const bool near_circle = mpfr_cmp_d(m, 0.5) > 0 && mpfr_cmp_ui(m, 3) < 0;
    if (near_circle && exact_m1(ca, cb, 0, m, w)) {
        mpfr_log1p(re, m, N);
    } else if (near_circle) {
        const bool a_larger = mpfr_cmpabs(a, b) >= 0;
        mpfr_srcptr big = a_larger ? a : b, small = a_larger ? b : a;
        const mpfr_prec_t p = mpfr_get_prec(big) + 2;
        bits(lo, p);
        bits(hi, p);
        mpfr_abs(lo, big, N);
        mpfr_add_ui(hi, lo, 1, N);
        mpfr_sub_ui(lo, lo, 1, N);
        mpfr_fmma(m, lo, hi, small, small, N);
        mpfr_log1p(re, m, N);
        bits(lo, WORK_BITS);
        bits(hi, WORK_BITS);
    } else {
        mpfr_log(re, m, N);
    }
    mpfr_div_2ui(re, re, 1, N);
}

// ---- the formulas -------------------------------------------------------------------
void circular_hyperbolic(ComplexFormula f, Work &w) {
    mpfr_t *v = w.v;
    mpfr_ptr x = v[0], y = v[1], p = v[2], q = v[3], r = v[4], s = v[5], d = v[6], t = v[7];
    const bool trig = f == CF_SIN || f == CF_COS || f == CF_TAN;
    // sin, cos of the circular argument; sinh, cosh of the hyperbolic one
    mpfr_sin_cos(p, q, trig ? w.a : w.b, N);
    mpfr_sinh_cosh(r, s, trig ? w.b : w.a, N);
    switch (f) {
    case CF_SIN:
        mpfr_mul(x, p, s, N);
        mpfr_mul(y, q, r, N);
        break;
    case CF_COS:
        mpfr_mul(x, q, s, N);
        mpfr_mul(y, p, r, N);
        mpfr_neg(y, y, N);
        break;
    case CF_SINH:
        mpfr_mul(x, r, q, N);
        mpfr_mul(y, s, p, N);
        break;
    case CF_COSH:
        mpfr_mul(x, s, q, N);
        mpfr_mul(y, r, p, N);
        break;
    default: {
        // tan and tanh: circular part over d, hyperbolic part over d
        mpfr_fmma(d, q, q, r, r, N);
        mpfr_ptr circ = f == CF_TAN ? x : y, hyp = f == CF_TAN ? y : x;
        mpfr_mul(t, p, q, N);
        mpfr_div(circ, t, d, N);
        mpfr_mul(t, r, s, N);
        mpfr_div(hyp, t, d, N);
        break;
    }
    }
}

void exponential(ComplexFormula f, Work &w) {
    mpfr_t *v = w.v;
    mpfr_ptr x = v[0], y = v[1], m = v[2], s = v[3], c = v[4], t = v[5];
    if (f == CF_EXP) {
        mpfr_exp(m, w.a, N);
        mpfr_sin_cos(s, c, w.b, N);
    } else {
        // t = b ln 10 to WORK_BITS below the point
        mpfr_exp10(m, w.a, N);
        const mpfr_prec_t above = above_point(w.b);
        if (above == 0) {
            mpfr_mul(t, w.ln10, w.b, N);
        } else {
            bits(t, WORK_BITS + above + 8);
            mpfr_log_ui(t, 10, N);
            mpfr_mul(t, t, w.b, N);
        }
        mpfr_sin_cos(s, c, t, N);
        bits(t, WORK_BITS);
    }
    mpfr_mul(x, m, c, N);
    mpfr_mul(y, m, s, N);
}

// The inverse functions and the rest, on w.a and w.b (ca and cb as the
// build holds them), into v[0] and v[1].
void algebraic(ComplexFormula f, Work &w, const CalcReal &ca, const CalcReal &cb) {
    mpfr_t *v = w.v;
    mpfr_ptr x = v[0], y = v[1];
    mpfr_srcptr a = w.a, b = w.b;
    switch (f) {
    case CF_SQRT: csqrt(x, y, a, b, v[2]); break;
    case CF_INVERSE:
        mpfr_fmma(v[2], a, a, b, b, N);
        mpfr_div(x, a, v[2], N);
        mpfr_div(y, b, v[2], N);
        mpfr_neg(y, y, N);
        break;
    case CF_SQUARE:
        mpfr_fmms(x, a, a, b, b, N);
        mpfr_mul(y, a, b, N);
        mpfr_mul_2ui(y, y, 1, N);
        break;
    case CF_LN: cln(w, ca, cb); break;
    case CF_LOG10:
        cln(w, ca, cb);
        mpfr_div(x, x, w.ln10, N);
        mpfr_div(y, y, w.ln10, N);
        break;
    case CF_ASINH: {
        // asinh z = i asin(-iz); asin(r + is) through sqrt(1 + w) = c + id and
        // sqrt(1 - w) = g + ih, w = r + is, r = b, s = -a
        mpfr_ptr c = v[2], d = v[3], g = v[4], h = v[5], t = v[6];
        mpfr_add_ui(t, b, 1, N);
        mpfr_neg(v[7], a, N);
        csqrt(c, d, t, v[7], v[8]);
        mpfr_ui_sub(t, 1, b, N);
        csqrt(g, h, t, a, v[8]);
        mpfr_fmms(t, c, g, d, h, N);
        mpfr_div(t, b, t, N);
        mpfr_atan(y, t, N);
        mpfr_fmms(t, c, h, d, g, N);
        mpfr_asinh(x, t, N);
        // (-copysign(asinh, s), copysign(atan, r))
        mpfr_copysign(x, x, a, N);
        mpfr_copysign(y, y, b, N);
        break;
    }
    case CF_ACOSH: {
        mpfr_ptr c = v[2], d = v[3], g = v[4], h = v[5], t = v[6];
        mpfr_sub_ui(t, a, 1, N);
        csqrt(c, d, t, b, v[8]);
        mpfr_add_ui(t, a, 1, N);
        csqrt(g, h, t, b, v[8]);
        mpfr_fmma(t, c, g, d, h, N);
        mpfr_asinh(x, t, N);
        mpfr_div(t, d, g, N);
        mpfr_atan(y, t, N);
        mpfr_mul_2ui(y, y, 1, N);
        break;
    }
    case CF_ATANH: {
        mpfr_ptr p = v[2], q = v[3], one_p = v[4], one_m = v[5], t = v[6];
        mpfr_abs(p, a, N);
        mpfr_abs(q, b, N);
        mpfr_add_ui(one_p, p, 1, N);
        mpfr_ui_sub(one_m, 1, p, N);
        mpfr_fmms(t, one_p, one_m, q, q, N);
        mpfr_mul_2ui(q, q, 1, N);
        mpfr_atan2(y, q, t, N);
        mpfr_div_2ui(y, y, 1, N);
        mpfr_div_2ui(q, q, 1, N);
        mpfr_fmma(t, one_m, one_m, q, q, N);
        mpfr_mul_2ui(p, p, 2, N);
        mpfr_div(t, p, t, N);
        mpfr_log1p(x, t, N);
        mpfr_div_2ui(x, x, 2, N);
        mpfr_copysign(x, x, a, N);
        mpfr_copysign(y, y, b, N);
        break;
    }
    case CF_LN1P: {
        // 1 + a and 2 + a with the extra bits; |1 + z|^2 - 1 = a(2 + a) + b^2
        mpfr_ptr one_a = v[2], two_a = v[3], m1 = v[4];
        bits(one_a, 2 * WORK_BITS);
        bits(two_a, 2 * WORK_BITS);
        mpfr_add_ui(one_a, a, 1, N);
        mpfr_add_ui(two_a, a, 2, N);
        mpfr_atan2(y, b, one_a, N);
        if (!exact_m1(ca, cb, 1, m1, w)) mpfr_fmma(m1, a, two_a, b, b, N);
        if (mpfr_cmp_d(m1, -0.5) > 0) {
            mpfr_log1p(x, m1, N);
            mpfr_div_2ui(x, x, 1, N);
        } else {
            mpfr_hypot(m1, one_a, b, N);
            mpfr_log(x, m1, N);
        }
        bits(one_a, WORK_BITS);
        bits(two_a, WORK_BITS);
        break;
    }
    case CF_EXPM1: {
        // the real part as expm1(a) cos b + (cos b - 1), cos b - 1 = -2 sin^2(b/2)
        mpfr_ptr em1 = v[2], s = v[3], c = v[4], half = v[5], t = v[6];
        mpfr_expm1(em1, a, N);
        mpfr_sin_cos(s, c, b, N);
        bits(half, mpfr_get_prec(b));
        mpfr_div_2ui(half, b, 1, N);
        mpfr_sin(t, half, N);
        bits(half, WORK_BITS);
        mpfr_sqr(t, t, N);
        mpfr_mul_2ui(t, t, 1, N);
        mpfr_neg(t, t, N);
        mpfr_fma(x, em1, c, t, N);
        mpfr_exp(t, a, N);
        mpfr_mul(y, t, s, N);
        break;
    }
    default: mpfr_set_nan(x); mpfr_set_nan(y); break;
    }
}

bool finite_parts(const CalcReal &x, const CalcReal &y) { return real_isfinite(x) && real_isfinite(y); }

}  // namespace

void real_complex_formula(ComplexFormula f, const CalcReal &a, const CalcReal &b, CalcReal *re,
                          CalcReal *im) {
    Work &w = work();
    if (!to_mp(a, w.a) || !to_mp(b, w.b)) {
        *re = *im = REAL_NAN;
        return;
    }
    switch (f) {
    case CF_SIN:
    case CF_COS:
    case CF_TAN:
    case CF_SINH:
    case CF_COSH:
    case CF_TANH: circular_hyperbolic(f, w); break;
    case CF_EXP:
    case CF_EXP10: exponential(f, w); break;
    default: algebraic(f, w, a, b); break;
    }
    put(w.v[0], w.v[1], re, im);
}

// ---- powers --------------------------------------------------------------------------
void real_complex_power(const CalcReal &yr, const CalcReal &yi, const CalcReal &x, CalcReal *re,
                        CalcReal *im) {
    Work &w = work();
    if (!to_mp(yr, w.a) || !to_mp(yi, w.b) || !to_mp(x, w.c)) {
        *re = *im = REAL_NAN;
        return;
    }
    if (mpfr_zero_p(w.b)) mpfr_set_zero(w.b, 1);  // a negative real: pi, not -pi
    mpfr_ptr h = w.v[2], t = w.v[3], m = w.v[4], s = w.v[5], c = w.v[6];
    const bool on_axis = mpfr_zero_p(w.a) || (mpfr_zero_p(w.b) && mpfr_sgn(w.a) < 0);
    if (on_axis) {
        // arg y is a half or a quarter turn: the angle in turns of pi is x or
        // +-x/2, exactly, and the sine and cosine of pi times it are exact at
        // the whole and half numbers
        mpfr_srcptr part = mpfr_zero_p(w.a) ? w.b : w.a;
        bits(h, mpfr_get_prec(part));
        bits(t, mpfr_get_prec(w.c));
        mpfr_abs(h, part, N);
        mpfr_set(t, w.c, N);
        if (mpfr_zero_p(w.a)) {
            mpfr_div_2ui(t, t, 1, N);
            if (mpfr_sgn(w.b) < 0) mpfr_neg(t, t, N);
        }
        mpfr_pow(m, h, w.c, N);
        mpfr_sinpi(s, t, N);
        mpfr_cospi(c, t, N);
    } else {
        // |y| and arg y to WORK_BITS below the point of their products with x
        const mpfr_prec_t p = WORK_BITS + above_point(w.c) + 8;
        bits(h, p);
        bits(t, p);
        mpfr_hypot(h, w.a, w.b, N);
        mpfr_atan2(t, w.b, w.a, N);
        mpfr_pow(m, h, w.c, N);
        mpfr_mul(t, t, w.c, N);
        mpfr_sin_cos(s, c, t, N);
    }
    mpfr_mul(w.v[0], m, c, N);
    mpfr_mul(w.v[1], m, s, N);
    bits(h, WORK_BITS);
    bits(t, WORK_BITS);
    put(w.v[0], w.v[1], re, im);
}

bool real_complex_power_int(const CalcReal &yr, const CalcReal &yi, int n, CalcReal *re, CalcReal *im) {
    Work &w = work();
    if (!to_mp(yr, w.a) || !to_mp(yi, w.b)) return false;
    mpfr_t *v = w.v;
    mpfr_ptr ar = v[0], ai = v[1], br = v[2], bi = v[3], tr = v[4], ti = v[5];
    mpfr_set_ui(ar, 1, N);
    mpfr_set_ui(ai, 0, N);
    mpfr_set(br, w.a, N);
    mpfr_set(bi, w.b, N);
    for (unsigned k = static_cast<unsigned>(n < 0 ? -n : n); k != 0;) {
        if (k & 1) {
            mpfr_fmms(tr, ar, br, ai, bi, N);
            mpfr_fmma(ti, ar, bi, ai, br, N);
            mpfr_swap(ar, tr);
            mpfr_swap(ai, ti);
        }
        k >>= 1;
        if (k == 0) break;
        mpfr_fmms(tr, br, br, bi, bi, N);
        mpfr_mul(ti, br, bi, N);
        mpfr_mul_2ui(bi, ti, 1, N);
        mpfr_swap(br, tr);
    }
    if (n < 0) {
        if (mpfr_zero_p(ar) && mpfr_zero_p(ai)) return false;
        mpfr_fmma(tr, ar, ar, ai, ai, N);
        mpfr_div(ar, ar, tr, N);
        mpfr_div(ai, ai, tr, N);
        mpfr_neg(ai, ai, N);
    }
    CalcReal x = from_mp(ar), y = from_mp(ai);
    if (!finite_parts(x, y)) return false;
    *re = x;
    *im = y;
    return true;
}

bool real_complex_power_complex(const CalcReal &yr, const CalcReal &yi, const CalcReal &c,
                                const CalcReal &d, CalcReal *re, CalcReal *im) {
    Work &w = work();
    if (!to_mp(yr, w.a) || !to_mp(yi, w.b) || !to_mp(c, w.c) || !to_mp(d, w.d)) return false;
    if (mpfr_zero_p(w.b)) mpfr_set_zero(w.b, 1);  // a negative real: pi, not -pi
    mpfr_t *v = w.v;
    mpfr_ptr lr = v[2], li = v[3], wr = v[4], wi = v[5], m = v[6], s = v[7], co = v[8];
    // w = x ln y to WORK_BITS below the point; |ln y| is below 2^16
    mpfr_prec_t above = above_point(w.c) > above_point(w.d) ? above_point(w.c) : above_point(w.d);
    const mpfr_prec_t p = WORK_BITS + above + 24;
    for (mpfr_ptr t : {lr, li, wr, wi}) bits(t, p);
    mpfr_hypot(lr, w.a, w.b, N);
    mpfr_log(lr, lr, N);
    mpfr_atan2(li, w.b, w.a, N);
    mpfr_fmms(wr, w.c, lr, w.d, li, N);
    mpfr_fmma(wi, w.c, li, w.d, lr, N);
    mpfr_exp(m, wr, N);
    mpfr_sin_cos(s, co, wi, N);
    mpfr_mul(v[0], m, co, N);
    mpfr_mul(v[1], m, s, N);
    for (mpfr_ptr t : {lr, li, wr, wi}) bits(t, WORK_BITS);
    CalcReal x = from_mp(v[0]), y = from_mp(v[1]);
    if (!finite_parts(x, y)) return false;
    *re = x;
    *im = y;
    return true;
}
