// The trigonometric commands and their element callbacks.
//
// Map of this file:
//   direct functions: real and complex callbacks
//   inverse functions: real and complex callbacks
//   handlers
#include "commands/trig_functions.h"
#include "core/command_handlers.h"

#include "commands/num_map.h"
#include "core/command_numbers.h"
#include "numbers/angles.h"
#include "numbers/complex_fn.h"
#include "numbers/complex_formula.h"
#include "memory/flags.h"
#include "numbers/real_mpfr.h"
#include "memory/stack.h"
#include "numbers/unit_arith.h"
#include "numbers/value.h"

namespace {

CalcReal zero() { return real_from_int(0); }

// An inverse function's radian result in the angle mode, taken with one
// rounding: a rounded 180/pi would cost a digit.
CalcReal inverse_in_mode(CalcReal (*rad_fn)(const CalcReal &), MpfrFunction f, const CalcReal &x) {
    // The last argument is the half turn in the mode's own units, 180 degrees or 200 grads.
    // Radians need no scaling, so they fall to the plain function.
    switch (num_angle_mode()) {
    case ANGLE_DEG: return real_mpfr_angle(f, x, 180);
    case ANGLE_GRAD: return real_mpfr_angle(f, x, 200);
    default: return rad_fn(x);
    }
}

// A quarter, an eighth and a half turn in the current non-radian mode.
CalcReal mode_angle(int degrees) {
    // Grads are degrees times 10/9, formed from integers so that nothing is rounded early: 45
    // gives 450/9 = 50, 90 gives 100 and 180 gives 200.
    return num_angle_mode() == ANGLE_GRAD ? real_from_ratio(degrees * 10, 9) : real_from_int(degrees);
}

}  // namespace

// ---- direct functions --------------------------------------------------------------
ErrorCode num_sin_real(const CalcReal &x, CalcReal *out) {
    switch (num_angle_mode()) {
    case ANGLE_RAD: *out = real_sin(x); break;
    case ANGLE_GRAD: *out = real_sin_grad(x); break;
    default: *out = real_sin_deg(x); break;
    }
    return E_NONE;
}

ErrorCode num_cos_real(const CalcReal &x, CalcReal *out) {
    switch (num_angle_mode()) {
    case ANGLE_RAD: *out = real_cos(x); break;
    case ANGLE_GRAD: *out = real_cos_grad(x); break;
    default: *out = real_cos_deg(x); break;
    }
    return E_NONE;
}

ErrorCode num_tan_real(const CalcReal &x, CalcReal *out) {
    // The tangent can fail, so its error goes straight back. The last argument is false here
    // because the angle mode applies; num_tan_cpx passes true for its radian argument.
    return real_tan_deg_grad(x, out, false);
}

ErrorCode num_sin_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    // On the real axis the sine is real. It calls real_sin rather than num_sin_real, because a
    // complex argument is in radians even when the mode is degrees.
    if (real_iszero(b)) {
        *re = real_sin(a);
        *im = zero();
        return E_NONE;
    }
    // On the imaginary axis sin(ib) = i sinh(b), so the real part is exactly zero instead of a
    // rounded product.
    if (real_iszero(a)) {
        CalcReal y = real_sinh(b);
        // sinh grows exponentially and can leave the number range. The check comes before either
        // output is written, so a failure leaves both untouched.
        if (ErrorCode e = num_range(&y)) return e;
        *re = zero();
        *im = y;
        return E_NONE;
    }
    return num_formula_result(CF_SIN, a, b, re, im);
}

ErrorCode num_cos_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    if (real_iszero(b)) {
        *re = real_cos(a);
        *im = zero();
        return E_NONE;
    }
    // cos(ib) = cosh(b), which is real. Like sinh it can leave the range, so it is checked before
    // it is stored.
    if (real_iszero(a)) {
        CalcReal x = real_cosh(b);
        if (ErrorCode e = num_range(&x)) return e;
        *re = x;
        *im = zero();
        return E_NONE;
    }
    return num_formula_result(CF_COS, a, b, re, im);
}

