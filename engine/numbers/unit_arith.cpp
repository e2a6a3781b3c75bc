// Values with units: conversion, comparison and arithmetic.
//
// Map of this file:
//   operand access
//   splitting, conversion, comparison
//   addition and subtraction
//   multiplication, division, MOD
//   powers and roots
//   angles
#include "numbers/unit_arith.h"

#include "numbers/angles.h"
#include "numbers/number_flags.h"
#include "numbers/unit_convert.h"
#include "numbers/unit_expr.h"
#include "numbers/value.h"

// ---- operand access ---------------------------------------------------------------

namespace {

// The number and unit text of a real (length 0) or a unit value; false for
// any other kind.
struct UnitOperand {
    CalcReal number;
    // For a unit value this points into the value itself, so it is usable only while that value
    // lives; length marks the end.
    const char *text;
    int32_t length;
};

bool operand_of(const Value *v, UnitOperand *out) {
    if (!val_number_of(v, &out->number)) return false;
    const bool unit = v->kind == VK_UNIT;
    out->text = unit ? val_unit(v)->text : "";
    out->length = unit ? val_unit(v)->length : 0;
    return true;
}

// The result value, or 34.
ErrorCode make_result(const CalcReal &number, const char *text, int32_t length, Value **result) {
    Value *v = val_new_unit(number, text, length);
    if (v == nullptr) return E_INSUFFICIENT_MEMORY;
    *result = v;
    return E_NONE;
}

}  // namespace

// ---- splitting, conversion, comparison -----------------------------------------------

bool unit_split_value(const Value *v, CalcReal *number, std::string *base, CalcReal *factor) {
    UnitOperand o;
    if (!operand_of(v, &o)) return false;
    if (!unit_split_text(o.text, o.length, base, factor)) return false;
    *number = o.number;
    return true;
}

ErrorCode unit_convert(const Value *a, const Value *b, CalcReal *out) {
    UnitOperand oa, ob;
    if (!operand_of(a, &oa) || !operand_of(b, &ob)) return E_INVALID_TYPE;
    return unit_convert_number(oa.text, oa.length, ob.text, ob.length, ob.number, out);
}

// The answer itself comes back as an ErrorCode, so a caller has to look for E_YES and E_NO before
// taking a nonzero code for a failure.
ErrorCode unit_compare_numbers(const CalcReal &a, const CalcReal &b, char op) {
    bool yes;
    switch (op) {
    case 'E': yes = real_eq(a, b); break;
    case 'G': yes = real_gt(a, b); break;
    case 'L': yes = real_lt(a, b); break;
    case 'g': yes = real_ge(a, b); break;
    case 'l': yes = real_le(a, b); break;
    default: return E_INTERNAL_ERROR;
    }
    return yes ? E_YES : E_NO;
}

ErrorCode unit_compare(const Value *a, const Value *b, char op) {
    UnitOperand oa, ob;
    if (!operand_of(a, &oa) || !operand_of(b, &ob)) return E_INVALID_TYPE;
    // overflow must be seen, not clamped: it picks the other direction
    const uint8_t saved = number_flag_byte(FLAG_RANGE_IGNORE);
    // From here to the number_flag_put below there must be no early return, or the caller's flag
    // setting would be lost.
    number_flag_clear(FLAG_RANGE_IGNORE);
    CalcReal x = oa.number, y = ob.number;
    ErrorCode err = unit_convert_number(oa.text, oa.length, ob.text, ob.length, ob.number, &y);
    if (err == E_OUT_OF_RANGE) {
        // y may hold something from the failed attempt, so it gets b's own number back before a is
        // converted into b's unit. Just overflow earns this second try; other errors go straight
        // to the caller.
        y = ob.number;
        err = unit_convert_number(ob.text, ob.length, oa.text, oa.length, oa.number, &x);
    }
    number_flag_put(FLAG_RANGE_IGNORE, saved);
    if (err != E_NONE) return err;
    return unit_compare_numbers(x, y, op);
}

// ---- addition and subtraction ---------------------------------------------------------

