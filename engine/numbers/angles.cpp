// Angles in the three modes.
//
// The degree and grad functions fold the angle into the first octant before
// the kernel sees it: multiples of a quarter turn then reach the kernel as 0,
// whose sine is 0 and cosine 1, which is what makes the quadrant points
// exact.  The folded angle's function is then the accurate kernel's, rounded
// once.  The binary build runs the same steps on doubles; only its tangent's
// folding is code of its own (bin_tan_angle_mode).
#include "numbers/angles.h"

#include "numbers/real_mpfr.h"

#include "numbers/number_flags.h"
#if VORNAK_BINARY
#include "binary/bin_backend.h"
#endif

namespace {

enum AngleMode { MODE_DEGREES, MODE_RADIANS, MODE_GRADS };

AngleMode angle_mode() {
    if (number_flag_is_set(FLAG_RAD)) return MODE_RADIANS;
    if (number_flag_is_set(FLAG_GRAD)) return MODE_GRADS;
    return MODE_DEGREES;
}

// One turn described by its quarter: 90 (degrees) or 100 (grads).
struct Turn {
    int quarter;
};
constexpr Turn TURN_DEGREES = {90};
constexpr Turn TURN_GRADS = {100};

// Steps 1 to 8 of the folding: the sine (want_sine) or cosine of the angle a
// measured in the units of the turn.
CalcReal sincos_folded(CalcReal a, bool want_sine, const Turn &turn) {
    const CalcReal quarter = real_from_int(turn.quarter);
    const CalcReal half = real_from_int(2 * turn.quarter);
    const CalcReal eighth = real_from_ratio(turn.quarter, 2);
    bool sine = want_sine;
    bool negate = false;
    // sin(-a) = -sin a; cos(-a) = cos a
    if (real_lt(a, real_from_int(0))) {
        a = real_neg(a);
        if (sine) negate = true;
    }
    a = real_fmod(a, real_from_int(4 * turn.quarter));
    // f(a + half turn) = -f(a)
    if (real_ge(a, half)) {
        a = real_sub(a, half);
        negate = !negate;
    }
    // sin(a + quarter) = cos a; cos(a + quarter) = -sin a
    if (real_ge(a, quarter)) {
        a = real_sub(a, quarter);
        if (!sine) negate = !negate;
        sine = !sine;
    }
    CalcReal r;
    if (real_eq(a, eighth)) {
        r = real_sqrt(real_from_ratio(1, 2));
    } else {
        // sin(quarter - a) = cos a and back
        if (real_gt(a, eighth)) {
            a = real_sub(quarter, a);
            sine = !sine;
        }
        // one rounding: the division by a rounded 180/pi would add another
        r = real_mpfr_angle(sine ? MPFR_FN_SIN : MPFR_FN_COS, a, 2 * turn.quarter);
    }
    return negate ? real_neg(r) : r;
}

// Cosine and sine of an angle in the units of the turn, exact at the four
// quadrant points of the reduced angle.
void polar_factors(const CalcReal &angle, const Turn &turn, CalcReal *cosine, CalcReal *sine) {
    const int q = turn.quarter;
    CalcReal a = real_fmod(angle, real_from_int(4 * q));
    if (real_lt(a, real_from_int(0))) a = real_add(a, real_from_int(4 * q));
    static const int exact[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};  // cos, sin
    for (int k = 0; k < 4; k++) {
        if (real_int_eq(k * q, a)) {
            *cosine = real_from_int(exact[k][0]);
            *sine = real_from_int(exact[k][1]);
            return;
        }
    }
    *cosine = sincos_folded(a, false, turn);
    *sine = sincos_folded(a, true, turn);
}

}  // namespace

// ---- conversions ----------------------------------------------------------------------
// Rounded once: a rounded 180/pi would add a rounding of its own.
CalcReal real_rad_to_mode(const CalcReal &rad) {
    switch (angle_mode()) {
    case MODE_RADIANS: return rad;
    case MODE_GRADS: return real_mpfr_angle(MPFR_FN_UNITS, rad, 200);
    default: return real_mpfr_angle(MPFR_FN_UNITS, rad, 180);
    }
}
CalcReal real_rad_to_deg(const CalcReal &rad) { return real_mpfr_angle(MPFR_FN_UNITS, rad, 180); }
CalcReal real_deg_to_rad(const CalcReal &deg) { return real_mpfr_angle(MPFR_FN_RADIANS, deg, 180); }

