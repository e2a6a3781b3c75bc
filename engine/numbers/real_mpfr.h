// Accurate kernels on MPFR.
//
// Decimal build: every real function of the command set.  The decimal
// argument is converted exactly (its coefficient and power of ten), the
// function is worked with 144 bits or more, and the result is rounded to 34
// digits once the error bound of the evaluation decides the rounding; when
// it does not, the work is repeated with twice the bits.  The result is
// therefore the correctly rounded one.  Overflow gives an infinity, underflow
// a subnormal or 0, as the library would.
//
// Binary build: the functions where the C library or the plain formula
// loses more than a unit of the double; worked with 128 bits and rounded to
// the nearest double.
#pragma once

#include "numbers/real.h"

#if !VORNAK_BINARY
#include <mpfr.h>
#endif

// The functions by name (the binary build names them too, for code written
// once for both builds).
enum MpfrFunction : int { MPFR_FN_SIN, MPFR_FN_COS, MPFR_FN_TAN, MPFR_FN_EXP, MPFR_FN_GAMMA,
                          MPFR_FN_ASIN, MPFR_FN_ACOS, MPFR_FN_ATAN, MPFR_FN_COT, MPFR_FN_EXPM1,
                          MPFR_FN_LN, MPFR_FN_LN1P, MPFR_FN_LOG10, MPFR_FN_SINH, MPFR_FN_COSH,
                          MPFR_FN_TANH, MPFR_FN_ASINH, MPFR_FN_ACOSH, MPFR_FN_ATANH,
                          MPFR_FN_FACTORIAL,   // of a whole x below 2^32
                          MPFR_FN_EXP10,
                          // for real_mpfr_angle only: the angle in radians, and radians in the units
                          MPFR_FN_RADIANS, MPFR_FN_UNITS };

// f(x), x in radians for the trigonometric functions.
CalcReal real_mpfr_unary(MpfrFunction f, const CalcReal &x);
// With half_turn 180 (degrees) or 200 (grads): SIN and COS of the angle x
// in those units, TAN of x folded into [0, half_turn / 2), and ASIN, ACOS
// and ATAN of x expressed in them; x converted to radians (MPFR_FN_RADIANS)
// or from radians to the units (MPFR_FN_UNITS).
CalcReal real_mpfr_angle(MpfrFunction f, const CalcReal &x, int half_turn);
// C(n, k) (comb) or n! / (n - k)! for whole n >= k >= 0, exact while it
// fits and else rounded once.
CalcReal real_mpfr_count(const CalcReal &n, const CalcReal &k, bool comb);
// (x - y) / y * 100, rounded once.
CalcReal real_mpfr_percent_change(const CalcReal &y, const CalcReal &x);

#if !VORNAK_BINARY
// For the complex formulas (complex_formula.cpp): x into out, exactly when
// x is an integer times a non-negative power of ten, else to 400 bits (out's
// precision is set); false for NaN and infinities.  And v rounded once to 34
// digits, infinite beyond the range.
bool real_to_mpfr(const CalcReal &x, mpfr_ptr out);
CalcReal real_from_mpfr(mpfr_srcptr v);
// x^y for finite x and y; a negative x takes a whole y (else a NaN).
CalcReal real_mpfr_pow(const CalcReal &x, const CalcReal &y);
#endif