ErrorCode unit_add_sub(const Value *x, const Value *y, bool add, Value **result) {
    UnitOperand ox, oy;
    if (!operand_of(x, &ox) || !operand_of(y, &oy)) return E_INVALID_TYPE;
    CalcReal yn;
    // Y goes into X's unit and X keeps its number. For Y 1 m and X 50 cm, yn is 100, so the sum is
    // 150 cm and the difference 50 cm.
    if (ErrorCode err = unit_convert_number(ox.text, ox.length, oy.text, oy.length, oy.number, &yn))
        return err;
    CalcReal n = add ? real_add(yn, ox.number) : real_sub(yn, ox.number);
    if (ErrorCode err = unit_range_check(&n)) return err;
    return make_result(n, ox.text, ox.length, result);
}

ErrorCode unit_add(const Value *x, const Value *y, Value **result) { return unit_add_sub(x, y, true, result); }

ErrorCode unit_subtract(const Value *x, const Value *y, Value **result) {
    return unit_add_sub(x, y, false, result);
}

// ---- multiplication, division, MOD ------------------------------------------------------

ErrorCode unit_apply_muldiv(const Value *x, const Value *y, int op, Value **result) {
    UnitOperand ox, oy;
    if (!operand_of(x, &ox) || !operand_of(y, &oy)) return E_INVALID_TYPE;
    if (op != UNIT_OP_MULTIPLY && op != UNIT_OP_DIVIDE && op != UNIT_OP_MOD) return E_INTERNAL_ERROR;
    const std::string tx(ox.text, static_cast<size_t>(ox.length));
    const std::string ty(oy.text, static_cast<size_t>(oy.length));
    std::string joined;  // stays empty for two reals
    // MOD joins units as division does. Y in m and X in s*A give m/(s*A); the parentheses keep all
    // of X's unit under the slash. A Y without a unit divided by s gives 1/(s).
    if (ty.empty())
        joined = tx.empty() || op == UNIT_OP_MULTIPLY ? tx : "1/(" + tx + ")";
    else if (tx.empty())
        joined = ty;
    else
        joined = op == UNIT_OP_MULTIPLY ? ty + '*' + tx : ty + "/(" + tx + ")";
    std::string text;
    // The text is settled before the numbers, so a bad unit is reported ahead of a division by 0.
    if (!joined.empty() && !unit_normalize_text(joined.data(), static_cast<int32_t>(joined.size()), &text))
        return E_INVALID_UNIT;

    const CalcReal &xn = ox.number, &yn = oy.number;
    CalcReal n;
    if (op == UNIT_OP_MULTIPLY) {
        n = real_mul(yn, xn);
    } else if (op == UNIT_OP_DIVIDE) {
        if (real_iszero(xn)) return E_DIVIDE_BY_0;
        n = real_div(yn, xn);
    } else if (real_iszero(xn)) {
        n = yn;
    } else if (real_iszero(yn)) {
        n = real_from_int(0);
    } else {
        // the sign of the divisor, as MOD on two reals
        n = real_fmod(yn, xn);
        // real_fmod gives the sign of Y, so a nonzero remainder is moved by X when the signs
        // differ: -7 MOD 3 goes from -1 to 2, and 7 MOD -3 from 1 to -2.
        const CalcReal zero = real_from_int(0);
        if (!real_iszero(n) && (real_gt(xn, zero) ? real_lt(yn, zero) : real_gt(yn, zero)))
            n = real_add(n, xn);
    }
    if (ErrorCode err = unit_range_check(&n)) return err;
    return make_result(n, text.data(), static_cast<int32_t>(text.size()), result);
}

ErrorCode unit_multiply(const Value *x, const Value *y, Value **result) {
    return unit_apply_muldiv(x, y, UNIT_OP_MULTIPLY, result);
}

ErrorCode unit_divide(const Value *x, const Value *y, Value **result) {
    return unit_apply_muldiv(x, y, UNIT_OP_DIVIDE, result);
}