ErrorCode num_tan_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    if (real_iszero(b)) {
        CalcReal t;
        if (ErrorCode e = real_tan_deg_grad(a, &t, true)) return e;
        *re = t;
        *im = zero();
        return E_NONE;
    }
    // tan(ib) = i tanh(b). As tanh stays within -1 and 1, no range check is needed, unlike in the
    // sine and cosine.
    if (real_iszero(a)) {
        *re = zero();
        *im = real_tanh(b);
        return E_NONE;
    }
    return num_tan_general(CF_TAN, a, b, re, im);
}

// ---- inverse functions ------------------------------------------------------------------
ErrorCode num_asin_real(const CalcReal &x, CalcReal *out) {
    const CalcReal one = real_from_int(1);
    // No real arcsine exists beyond [-1, 1]. The complex answer for such a real comes from
    // inverse_outside, not from here.
    if (real_lt(x, real_neg(one)) || real_gt(x, one)) return E_INVALID_DATA;
    if (num_angle_mode() != ANGLE_RAD) {
        // The end points are answered exactly, without going through the scaled function: asin(1)
        // is 90 in degrees and 100 in grads.
        if (real_eq(x, one)) { *out = mode_angle(90); return E_NONE; }
        if (real_eq(x, real_neg(one))) { *out = real_neg(mode_angle(90)); return E_NONE; }
    }
    *out = inverse_in_mode(real_asin, MPFR_FN_ASIN, x);
    return E_NONE;
}

ErrorCode num_acos_real(const CalcReal &x, CalcReal *out) {
    const CalcReal one = real_from_int(1);
    if (real_lt(x, real_neg(one)) || real_gt(x, one)) return E_INVALID_DATA;
    // The arccosine of 1 is zero in whatever unit, so this test stands before the mode is looked
    // at.
    if (real_eq(x, one)) { *out = zero(); return E_NONE; }
    if (num_angle_mode() != ANGLE_RAD) {
        if (real_iszero(x)) { *out = mode_angle(90); return E_NONE; }
        if (real_eq(x, real_neg(one))) { *out = mode_angle(180); return E_NONE; }
    }
    *out = inverse_in_mode(real_acos, MPFR_FN_ACOS, x);
    return E_NONE;
}

ErrorCode num_atan_real(const CalcReal &x, CalcReal *out) {
    const CalcReal one = real_from_int(1);
    if (num_angle_mode() != ANGLE_RAD) {
        // real_isinf gives the sign of the infinity, and the arctangent there is a quarter turn
        // with that sign: 90 or -90 in degrees, 100 or -100 in grads.
        if (int s = real_isinf(x)) {
            *out = s > 0 ? mode_angle(90) : real_neg(mode_angle(90));
            return E_NONE;
        }
        if (real_eq(x, one)) { *out = mode_angle(45); return E_NONE; }
        if (real_eq(x, real_neg(one))) { *out = real_neg(mode_angle(45)); return E_NONE; }
    }
    *out = inverse_in_mode(real_atan, MPFR_FN_ATAN, x);
    return E_NONE;
}

ErrorCode num_asin_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    CalcReal p, q;
    // Uses asin(z) = -i asinh(iz). With z = a + ib, iz is -b + ia, and -i(p + iq) = q - ip. For z
    // = 2i, asinh(-2) is about -1.444, which gives 0 + 1.444i.
    if (ErrorCode e = real_complex_asinh(real_neg(b), a, &p, &q)) return e;
    *re = q;
    *im = num_neg0(p);
    return E_NONE;
}

ErrorCode num_acos_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    CalcReal p, q;
    if (ErrorCode e = real_complex_acosh(a, b, &p, &q)) return e;
    // acos(z) is i or -i times acosh(z), with the sign chosen so that the real part falls in 0 to
    // pi. Below the real axis q is negative and must be flipped. Real values above 1 join that
    // side, so acos(2) is about 0 + 1.317i, as inverse_outside also gives.
    bool below = real_lt(b, zero()) || (real_iszero(b) && real_gt(a, real_from_int(1)));
    if (below) {
        *re = num_neg0(q);
        *im = p;
    } else {
        *re = q;
        *im = num_neg0(p);
    }
    return E_NONE;
}

