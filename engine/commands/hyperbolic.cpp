// The hyperbolic commands and their element callbacks.
#include "commands/hyperbolic.h"
#include "core/command_handlers.h"

#include "commands/num_map.h"
#include "core/command_numbers.h"
#include "numbers/angles.h"
#include "numbers/complex_fn.h"
#include "numbers/complex_formula.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/value.h"

namespace {

// Computes the hyperbolic functions and their inverses by giving num_map_x one callback for reals
// and one for complex numbers. The callbacks return an error code and deliver their result through
// pointers. ACOSH and ATANH look at a real X first: outside the real domain it goes to the complex
// kernel instead, unless flag 74 forbids that. The complex callbacks for SINH, COSH and TANH treat
// a zero part separately, which keeps the matching part of the result exactly zero.
CalcReal zero() { return real_from_int(0); }
CalcReal one() { return real_from_int(1); }

ErrorCode ranged(CalcReal r, CalcReal *out) {
    // The check works on the local copy, so *out stays untouched when the range is exceeded.
    if (ErrorCode e = num_range(&r)) return e;
    *out = r;
    return E_NONE;
}

}  // namespace

// ---- real callbacks ----------------------------------------------------------------
ErrorCode num_sinh_real(const CalcReal &x, CalcReal *out) { return ranged(real_sinh(x), out); }
ErrorCode num_cosh_real(const CalcReal &x, CalcReal *out) { return ranged(real_cosh(x), out); }

// No range check: the result lies between -1 and 1.
ErrorCode num_tanh_real(const CalcReal &x, CalcReal *out) {
    *out = real_tanh(x);
    return E_NONE;
}

// The result grows only like a logarithm, so it needs no range check.
ErrorCode num_asinh_real(const CalcReal &x, CalcReal *out) {
    *out = real_asinh(x);
    return E_NONE;
}

ErrorCode num_acosh_real(const CalcReal &x, CalcReal *out) {
    // 1 itself is valid and gives 0. ACOSH diverts a smaller real in X before it reaches this
    // test.
    if (real_lt(x, one())) return E_INVALID_DATA;
    *out = real_acosh(x);
    return E_NONE;
}

ErrorCode num_atanh_real(const CalcReal &x, CalcReal *out) {
    // The ends are excluded as well, because the function is infinite at -1 and 1.
    if (real_le(x, real_from_int(-1)) || real_ge(x, one())) return E_INVALID_DATA;
    *out = real_atanh(x);
    return E_NONE;
}

// ---- complex callbacks ---------------------------------------------------------------
ErrorCode num_sinh_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    if (real_iszero(b)) {
        CalcReal x = real_sinh(a);
        if (ErrorCode e = num_range(&x)) return e;
        *re = x;
        *im = zero();
        return E_NONE;
    }
    // On the imaginary axis sinh(ib) is i sin b, which cannot exceed 1 in size and so needs no
    // range check.
    if (real_iszero(a)) {
        *re = zero();
        *im = real_sin(b);
        return E_NONE;
    }
    return num_formula_result(CF_SINH, a, b, re, im);
}

ErrorCode num_cosh_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    if (real_iszero(b)) {
        CalcReal x;
        if (ErrorCode e = num_cosh_real(a, &x)) return e;
        *re = x;
        *im = zero();
        return E_NONE;
    }
    // cosh(ib) is cos b, a plain real.
    if (real_iszero(a)) {
        *re = real_cos(b);
        *im = zero();
        return E_NONE;
    }
    return num_formula_result(CF_COSH, a, b, re, im);
}

ErrorCode num_tanh_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    // tanh(ib) is i tan b, and the tangent can fail near its poles, so its error is passed on
    // before either output is written.
    if (real_iszero(a)) {
        CalcReal t;
        if (ErrorCode e = real_tan_deg_grad(b, &t, true)) return e;
        *re = zero();
        *im = t;
        return E_NONE;
    }
    if (real_iszero(b)) {
        *re = real_tanh(a);
        *im = zero();
        return E_NONE;
    }
    return num_tan_general(CF_TANH, a, b, re, im);
}

ErrorCode num_asinh_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    return real_complex_asinh(a, b, re, im);
}

ErrorCode num_acosh_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    return real_complex_acosh(a, b, re, im);
}

// ---- handlers ----------------------------------------------------------------------------
ErrorCode cmd_sinh(CommandArg *) { return num_map_x(num_sinh_real, num_sinh_cpx, false); }
ErrorCode cmd_cosh(CommandArg *) { return num_map_x(num_cosh_real, num_cosh_cpx, false); }
ErrorCode cmd_tanh(CommandArg *) { return num_map_x(num_tanh_real, num_tanh_cpx, false); }
ErrorCode cmd_asinh(CommandArg *) { return num_map_x(num_asinh_real, num_asinh_cpx, false); }

namespace {

// A real outside the real domain through the complex kernel, unless flag 74.
ErrorCode complex_of_real(const CalcReal &x, ArithComplexFn kernel) {
    // Flag 74 is tested before the kernel runs. With it clear, ACOSH of 0.5 gives real part 0 and
    // imaginary part about 1.0472.
    if (flag_is_set(FLAG_REAL_RESULTS)) return E_INVALID_DATA;
    CalcReal re, im;
    if (ErrorCode e = kernel(x, zero(), &re, &im)) return e;
    return num_complex_to_x(re, im);
}

}  // namespace

ErrorCode cmd_acosh(CommandArg *) {
    // Other kinds give a null pointer here and go straight to num_map_x.
    if (const RealValue *v = val_as_real(stack_x())) {
        if (real_lt(v->x, one())) return complex_of_real(v->x, real_complex_acosh);
    }
    return num_map_x(num_acosh_real, num_acosh_cpx, false);
}

ErrorCode cmd_atanh(CommandArg *) {
    if (const RealValue *v = val_as_real(stack_x())) {
        const CalcReal x = v->x;
        // The poles are refused whatever flag 74 says, since no complex result exists there
        // either. Only values strictly outside, such as 2, go to the kernel.
        if (real_eq(x, one()) || real_eq(x, real_from_int(-1))) return E_INVALID_DATA;
        if (real_gt(x, one()) || real_lt(x, real_from_int(-1))) return complex_of_real(x, real_complex_atanh);
    }
    return num_map_x(num_atanh_real, real_complex_atanh, false);
}
