// Time value of money and the compound-interest factors.
//
// Map of this file:
//   the answer check and the input check
//   the five solvers (the rate by Newton's method)
//   the stack forms $N .. $FV
//   the interest factors
#include "commands/finance.h"
#include "core/command_handlers.h"

#include "commands/num_map.h"
#include "core/command_numbers.h"
#include "memory/stack.h"
#include "numbers/value.h"

namespace {

CalcReal zero() { return real_from_int(0); }
CalcReal one() { return real_from_int(1); }

// Every answer ends here.  A NaN (no real answer, or a rate of -100 % per
// period or below) is refused instead of being stored as a number, and an
// infinity follows the overflow rule, whatever the rate.
ErrorCode fin_answer(CalcReal r, CalcReal *out) {
    if (real_isnan(r)) return E_INVALID_DATA;
    if (ErrorCode e = num_range(&r)) return e;
    *out = r;
    return E_NONE;
}

}  // namespace

// ---- the input check ------------------------------------------------------------------------
ErrorCode fin_tvm_validate(const CalcReal &p_yr, const CalcReal &begin, CalcReal *rate,
                           CalcReal *payment) {
    if (real_iszero(p_yr)) return E_INVALID_DATA;
    if (!real_iszero(begin) && !real_int_eq(1, begin)) return E_INVALID_DATA;
    if (rate) *rate = *rate / (p_yr * real_from_int(100));
    if (payment && real_int_eq(1, begin)) *payment = *payment * (one() + *rate);
    return E_NONE;
}

// ---- the solvers ----------------------------------------------------------------------------
ErrorCode fin_solve_n(CalcReal &i_yr, CalcReal &pv, CalcReal &pmt, CalcReal &fv, CalcReal &p_yr,
                      CalcReal &begin, CalcReal *n) {
    if (ErrorCode e = fin_tvm_validate(p_yr, begin, &i_yr, &pmt)) return e;
    const CalcReal &i = i_yr;
    if (real_iszero(i)) {
        if (real_iszero(pmt)) return E_INVALID_DATA;
        return fin_answer(-(fv + pv) / pmt, n);
    }
    // (1 + i)^-N = 1 + f; both logarithms as ln(1 + x) of the small part.
    CalcReal f = -(pv + fv) / (fv - pmt / i);
    return fin_answer(-real_log1p(f) / real_log1p(i), n);
}

ErrorCode fin_solve_pv(CalcReal &n, CalcReal &i_yr, CalcReal &pmt, CalcReal &fv, CalcReal &p_yr,
                       CalcReal &begin, CalcReal *pv) {
    if (ErrorCode e = fin_tvm_validate(p_yr, begin, &i_yr, &pmt)) return e;
    const CalcReal &i = i_yr;
    if (real_iszero(i)) return fin_answer(-(pmt * n + fv), pv);
    CalcReal l = -n * real_log1p(i);
    return fin_answer(-(pmt * -real_expm1(l) / i + fv * real_exp(l)), pv);
}

ErrorCode fin_solve_pmt(CalcReal &n, CalcReal &i_yr, CalcReal &pv, CalcReal &fv, CalcReal &p_yr,
                        CalcReal &begin, CalcReal *pmt) {
    if (ErrorCode e = fin_tvm_validate(p_yr, begin, &i_yr, nullptr)) return e;
    if (real_iszero(n)) return E_INVALID_DATA;
    const CalcReal &i = i_yr;
    if (real_iszero(i)) return fin_answer(-(pv + fv) / n, pmt);
    CalcReal p = -((pv + fv) / real_expm1(n * real_log1p(i)) + pv) * i;
    if (ErrorCode e = fin_answer(p, &p)) return e;
    if (real_int_eq(1, begin)) p = p / (one() + i);
    return fin_answer(p, pmt);
}

ErrorCode fin_solve_fv(CalcReal &n, CalcReal &i_yr, CalcReal &pv, CalcReal &pmt, CalcReal &p_yr,
                       CalcReal &begin, CalcReal *fv) {
    if (ErrorCode e = fin_tvm_validate(p_yr, begin, &i_yr, &pmt)) return e;
    const CalcReal &i = i_yr;
    if (real_iszero(i)) return fin_answer(-pv - pmt * n, fv);
    CalcReal l = -n * real_log1p(i);
    return fin_answer(-(pv + pmt * -real_expm1(l) / i) / real_exp(l), fv);
}

// Newton's method on f(i) = PV i + PMT + (PV + FV) i / ((1 + i)^N - 1), an
// end-mode problem with PMT != 0.  The first two steps are not judged; then
// a sign change of the residual ends the search, and a residual that does
// not shrink ends it only when the step no longer moves i.
ErrorCode fin_rate_newton(const CalcReal &n, const CalcReal &pv, const CalcReal &pmt,
                          const CalcReal &fv, CalcReal *rate, int max_steps) {
    CalcReal i = *rate;
    CalcReal f = zero();
    int unjudged = 2;
    const CalcReal two = real_from_int(2), six = real_from_int(6);
    const CalcReal tiny = real_from_string("1E-6");
    for (int step = 0;; step++) {
        // No normal problem comes near this; a pathological one must not
        // keep the calculator busy for ever.
        if (step >= max_steps) return E_NO_SOLUTION_FOUND;
        CalcReal fprev = f;
        CalcReal di;
        if (real_eq(one() + n * i * i, one())) {
            // i so small that the second-order term vanishes: the series.
            CalcReal f0 = (pv + fv + n * pmt) / n;
            CalcReal t = f0 - pmt;
            CalcReal s = (n * n - one()) * t / six * i;
            CalcReal d = (pv - fv + t) / two + s;
            f = f0 + (d - s / two) * i;
            di = -f / d;
        } else {
            CalcReal g = i / real_expm1(n * real_log1p(i));
            CalcReal a = (pv + fv) * g;
            f = a + pv * i + pmt;
            CalcReal c = (n * g - one()) + (n - one()) * i;
            CalcReal d = i + i * i;
            di = f * d / (a * c - pv * d);
        }
        i = i + di;
        if (unjudged > 0) {
            unjudged--;
            continue;
        }
        if (real_isnan(f)) return E_NO_SOLUTION_FOUND;
        if (real_iszero(f) || real_gt(f, zero()) != real_gt(fprev, zero())) break;
        if (real_ge(real_abs(f), real_abs(fprev))) {
            if (real_eq(i + di * tiny, i)) {
                i = i - di / two;
                break;
            }
            return E_NO_SOLUTION_FOUND;
        }
    }
    *rate = i;
    return E_NONE;
}