ErrorCode num_atan_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    CalcReal p, q;
    // Uses atan(z) = i atanh(-iz). With z = a + ib, -iz is b - ia, and i(p + iq) = -q + ip. For z
    // = 1, q is -pi/4, so the real part becomes pi/4.
    if (ErrorCode e = real_complex_atanh(b, num_neg0(a), &p, &q)) return e;
    *re = num_neg0(q);
    *im = p;
    return E_NONE;
}

// ---- handlers ------------------------------------------------------------------------------
namespace {

// SIN, COS and TAN of a unit value: the angle in the current mode, a plain
// real result.
ErrorCode unit_angle_function(ArithRealFn f) {
    CalcReal angle, r;
    if (ErrorCode e = unit_angle_to_real(stack_x(), &angle)) return e;
    if (ErrorCode e = f(angle, &r)) return e;
    return num_real_to_x(r);
}

ErrorCode direct(ArithRealFn f, ArithComplexFn g) {
    // A unit value is caught before the mapping, because its angle must first be converted to a
    // plain real.
    if (stack_x()->kind == VK_UNIT) return unit_angle_function(f);
    return num_map_x(f, g, false);
}

}  // namespace

ErrorCode cmd_sin(CommandArg *) { return direct(num_sin_real, num_sin_cpx); }
ErrorCode cmd_cos(CommandArg *) { return direct(num_cos_real, num_cos_cpx); }
ErrorCode cmd_tan(CommandArg *) { return direct(num_tan_real, num_tan_cpx); }

// ASIN and ACOS of a real beyond [-1, 1]: complex, in radians whatever the mode.
static ErrorCode inverse_outside(bool is_asin) {
    const RealValue *v = val_as_real(stack_x());
    if (!v) return E_INTERNAL_ERROR;
    const CalcReal x = v->x, one = real_from_int(1);
    // Inside the interval the result is real and follows the angle mode, so no complex callback is
    // supplied.
    if (real_ge(x, real_neg(one)) && real_le(x, one))
        return num_map_x(is_asin ? num_asin_real : num_acos_real, nullptr, false);
    if (flag_is_set(FLAG_REAL_RESULTS)) return E_INVALID_DATA;
    const CalcReal half_pi = REAL_PI / real_from_int(2);
    bool above = real_gt(x, one);
    // acosh |x| as the complex kernel has it (on the axis, as good as its
    // general case)
    CalcReal h, zero_part;
    // The argument is made positive first, so h is acosh of the magnitude: about 1.317 for both 2
    // and -2.
    real_complex_acosh(above ? x : real_neg(x), zero(), &h, &zero_part);
    // asin(2) is pi/2 - 1.317i and asin(-2) is -pi/2 + 1.317i.
    if (is_asin) {
        if (above) return num_complex_to_x(half_pi, num_neg0(h));
        return num_complex_to_x(real_neg(half_pi), h);
    }
    // acos(2) is 0 + 1.317i and acos(-2) is pi - 1.317i. The signs must match the arcsine branch
    // above, so that asin(x) + acos(x) stays pi/2.
    if (above) return num_complex_to_x(zero(), h);
    return num_complex_to_x(REAL_PI, num_neg0(h));
}

ErrorCode cmd_asin(CommandArg *) {
    // A single real takes the path that may turn complex; other kinds go through the map with both
    // callbacks.
    if (stack_x()->kind == VK_REAL) return inverse_outside(true);
    return num_map_x(num_asin_real, num_asin_cpx, false);
}

ErrorCode cmd_acos(CommandArg *) {
    if (stack_x()->kind == VK_REAL) return inverse_outside(false);
    return num_map_x(num_acos_real, num_acos_cpx, false);
}

// Each real has a real arctangent, so no out-of-range path is needed here.
ErrorCode cmd_atan(CommandArg *) { return num_map_x(num_atan_real, num_atan_cpx, false); }
