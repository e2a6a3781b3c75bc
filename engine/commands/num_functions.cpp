// The number functions.
//
// Map of this file:
//   %, PI, ->DEG and ->RAD
//   H.MMSS conversions
//   ->REC and ->POL
//   IP and FP
//   rounding: RND, TRUNC and the display rounding
//   ABS, SIGN and MOD
#include "commands/num_functions.h"
#include "core/command_handlers.h"

#include "commands/num_map.h"
#include "core/command_numbers.h"
#include "numbers/angles.h"
#include "numbers/arith.h"
#include "memory/flags.h"
#include "numbers/random_hms.h"
#include "memory/stack.h"
#include "numbers/unit_arith.h"
#include "numbers/value.h"

namespace {

CalcReal zero() { return real_from_int(0); }
CalcReal one() { return real_from_int(1); }

// A value of X's or Y's own kind rebuilt around a new number: a unit keeps
// its unit text.
Value *with_number(const Value *like, const CalcReal &x) {
    // Null comes back when memory runs out, so callers test the result before handing it to the
    // stack.
    if (like->kind == VK_UNIT) {
        const UnitValue *u = val_unit(like);
        return val_new_unit(x, u->text, u->length);
    }
    return val_new_real(x);
}

// Whatever is not a unit is read as a real, so the caller must already have ruled out the other
// kinds.
CalcReal number_of(const Value *v) {
    if (v->kind == VK_UNIT) return val_unit(v)->x;
    return val_real(v)->x;
}

}  // namespace

// ---- %, PI, ->DEG and ->RAD -------------------------------------------------------------
ErrorCode cmd_pct(CommandArg *) {
    const Value *xv = stack_x();
    const Value *yv = stack_y();
    // Only Y may carry a unit, because the result takes its kind and unit text from Y through
    // with_number.
    if (xv->kind == VK_UNIT) return E_INVALID_TYPE;
    const CalcReal x = number_of(xv), y = number_of(yv);
    const CalcReal hundred = real_from_int(100);
    // Multiplying before dividing keeps simple cases exact: 15 percent of 200 is 3000 / 100 = 30,
    // whereas 15 / 100 first would already be rounded in binary.
    CalcReal p = x * y;
    if (real_isinf(p)) {
        // a percentage of an overflowing product is never clamped
        p = (x / hundred) * y;
        if (real_isinf(p)) return E_OUT_OF_RANGE;
    } else {
        p = p / hundred;
    }
    Value *r = with_number(yv, p);
    if (!r) return E_INSUFFICIENT_MEMORY;
    // The result is stored as that of a one-argument command although Y was read too, so Y stays
    // on the stack for a following addition or subtraction.
    stack_unary_result(r);
    return E_NONE;
}

ErrorCode cmd_pi(CommandArg *) {
    Value *v = val_new_real(REAL_PI);
    if (!v) return E_INSUFFICIENT_MEMORY;
    return stack_push(v);
}

// The factor is about 57.3, so a very large angle can leave the range and the result goes through
// num_range.
ErrorCode num_to_deg_real(const CalcReal &x, CalcReal *out) {
    CalcReal r = real_rad_to_deg(x);
    if (ErrorCode e = num_range(&r)) return e;
    *out = r;
    return E_NONE;
}

// This conversion only makes the magnitude smaller, so it cannot overflow and needs no range
// check.
ErrorCode num_to_rad_real(const CalcReal &x, CalcReal *out) {
    *out = real_deg_to_rad(x);
    return E_NONE;
}

ErrorCode cmd_to_deg(CommandArg *) { return num_map_x(num_to_deg_real, nullptr, false); }
ErrorCode cmd_to_rad(CommandArg *) { return num_map_x(num_to_rad_real, nullptr, false); }