ErrorCode fin_solve_i(CalcReal &n, CalcReal &pv, CalcReal &pmt, CalcReal &fv, CalcReal &p_yr,
                      CalcReal &begin, CalcReal *i_yr) {
    if (ErrorCode e = fin_tvm_validate(p_yr, begin, nullptr, nullptr)) return e;
    if (real_iszero(n)) return E_INVALID_DATA;
    CalcReal i;
    if (real_iszero(pmt)) {
        if (real_iszero(pv) || real_iszero(fv) || real_signbit(pv) == real_signbit(fv))
            return E_INVALID_DATA;
        i = real_expm1(real_ln(-fv / pv) / n);
    } else {
        if (real_int_eq(1, begin)) {
            // A beginning-mode problem is the end-mode one shifted by a payment.
            pv = pv + pmt;
            fv = fv - pmt;
        }
        if (real_iszero(pv)) {
            if (real_iszero(fv)) return E_INVALID_DATA;
            i = pmt / fv;
        } else if (real_iszero(fv)) {
            i = -pmt / pv;
        } else {
            CalcReal a = pmt / fv, b = -pmt / pv;
            i = (real_gt(real_abs(b), real_abs(a)) && real_gt(a, -one())) ? a : b;
        }
        if (real_isinf(i) || real_isnan(i) || real_le(i, -one())) i = zero();
        if (ErrorCode e = fin_rate_newton(n, pv, pmt, fv, &i, FIN_RATE_MAX_STEPS)) return e;
    }
    return fin_answer(i * (p_yr * real_from_int(100)), i_yr);
}

// ---- the stack forms -------------------------------------------------------------------------
ErrorCode fin_stack_result(const CalcReal &answer) {
    Value *v = val_new_real(answer);
    if (!v) return E_INSUFFICIENT_MEMORY;
    stack_set_lastx(stack_x());   // the six levels go: X to LASTx, v in its place
    stack_put_x(v);
    stack_drop_under_x(5, nullptr);
    return E_NONE;
}

namespace {

// The dispatcher has checked six real levels on the dynamic stack.
ErrorCode fin_stack_solve(FinSolver solve) {
    CalcReal in[6];
    for (int k = 0; k < 6; k++) in[k] = val_as_real(stack_item(stack_top_index() - 5 + k))->x;
    CalcReal answer;
    if (ErrorCode e = solve(in[0], in[1], in[2], in[3], in[4], in[5], &answer)) return e;
    return fin_stack_result(answer);
}

}  // namespace

ErrorCode cmd_dollar_n(CommandArg *) { return fin_stack_solve(fin_solve_n); }
ErrorCode cmd_dollar_i_pct_yr(CommandArg *) { return fin_stack_solve(fin_solve_i); }
ErrorCode cmd_dollar_pv(CommandArg *) { return fin_stack_solve(fin_solve_pv); }
ErrorCode cmd_dollar_pmt(CommandArg *) { return fin_stack_solve(fin_solve_pmt); }
ErrorCode cmd_dollar_fv(CommandArg *) { return fin_stack_solve(fin_solve_fv); }

// ---- the interest factors --------------------------------------------------------------------
namespace {

// Y the rate per period in percent, X the number of periods.
ErrorCode fin_factor_inputs(CalcReal *r, CalcReal *n) {
    *n = val_as_real(stack_x())->x;
    *r = val_as_real(stack_y())->x / real_from_int(100);
    if (real_le(*r, -one())) return E_INVALID_DATA;
    return E_NONE;
}

ErrorCode fin_factor_result(CalcReal factor) {
    if (ErrorCode e = num_range(&factor)) return e;
    Value *v = val_new_real(factor);
    if (!v) return E_INSUFFICIENT_MEMORY;
    return stack_binary_result(v);
}

}  // namespace

ErrorCode fin_single_payment_factor(bool present) {
    CalcReal r, n;
    if (ErrorCode e = fin_factor_inputs(&r, &n)) return e;
    CalcReal e = present ? -n : n;
    return fin_factor_result(real_exp(e * real_log1p(r)));
}

ErrorCode fin_uniform_series_factor(bool present) {
    CalcReal r, n;
    if (ErrorCode e = fin_factor_inputs(&r, &n)) return e;
    if (real_iszero(r)) return fin_factor_result(n);
    CalcReal e = present ? -n : n;
    CalcReal factor = real_expm1(e * real_log1p(r)) / r;
    return fin_factor_result(present ? -factor : factor);
}

ErrorCode cmd_sppv(CommandArg *) { return fin_single_payment_factor(true); }
ErrorCode cmd_spfv(CommandArg *) { return fin_single_payment_factor(false); }
ErrorCode cmd_uspv(CommandArg *) { return fin_uniform_series_factor(true); }
ErrorCode cmd_usfv(CommandArg *) { return fin_uniform_series_factor(false); }
