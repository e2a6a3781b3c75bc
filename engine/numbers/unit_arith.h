// Values with units: splitting a value into number, base text and factor,
// conversion of one value into another's unit, comparison, and the
// arithmetic of typed values where X or Y carries a unit (the other being a
// unit value or a real).  Built on the text-and-number layer of
// unit_convert.h.
//
// Binary operations compute Y op X, X being the value entered last.
// Operands are never changed; on failure *result is left untouched and
// nothing stays allocated.  Operands other than reals and unit values give
// 4 (callers only pass those two kinds).
//
// Codes: 2 an infinite result with flag 24 clear (with it the result
// clamps to the largest finite value of its sign); 3 unit division by 0;
// 5 a bad exponent or the root of a negative number; 34 no memory for the
// result; 45 incompatible units or a root whose exponents do not divide;
// 46 a unit text that does not parse or reduce.
#pragma once

#include <string>

#include "numbers/errors.h"
#include "numbers/real.h"

struct Value;

// The number, base text and factor of a real (its number, "", 1) or of a
// unit value.  False when the unit text does not parse or reduce, or the
// value is of another kind.
bool unit_split_value(const Value *v, CalcReal *number, std::string *base, CalcReal *factor);

// The number of b expressed in a's unit (a's own number is not used): 46,
// 45, 2 as unit_convert_number.
ErrorCode unit_convert(const Value *a, const Value *b, CalcReal *out);

// 12 when a op b holds, else 13, for the operator letters below; 36 for
// any other letter.
ErrorCode unit_compare_numbers(const CalcReal &a, const CalcReal &b, char op);

// 12 when a stands in relation op to b, else 13.  b is converted into a's
// unit, or when that overflows (2) a into b's; flag 24 is cleared meanwhile
// so that overflow is seen.  op: 'E' =, 'G' >, 'L' <, 'g' >=, 'l' <=; any
// other letter 36.  Conversion errors are returned.
ErrorCode unit_compare(const Value *a, const Value *b, char op);

// Y + X and Y - X in X's unit (Y converted first, temperatures with their
// offsets); a real when X is a real.
ErrorCode unit_add(const Value *x, const Value *y, Value **result);
ErrorCode unit_subtract(const Value *x, const Value *y, Value **result);
ErrorCode unit_add_sub(const Value *x, const Value *y, bool add, Value **result);

// Y * X, Y / X and Y MOD X with the combined unit text, without conversion
// (1 m * 1 ft is 1 ft*m); a real when the units cancel.
ErrorCode unit_multiply(const Value *x, const Value *y, Value **result);
ErrorCode unit_divide(const Value *x, const Value *y, Value **result);
ErrorCode unit_modulo(const Value *x, const Value *y, Value **result);
enum UnitMulDivOp : int { UNIT_OP_MULTIPLY = 0, UNIT_OP_DIVIDE = 1, UNIT_OP_MOD = 2 };
ErrorCode unit_apply_muldiv(const Value *x, const Value *y, int op, Value **result);

// u^p for an integer p or the reciprocal of an integer (0.5, 1/3); u a unit
// value or a real.  A NaN number (0 to a negative power) gives the code the
// NaN stands for (real_nan_error).
ErrorCode unit_power(const Value *u, const CalcReal &p, Value **result);

// An angle with a unit (base text r) as a number in the current angle mode,
// a dimensionless value as its number times its factor; other units 45.
ErrorCode unit_angle_to_real(const Value *v, CalcReal *out);