// ---- H.MMSS conversions --------------------------------------------------------------------
ErrorCode num_to_hr_real(const CalcReal &x, CalcReal *out) {
    // The work is done on the magnitude and the sign put back at the end. Taking the floor of a
    // negative number would move it to the wrong hour.
    const bool negative = real_signbit(x);
    const CalcReal a = real_abs(x);
    CalcReal r;
    // When adding 1 changes nothing, the number is too large to hold a fraction, so there are no
    // minutes or seconds to convert.
    if (real_eq(a + one(), a)) {
        r = a;
    } else if (real_lt(a, real_from_string("0.01"))) {
        // Below 0.01 there are no whole hours or minutes, only seconds: 0.0036 is 36 seconds, and
        // 0.0036 / 0.36 = 0.01 hours. One division avoids the rounding of the split.
        r = a / real_from_string("0.36");
    } else {
#if VORNAK_BINARY
        // the twelve decimals of the fraction as one integer, so that the
        // minute and second digits are read as typed
        double hours;
        const int64_t n = bin_hms_split(real_to_double(a), &hours);
        CalcReal h = real_from_double(hours);
        // The top two of the twelve digits are the minutes, the other ten the seconds with eight
        // decimals. For 1.3045, n is 304500000000, which gives 30 minutes and 4500000000 /
        // 100000000 = 45 seconds.
        CalcReal m = real_from_int64(n / 10000000000LL);
        CalcReal s = real_from_int64(n % 10000000000LL) / real_from_int64(100000000LL);
#else
        CalcReal h = real_floor(a);
        const CalcReal hundred = real_from_int(100);
        CalcReal t = (a - h) * hundred;
        CalcReal m = real_floor(t);
        CalcReal s = (t - m) * hundred;
#endif
        // 1.3045 becomes 1 + 30/60 + 45/3600 = 1.5125. The minutes and seconds are not limited to
        // 59 in this sum, so a minute field of 75 adds 1.25 hours.
        r = (h + m / real_from_int(60)) + s / real_from_int(3600);
    }
    *out = negative ? real_neg(r) : r;
    return E_NONE;
}

// The inverse of num_to_hr_real, also on the magnitude. For 1.5125, u is 30.75 and m is 30; the
// remaining 0.75 minute times 3/500 (60 seconds over 10000) is 0.0045, so the sum is 1 + 0.3 +
// 0.0045 = 1.3045.
ErrorCode num_to_hms_real(const CalcReal &x, CalcReal *out) {
    const bool negative = real_signbit(x);
    const CalcReal a = real_abs(x);
    CalcReal h = real_floor(a);
    CalcReal u = (a - h) * real_from_int(60);
    CalcReal m = real_floor(u);
    CalcReal r = h + (m / real_from_int(100) + ((u - m) * real_from_int(3)) / real_from_int(500));
    // Normalizing comes before the sign is restored, so real_hms_normalize is given the magnitude
    // only.
    r = real_hms_normalize(r);
    *out = negative ? real_neg(r) : r;
    return E_NONE;
}

ErrorCode cmd_to_hr(CommandArg *) { return num_map_x(num_to_hr_real, nullptr, false); }
ErrorCode cmd_to_hms(CommandArg *) { return num_map_x(num_to_hms_real, nullptr, false); }

// ---- ->REC and ->POL ---------------------------------------------------------------------
ErrorCode cmd_to_rec(CommandArg *) {
    const Value *xv = stack_x();
    if (xv->kind == VK_REAL) {
        const Value *yv = stack_y();
        CalcReal angle;
        if (yv->kind == VK_UNIT) {
            // An angle with a unit is first turned into a plain number; a unit that cannot be
            // converted ends the command with the stack untouched.
            if (ErrorCode e = unit_angle_to_real(yv, &angle)) return e;
        } else if (yv->kind == VK_REAL) {
            angle = val_real(yv)->x;
        } else {
            return yv->kind == VK_STRING ? E_ALPHA_DATA_IS_INVALID : E_INVALID_TYPE;
        }
        CalcReal x, y;
        // X is the radius and Y the angle. Neither coordinate can be larger than the radius, so no
        // range check follows.
        real_polar_to_rect(val_real(xv)->x, angle, &x, &y);
        Value *xn = val_new_real(x);
        Value *yn = val_new_real(y);
        // One allocation may have succeeded when the other failed, so both are released here;
        // otherwise they are handed to the stack together.
        if (!xn || !yn) {
            val_free(xn);
            val_free(yn);
            return E_INSUFFICIENT_MEMORY;
        }
        return stack_binary_result_two(xn, yn);
    }
    if (xv->kind == VK_COMPLEX) {
        // A complex number holds the radius in its real part and the angle in its imaginary part,
        // so Y is not read.
        const ComplexValue *c = val_complex(xv);
        CalcReal x, y;
        real_polar_to_rect(c->re, c->im, &x, &y);
        return num_complex_to_x(x, y);
    }
    return xv->kind == VK_STRING ? E_ALPHA_DATA_IS_INVALID : E_INVALID_TYPE;
}

