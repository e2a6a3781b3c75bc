// The shared driver of the one-argument number functions.
#include "commands/num_map.h"

#include "numbers/flags.h"
#include "numbers/stack.h"
#include "numbers/value.h"

ErrorCode num_map_x(ArithRealFn f, ArithComplexFn g, bool units_allowed) {
    Value *result = nullptr;
    ErrorCode e = arith_map_unary(stack_items[stack_top], &result, f, g, units_allowed);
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
