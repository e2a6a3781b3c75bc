// The shared driver of the one-argument number functions.
#include "commands/num_map.h"

#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/value.h"

// Pass a null g for a function with no complex form, as the factorial and gamma commands do. The
// result is made completely before stack_unary_result touches the stack, so an error from
// arith_map_unary returns with X still in place.
ErrorCode num_map_x(ArithRealFn f, ArithComplexFn g, bool units_allowed) {
    Value *result = nullptr;
    ErrorCode e = arith_map_unary(stack_x(), &result, f, g, units_allowed);
    if (e != E_NONE) return e;
    stack_unary_result(result);
    return E_NONE;
}

ErrorCode num_range(CalcReal *part) {
    return arith_clamp_infinite(part) ? E_NONE : E_OUT_OF_RANGE;
}

ErrorCode num_range2(CalcReal *re, CalcReal *im) {
    if (!arith_clamp_infinite(re)) return E_OUT_OF_RANGE;
    if (!arith_clamp_infinite(im)) return E_OUT_OF_RANGE;
    return E_NONE;
}

NumAngleMode num_angle_mode() {
    if (flag_is_set(FLAG_RAD)) return ANGLE_RAD;
    if (flag_is_set(FLAG_GRAD)) return ANGLE_GRAD;
    return ANGLE_DEG;
}

ErrorCode num_real_to_x(const CalcReal &x) {
    Value *v = val_new_real(x);
    if (!v) return E_INSUFFICIENT_MEMORY;
    stack_unary_result(v);
    return E_NONE;
}

ErrorCode num_complex_to_x(const CalcReal &re, const CalcReal &im) {
    Value *v = val_new_complex(re, im);
    if (!v) return E_INSUFFICIENT_MEMORY;
    stack_unary_result(v);
    return E_NONE;
}

CalcReal num_neg0(const CalcReal &x) {
    return real_iszero(x) ? real_from_int(0) : real_neg(x);
}

ErrorCode num_formula_result(ComplexFormula f, const CalcReal &a, const CalcReal &b, CalcReal *re,
                             CalcReal *im) {
    // The parts are worked in locals and copied out only after both pass num_range2, so a failure
    // leaves *re and *im as they were.
    CalcReal x, y;
    real_complex_formula(f, a, b, &x, &y);
    if (ErrorCode e = num_range2(&x, &y)) return e;
    *re = x;
    *im = y;
    return E_NONE;
}

ErrorCode num_tan_general(ComplexFormula f, const CalcReal &a, const CalcReal &b, CalcReal *re,
                          CalcReal *im) {
    // NaN parts are an answer here, not an error, and are settled before any comparison is made on
    // them.
    if (real_isnan(a) || real_isnan(b)) {
        *re = REAL_NAN;
        *im = REAL_NAN;
        return E_NONE;
    }
    const bool tan = f == CF_TAN;
    // TAN takes the real part as the circular argument and the imaginary part as the hyperbolic
    // one; TANH swaps the two.
    const CalcReal &circ = tan ? a : b, &hyp = tan ? b : a;
    // the denominator decides the rows; the general row is worked exactly
    CalcReal c = real_cos(circ), sh = real_sinh(hyp);
    CalcReal d = c * c + sh * sh;
    if (real_iszero(d)) {
        if (!flag_is_set(FLAG_RANGE_IGNORE)) return E_OUT_OF_RANGE;
        *re = REAL_POS_HUGE;
        *im = REAL_POS_HUGE;
        return E_NONE;
    }
    // A large hyperbolic argument overflows the squared sinh. TAN with b = -20000 gives the parts
    // 0 and -1 here, without dividing by the infinite denominator.
    if (real_isinf(d)) {
        CalcReal one = real_from_int(real_gt(hyp, real_from_int(0)) ? 1 : -1);
        *re = tan ? real_from_int(0) : one;
        *im = tan ? one : real_from_int(0);
        return E_NONE;
    }
    return num_formula_result(f, a, b, re, im);
}