ErrorCode cmd_to_pol(CommandArg *) {
    const Value *xv = stack_x();
    CalcReal px, py;
    if (xv->kind == VK_REAL) {
        const Value *yv = stack_y();
        // Unlike the angle in cmd_to_rec, a Y with a unit is refused here.
        if (yv->kind != VK_REAL) return yv->kind == VK_STRING ? E_ALPHA_DATA_IS_INVALID : E_INVALID_TYPE;
        px = val_real(xv)->x;
        py = val_real(yv)->x;
    } else if (xv->kind == VK_COMPLEX) {
        px = val_complex(xv)->re;
        py = val_complex(xv)->im;
    } else {
        return xv->kind == VK_STRING ? E_ALPHA_DATA_IS_INVALID : E_INVALID_TYPE;
    }
    CalcReal r, angle;
    real_rect_to_polar(px, py, &r, &angle);
    // Two coordinates in range can still have a radius beyond it, so the radius is checked before
    // anything is allocated or stored.
    if (ErrorCode e = num_range(&r)) return e;
    if (xv->kind == VK_COMPLEX) return num_complex_to_x(r, angle);
    Value *rn = val_new_real(r);
    Value *an = val_new_real(angle);
    if (!rn || !an) {
        val_free(rn);
        val_free(an);
        return E_INSUFFICIENT_MEMORY;
    }
    return stack_binary_result_two(rn, an);
}

// ---- IP and FP ------------------------------------------------------------------------------
ErrorCode num_ip_real(const CalcReal &x, CalcReal *out) {
    *out = real_lt(x, zero()) ? real_neg(real_floor(real_neg(x))) : real_floor(x);
    return E_NONE;
}

// As in num_ip_real, the floor is taken of the magnitude, so both cut towards zero: -3.7 has the
// integer part -3 and the fraction -0.7, and the two add up to x.
ErrorCode num_fp_real(const CalcReal &x, CalcReal *out) {
    *out = real_lt(x, zero()) ? x + real_floor(real_neg(x)) : x - real_floor(x);
    return E_NONE;
}

ErrorCode cmd_ip(CommandArg *) { return num_map_x(num_ip_real, nullptr, true); }
ErrorCode cmd_fp(CommandArg *) { return num_map_x(num_fp_real, nullptr, true); }

// ---- rounding ---------------------------------------------------------------------------------
namespace {

// The rounding pair the element callbacks read, per-call scratch set just
// before the map runs (the callbacks' signature has no room for it).
CalcReal rnd_scale = real_from_int(1);   // 10^d for d rounding digits (0 to 11)
CalcReal rnd_offset = real_from_int(0);  // 0.5 to round, 0 to truncate

// FLAG_FIX_OR_ALL alone means FIX and both flags together mean ALL. With it clear the format is
// SCI or ENG, which num_rnd_real does not tell apart.
bool format_is_fix() { return flag_is_set(FLAG_FIX_OR_ALL) && !flag_is_set(FLAG_ENG_OR_ALL); }
bool format_is_all() { return flag_is_set(FLAG_FIX_OR_ALL) && flag_is_set(FLAG_ENG_OR_ALL); }

// 10^d through a binary double and 16 significant digits (exact up to 10^15).
CalcReal scale_for(int digits) { return real_from_double(num_pow_int(digits, 10.0)); }

}  // namespace

// The exponent comes first and the base second. An exponent of 0 or less skips the loop and gives
// 1.
double num_pow_int(int exponent, double base) {
    double r = 1;
    for (int i = 0; i < exponent; i++) r *= base;
    return r;
}

