// The probability commands.
//
// Map of this file:
//   argument checks, COMB and PERM
//   N! and GAMMA
//   RAN and SEED
#include "commands/probability.h"
#include "core/command_handlers.h"

#include "commands/num_map.h"
#include "core/command_numbers.h"
#include "numbers/random_hms.h"
#include "numbers/real_mpfr.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "vornak_engine.h"

namespace {

CalcReal zero() { return real_from_int(0); }
CalcReal one() { return real_from_int(1); }

bool is_whole(const CalcReal &x) { return real_eq(real_floor(x), x); }

// n = Y things taken k = X at a time.
ErrorCode count_args(CalcReal *n, CalcReal *k) {
    *k = val_real(stack_x())->x;
    *n = val_real(stack_y())->x;
    if (real_lt(*k, zero()) || !is_whole(*k) || real_eq(*k - one(), *k)) return E_INVALID_DATA;
    if (real_lt(*n, zero()) || !is_whole(*n) || real_lt(*n, *k)) return E_INVALID_DATA;
    return E_NONE;
}

// The running product decides only overflow: once it passes the
// number's digits it is rounded at every factor, and a quotient of COMB
// can be rounded even where the result fits.  The result is worked again
// with more bits, exact while it fits and else rounded once.
CalcReal count_rounded_once(const CalcReal &p, const CalcReal &n, const CalcReal &k, bool comb) {
    if (real_isinf(p) || real_same_bits(p, REAL_POS_HUGE)) return p;
    return real_mpfr_count(n, k, comb);
}

ErrorCode count_result(const CalcReal &p) {
    Value *v = val_new_real(p);
    if (!v) return E_INSUFFICIENT_MEMORY;
    return stack_binary_result(v);
}

// The power of the number's radix just above k, which keeps the running
// product of COMB from overflowing before the quotient does.
CalcReal comb_prescale(const CalcReal &k) {
    if (real_iszero(k)) return one();
#if VORNAK_BINARY
    return real_scalbn(one(), 1 + real_to_int(real_floor(real_from_double(__builtin_log2(real_to_double(k))))));
#else
    return real_pow(real_from_int(10), real_floor(real_log10(k)) + one());
#endif
}

}  // namespace

ErrorCode cmd_comb(CommandArg *) {
    CalcReal n, k;
    if (ErrorCode e = count_args(&n, &k)) return e;
    if (real_gt(k, n / real_from_int(2))) k = n - k;
    const CalcReal n0 = n, k0 = k;
    CalcReal c = comb_prescale(k);
    CalcReal p = one() / c;
    bool clamped = false;
    for (CalcReal i = one(); real_le(i, k); i = i + one()) {
        p = p * n;
        n = n - one();
        if (real_isinf(p)) {
            if (ErrorCode e = num_range(&p)) return e;
            clamped = true;
            break;
        }
        p = p / i;
    }
    if (!clamped) {
        p = count_rounded_once(p * c, n0, k0, true);
        if (ErrorCode e = num_range(&p)) return e;
    }
    return count_result(p);
}

ErrorCode cmd_perm(CommandArg *) {
    CalcReal n, k;
    if (ErrorCode e = count_args(&n, &k)) return e;
    const CalcReal n0 = n, k0 = k;
    CalcReal p = one();
    bool clamped = false;
    while (real_gt(k, zero())) {
        p = p * n;
        n = n - one();
        if (real_isinf(p)) {
            if (ErrorCode e = num_range(&p)) return e;
            clamped = true;
            break;
        }
        k = k - one();
    }
    if (!clamped) {
        p = count_rounded_once(p, n0, k0, false);
        if (ErrorCode e = num_range(&p)) return e;
    }
    return count_result(p);
}

// ---- N! and GAMMA -------------------------------------------------------------------
ErrorCode num_factorial_real(const CalcReal &x, CalcReal *out) {
    if (real_lt(x, zero()) || !is_whole(x)) return E_INVALID_DATA;
    // Beyond 30! (18! in the binary build) the product no longer fits in
    // the number's digits and every further factor would round again; the
    // accurate kernel gives the digits a product of exact integers would.
#if VORNAK_BINARY
    const int exact_product_last = 18;
#else
    const int exact_product_last = 30;
#endif
    if (real_gt(x, real_from_int(exact_product_last))) {
        // the factorial's own product where it is short, gamma beyond (an
        // overflow in both builds)
        CalcReal g = real_le(x, real_from_int(3000)) ? real_mpfr_unary(MPFR_FN_FACTORIAL, x)
                                                     : real_gamma(x + one());
        if (ErrorCode e = num_range(&g)) return e;
        *out = g;
        return E_NONE;
    }
    CalcReal p = one(), n = x;
    while (real_gt(n, one())) {
        p = p * n;
        n = n - one();
        if (real_isinf(p)) {
            if (ErrorCode e = num_range(&p)) return e;
            break;
        }
    }
    *out = p;
    return E_NONE;
}

ErrorCode num_gamma_real(const CalcReal &x, CalcReal *out) {
    if (real_iszero(x) || (real_lt(x, zero()) && is_whole(x))) return E_INVALID_DATA;
    CalcReal g = real_gamma(x);
    if (ErrorCode e = num_range(&g)) return e;
    *out = g;
    return E_NONE;
}

ErrorCode cmd_n_fact(CommandArg *) { return num_map_x(num_factorial_real, nullptr, false); }
ErrorCode cmd_gamma(CommandArg *) { return num_map_x(num_gamma_real, nullptr, false); }

// ---- RAN and SEED --------------------------------------------------------------------
ErrorCode cmd_ran(CommandArg *) {
    Value *v = val_new_real(real_random_next());
    if (!v) return E_INSUFFICIENT_MEMORY;
    return stack_push(v);
}

void num_seed_from(const CalcReal &x) {
    const CalcReal ten = real_from_int(10);
    int64_t s;
    if (real_iszero(x)) {
        int64_t t = host_seed_time_ms();
        if (t < 0) t = t == INT64_MIN ? INT64_MAX : -t;
        s = (t % 100000000000000LL) * 10 + 1;
    } else {
        CalcReal a = real_abs(x);
        if (real_ge(a, one())) {
            int e = real_to_int(real_floor(real_log10(a)));
            CalcReal lead = real_floor(a * real_pow(ten, real_from_int(11 - e)) + real_from_string("0.5"));
            int64_t m = real_to_int64(lead);
            if (m >= 1000000000000LL) {
                m /= 10;
                e += 1;
            }
            s = m * 1000 + ((e + 1) % 100) * 10 + 1;
        } else if (real_ge(a, real_from_string("1E-12"))) {
            s = real_to_int64(real_floor(a * real_from_string("1E12"))) * 1000 + 1;
        } else {
#if VORNAK_BINARY
            // a double's logarithm offset by 1000; from 10^-15 up the digits are 0
            int e = real_to_int(real_floor(real_log10(a) + real_from_int(1000)));
            s = (e < 985 ? (e + 16) % 100 : 0) * 10 + 1;
#else
            int e = real_to_int(real_floor(real_log10(a) + real_from_int(10000)));
            s = ((e + 16) % 100) * 10 + 1;
#endif
        }
    }
    // on the integer: a division of doubles could round the split
    random_set_seed(RandomState{s % 100000000, s / 100000000});
}

ErrorCode cmd_seed(CommandArg *) {
    num_seed_from(val_real(stack_x())->x);
    return E_NONE;
}