ErrorCode unit_modulo(const Value *x, const Value *y, Value **result) {
    return unit_apply_muldiv(x, y, UNIT_OP_MOD, result);
}

// ---- powers and roots ----------------------------------------------------------------------

namespace {

// m when p is 1/m for an integer m other than 0 (within one step of p either
// way, since 1/3 is not exact), else 0.
int32_t root_degree(const CalcReal &p) {
    // Rounds 1/p to the nearest integer by moving half a unit away from zero, then checks it by
    // dividing back. For p 0.3, q is about 3.33 and m is 3, but 1/3 is not a step away from 0.3,
    // so the result is 0. For p -0.5, m is -2.
    const CalcReal q = real_int_div(1, p);
    const CalcReal half = real_from_ratio(1, 2);
    const int32_t m = real_to_int(real_ge(q, real_from_int(0)) ? real_add(q, half) : real_sub(q, half));
    // m = 0 (an infinite p) and INT32_MIN (q out of range) are never roots
    if (m == 0 || m == INT32_MIN) return 0;
    const CalcReal r = real_int_div(1, real_from_int(m));
    if (real_eq(r, p) || real_eq(r, real_nextafter(p, REAL_POS_HUGE)) ||
        real_eq(r, real_nextafter(p, REAL_NEG_HUGE)))
        return m;
    return 0;
}

}  // namespace

ErrorCode unit_power(const Value *u, const CalcReal &p, Value **result) {
    UnitOperand o;
    if (!operand_of(u, &o)) return E_INVALID_TYPE;
    UnitMap map;
    const int32_t n = real_to_int(p);
    // Comparing p with its int form tells the integer case from the root case. A p of 1e10 has no
    // int form and goes to root_degree, where 1/p rounds to 0, so it ends as E_INVALID_DATA.
    if (real_eq(p, real_from_int(n))) {
        if (o.length > 0 && !unit_parse_text(o.text, o.length, &map)) return E_INVALID_UNIT;
        // an exponent out of range could not be written back: a bad unit
        if (!unit_scale_exponents(&map, n)) return E_INVALID_UNIT;
    } else {
        const int32_t m = root_degree(p);
        if (m == 0) return E_INVALID_DATA;
        // Any negative base is refused, odd roots too: -8 to the power 1/3 gives E_INVALID_DATA.
        if (real_lt(o.number, real_from_int(0))) return E_INVALID_DATA;
        if (o.length > 0 && !unit_parse_text(o.text, o.length, &map)) return E_INVALID_UNIT;
        // With p 0.5, s^2 becomes s, while s^3 is refused because 3 does not divide by 2.
        if (!unit_divide_exponents(&map, m)) return E_INCONSISTENT_UNITS;
    }
    const std::string text = unit_format_map(map);
    CalcReal number = real_pow(o.number, p);
    // Must come before the range check, since the NaN itself carries the error code to report.
    if (real_isnan(number)) return static_cast<ErrorCode>(real_nan_error(number));
    if (ErrorCode err = unit_range_check(&number)) return err;
    return make_result(number, text.data(), static_cast<int32_t>(text.size()), result);
}

// ---- angles ----------------------------------------------------------------------------------

ErrorCode unit_angle_to_real(const Value *v, CalcReal *out) {
    CalcReal number, factor;
    std::string base;
    // unit_split_value returns false both for a wrong kind and for a bad unit; sorting out the
    // kind first lets its failure mean E_INVALID_UNIT.
    if (v == nullptr || (v->kind != VK_REAL && v->kind != VK_UNIT)) return E_INVALID_TYPE;
    if (!unit_split_value(v, &number, &base, &factor)) return E_INVALID_UNIT;
    // The factor brings the number into r before the mode conversion. A real or a dimensionless
    // value skips that conversion: a plain 30 stays 30 in whatever mode is current.
    if (base == "r")
        *out = real_rad_to_mode(real_mul(number, factor));
    else if (base.empty())
        *out = real_mul(number, factor);
    else
        return E_INCONSISTENT_UNITS;
    return E_NONE;
}