// Uses rnd_scale and rnd_offset as last set, so a caller must set both first, as num_round_x and
// num_round_to_display do. FIX keeps digits after the radix mark, the other formats significant
// digits. Working on the magnitude sends halves away from zero and truncation towards it.
ErrorCode num_rnd_real(const CalcReal &x, CalcReal *out) {
    const bool negative = real_lt(x, zero());
    const CalcReal a = real_abs(x);
    CalcReal r;
    if (format_is_fix()) {
#if VORNAK_BINARY
        const CalcReal threshold = real_from_double(9007199254740992.0);  // 2^53
#else
        const CalcReal threshold = real_from_double(1e34);
#endif
        // From this size on a number has no fraction digits left to round, so it is returned as it
        // is.
        if (!real_lt(a, threshold)) {
            *out = x;
            return E_NONE;
        }
        CalcReal scaled = a * rnd_scale;
        // A value with no digits beyond the ones kept is its own result; the
        // offset could only round its last digit.
        if (real_eq(real_floor(scaled), scaled)) {
            *out = x;
            return E_NONE;
        }
        // With 2 digits, 2.375 scales to 237.5; adding 0.5 and taking the floor gives 238, so
        // 2.38. With an offset of 0 the same steps truncate to 2.37.
        r = real_floor(scaled + rnd_offset) / rnd_scale;
    } else {
        // Zero has no logarithm, so it must leave before the exponent is computed.
        if (real_iszero(x)) {
            *out = zero();
            return E_NONE;
        }
        const CalcReal ten = real_from_int(10);
        // 10^floor(log10 a), one lower when the logarithm rounded up (at
        // the top of the range the higher power would not even exist)
        CalcReal e = real_floor(real_log10(a));
        CalcReal p = real_pow(ten, e);
        if (!real_isfinite(p) || real_gt(p, a)) p = real_pow(ten, e - real_from_int(1));
        // a / p lies from 1 up to 10, so d digits after the first are kept, d + 1 in all. With d =
        // 2, 1266 becomes 1.266 and then 126.6, which rounds to 127 and gives 1270; truncation
        // gives 1260.
        CalcReal scaled = (a / p) * rnd_scale;
        if (real_eq(real_floor(scaled), scaled)) {
            *out = x;
            return E_NONE;
        }
        r = real_floor(scaled + rnd_offset) / rnd_scale * p;
        // Rounding up near the top of the range can carry into a power of ten that does not exist.
        // The range flag then decides between an error and the largest number of the right sign.
        if (real_isinf(r)) {
            if (!flag_is_set(FLAG_RANGE_IGNORE)) return E_OUT_OF_RANGE;
            *out = negative ? REAL_NEG_HUGE : REAL_POS_HUGE;
            return E_NONE;
        }
    }
    *out = negative ? real_neg(r) : r;
    return E_NONE;
}

// Each part is rounded by itself, with its own exponent in the significant-digit formats. The
// outputs are written only after both succeed.
ErrorCode num_rnd_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    CalcReal x, y;
    if (ErrorCode e = num_rnd_real(a, &x)) return e;
    if (ErrorCode e = num_rnd_real(b, &y)) return e;
    *re = x;
    *im = y;
    return E_NONE;
}

ErrorCode num_round_x(CommandArg *, bool truncate) {
    // ALL has no digit count of its own. Since num_rnd_real treats it as a significant-digit
    // format, 11 here keeps 12 significant digits.
    int d = format_is_all() ? 11 : flag_display_digits();
    rnd_scale = scale_for(d);
    rnd_offset = truncate ? zero() : real_from_string("0.5");
    return num_map_x(num_rnd_real, num_rnd_cpx, true);
}

ErrorCode num_round_to_display(const CalcReal &number, CalcReal *output) {
    // ALL leaves the number whole here, whereas RND in ALL still rounds it.
    if (format_is_all()) {
        *output = number;
        return E_NONE;
    }
    // This overwrites the pair num_round_x uses, so it must not run while a truncating map is
    // under way.
    rnd_scale = scale_for(flag_display_digits());
    rnd_offset = real_from_string("0.5");
    return num_rnd_real(number, output);
}

ErrorCode cmd_rnd(CommandArg *arg) { return num_round_x(arg, false); }
ErrorCode cmd_trunc(CommandArg *arg) { return num_round_x(arg, true); }

// ---- ABS, SIGN and MOD --------------------------------------------------------------------------
namespace {

ErrorCode abs_real(const CalcReal &x, CalcReal *out) {
    *out = real_lt(x, zero()) ? real_neg(x) : x;
    return E_NONE;
}

// A real zero gives 1, whereas num_sign_cpx gives 0 for a complex zero.
ErrorCode sign_real(const CalcReal &x, CalcReal *out) {
    *out = real_from_int(real_lt(x, zero()) ? -1 : 1);
    return E_NONE;
}

}  // namespace