void real_rect_to_polar(const CalcReal &x, const CalcReal &y, CalcReal *radius, CalcReal *angle) {
    const CalcReal zero = real_from_int(0);
    const AngleMode mode = angle_mode();
    CalcReal r, phi;
    if (real_iszero(y)) {
        if (real_ge(x, zero)) {
            r = x;
            phi = zero;
        } else {
            r = real_neg(x);
            phi = mode == MODE_RADIANS ? REAL_PI : real_from_int(mode == MODE_GRADS ? 200 : 180);
        }
    } else if (real_iszero(x)) {
        const int quarter = mode == MODE_GRADS ? 100 : 90;
        if (real_gt(y, zero)) {
            r = y;
            phi = mode == MODE_RADIANS ? real_div(REAL_PI, real_from_int(2)) : real_from_int(quarter);
        } else {
            r = real_neg(y);
            phi = mode == MODE_RADIANS ? real_div(real_neg(REAL_PI), real_from_int(2)) : real_from_int(-quarter);
        }
    } else {
        r = real_hypot(x, y);
        phi = real_rad_to_mode(real_atan2(y, x));
    }
    *radius = r;
    *angle = phi;
}

void real_polar_to_rect(const CalcReal &r, const CalcReal &angle, CalcReal *x, CalcReal *y) {
    CalcReal c, s;
    switch (angle_mode()) {
    case MODE_RADIANS: real_sincos(angle, &s, &c); break;
    case MODE_GRADS: polar_factors(angle, TURN_GRADS, &c, &s); break;
    default: polar_factors(angle, TURN_DEGREES, &c, &s); break;
    }
    CalcReal rx = real_mul(r, c);
    CalcReal ry = real_mul(r, s);
    *x = rx;
    *y = ry;
}

// ---- sine and cosine --------------------------------------------------------------------
CalcReal real_sincos_deg(const CalcReal &deg, int selector) { return sincos_folded(deg, selector == 1, TURN_DEGREES); }
CalcReal real_sincos_grad(const CalcReal &grad, int selector) { return sincos_folded(grad, selector == 1, TURN_GRADS); }
CalcReal real_sin_deg(const CalcReal &deg) { return real_sincos_deg(deg, 1); }
CalcReal real_cos_deg(const CalcReal &deg) { return real_sincos_deg(deg, 0); }
CalcReal real_sin_grad(const CalcReal &grad) { return real_sincos_grad(grad, 1); }
CalcReal real_cos_grad(const CalcReal &grad) { return real_sincos_grad(grad, 0); }

// ---- tangent ------------------------------------------------------------------------------
#if VORNAK_BINARY
ErrorCode real_tan_deg_grad(const CalcReal &angle, CalcReal *result, bool force_radians) {
    double t;
    ErrorCode err = bin_tan_angle_mode(&t, force_radians, angle.v);
    if (err == E_NONE) result->v = t;
    return err;
}
#else
ErrorCode real_tan_deg_grad(const CalcReal &angle, CalcReal *result, bool force_radians) {
    const AngleMode mode = angle_mode();
    CalcReal t;
    if (force_radians || mode == MODE_RADIANS) {
        t = real_tan(angle);
    } else {
        // Folded into the first quarter, then converted and taken with one
        // rounding: near the pole a rounded conversion to radians would
        // lose digits.
        const Turn &turn = mode == MODE_GRADS ? TURN_GRADS : TURN_DEGREES;
        const CalcReal quarter = real_from_int(turn.quarter);
        const CalcReal half = real_from_int(2 * turn.quarter);
        CalcReal a = angle;
        bool negate = false;
        if (real_lt(a, real_from_int(0))) {
            a = real_neg(a);
            negate = true;
        }
        a = real_fmod(a, half);
        if (real_eq(a, quarter)) goto range;
        if (real_gt(a, quarter)) {
            a = real_sub(half, a);
            negate = !negate;
        }
        t = real_mpfr_angle(MPFR_FN_TAN, a, 2 * turn.quarter);
        if (negate) t = real_neg(t);
    }
    if (!real_isnan(t) && !real_isinf(t)) {
        *result = t;
        return E_NONE;
    }
range:
    if (number_flag_is_set(FLAG_RANGE_IGNORE)) {
        *result = REAL_POS_HUGE;
        return E_NONE;
    }
    return E_OUT_OF_RANGE;
}
#endif
