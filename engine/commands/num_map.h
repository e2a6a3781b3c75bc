// What the one-argument number functions share: running an element function
// pair over X (a real, a complex number, every cell of a real or complex
// matrix), the overflow rule for each computed part, the angle mode, and
// putting a new real or complex result into X.
//
// A real callback takes x and writes one result; a complex callback takes
// the two parts and writes two.  Either returns 0 or the error that ends the
// command; a failed command leaves X, the stack and LASTx as they were.
#pragma once

#include "numbers/errors.h"
#include "numbers/arith.h"
#include "numbers/complex_formula.h"
#include "numbers/real.h"

// f or g over X through arith_map_unary; the new value replaces X (the old X
// goes to LASTx).  Units go through f only when units_allowed.
ErrorCode num_map_x(ArithRealFn f, ArithComplexFn g, bool units_allowed);

// The overflow rule for one computed part: an infinity becomes the largest
// finite value of its sign with flag 24 set, else E_OUT_OF_RANGE.
ErrorCode num_range(CalcReal *part);
// Both parts, the real part first.
ErrorCode num_range2(CalcReal *re, CalcReal *im);

// The angle mode: radians when flag 43 is set, else grads when flag 42 is
// set, else degrees.
enum NumAngleMode : int { ANGLE_DEG, ANGLE_RAD, ANGLE_GRAD };
NumAngleMode num_angle_mode();

// A new real or complex value replaces X; E_INSUFFICIENT_MEMORY when it
// cannot be made (nothing changes then).
ErrorCode num_real_to_x(const CalcReal &x);
ErrorCode num_complex_to_x(const CalcReal &re, const CalcReal &im);

// The general case of a complex function by its formula, each part under
// the overflow rule (real part first).
ErrorCode num_formula_result(ComplexFormula f, const CalcReal &a, const CalcReal &b, CalcReal *re,
                             CalcReal *im);
// The rows of complex TAN (f CF_TAN) and TANH (CF_TANH) after the zero
// parts: NaN parts, a denominator of 0 (HUGE parts with flag 24, else
// E_OUT_OF_RANGE), an infinite one (1 with the sign of the hyperbolic
// argument in the hyperbolic part), else the formula.
ErrorCode num_tan_general(ComplexFormula f, const CalcReal &a, const CalcReal &b, CalcReal *re,
                          CalcReal *im);

// -x, but +0 for a zero (a part shown as "-0" would read as a sign error).
CalcReal num_neg0(const CalcReal &x);