ErrorCode cmd_abs(CommandArg *) {
    const Value *xv = stack_x();
    switch (xv->kind) {
    case VK_COMPLEX: {
        const ComplexValue *c = val_complex(xv);
        CalcReal h = real_hypot(c->re, c->im);
        // The modulus of two parts in range can itself be out of range.
        if (ErrorCode e = num_range(&h)) return e;
        return num_real_to_x(h);
    }
    case VK_UNIT: {
        CalcReal a;
        abs_real(number_of(xv), &a);
        Value *r = with_number(xv, a);
        if (!r) return E_INSUFFICIENT_MEMORY;
        stack_unary_result(r);
        return E_NONE;
    }
    default: return num_map_x(abs_real, nullptr, false);
    }
}

// Divides the number by its modulus: 3 + 4i has modulus 5 and gives 0.6 + 0.8i. Zero has no
// direction and is returned before the division.
ErrorCode num_sign_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im) {
    CalcReal x = a, y = b;
    CalcReal h = real_hypot(x, y);
    if (real_iszero(h)) {
        *re = zero();
        *im = zero();
        return E_NONE;
    }
    // The modulus can overflow although both parts are finite. Scaling both parts down alike
    // leaves the quotients as they were.
    if (real_isinf(h)) {
        const CalcReal scale = real_from_int(10000);
        x = x / scale;
        y = y / scale;
        h = real_hypot(x, y);
    }
    *re = x / h;
    *im = y / h;
    return E_NONE;
}

ErrorCode cmd_sign(CommandArg *) {
    Value *xv = stack_x();
    switch (xv->kind) {
    case VK_REAL:
    case VK_UNIT: {
        CalcReal s;
        sign_real(number_of(xv), &s);
        // The result is a plain real, so a unit is dropped.
        return num_real_to_x(s);
    }
    case VK_STRING: return num_real_to_x(zero());
    case VK_COMPLEX:
    case VK_COMPLEX_MATRIX: return num_map_x(nullptr, num_sign_cpx, false);
    case VK_REAL_MATRIX: {
        // text cells count as 0 here rather than failing
        const RealMatrixValue *m = val_real_matrix(xv);
        // The signs go into a new matrix, so X is still whole if memory runs out.
        RealMatrixValue *r = val_new_real_matrix(m->rows, m->columns);
        if (!r) return E_INSUFFICIENT_MEMORY;
        long n = static_cast<long>(m->rows) * m->columns;
        for (long i = 0; i < n; i++) {
            CalcReal s = zero();
            if (m->body->kinds[i] == CK_NUMBER) sign_real(m->body->cells[i].number, &s);
            val_matrix_set_number(r, static_cast<int>(i), s);
        }
        stack_unary_result(r);
        return E_NONE;
    }
    default: return E_INVALID_TYPE;
    }
}

ErrorCode cmd_mod(CommandArg *) {
    const Value *xv = stack_x();
    const Value *yv = stack_y();
    Value *r = nullptr;
    if (xv->kind == VK_REAL && yv->kind == VK_REAL) {
        const CalcReal x = number_of(xv), y = number_of(yv);
        CalcReal m;
        // A zero divisor is no error: the result is Y itself.
        if (real_iszero(x)) {
            m = y;
        } else if (real_iszero(y)) {
            m = zero();
        } else {
            // real_fmod gives the remainder the sign of Y, but the result must have that of X. For
            // Y = -7 and X = 3 the remainder -1 becomes 2; for 7 and -3, 1 becomes -2.
            m = real_fmod(y, x);
            bool opposite = (real_gt(x, zero()) && real_lt(y, zero())) || (real_lt(x, zero()) && real_gt(y, zero()));
            // A zero remainder must not be shifted, or -6 modulo 3 would give 3 instead of 0.
            if (!real_iszero(m) && opposite) m = m + x;
        }
        r = val_new_real(m);
        if (!r) return E_INSUFFICIENT_MEMORY;
    } else {
        // Every pairing other than two reals goes to unit_modulo, whose error is returned before
        // the stack is changed.
        if (ErrorCode e = unit_modulo(xv, yv, &r)) return e;
    }
    return stack_binary_result(r);
}
