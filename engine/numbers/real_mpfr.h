// Accurate kernels of the decimal build on MPFR, for the arguments where the
// decimal library loses digits: huge trigonometric arguments, exponentials
// and powers beyond the binary double's range or with large exponents, the
// gamma function, and angles in degrees and grads.
//
// The decimal argument is converted exactly (its coefficient and power of
// ten), the function is computed with 200 bits, and the result is rounded
// once to 34 digits.  Overflow gives an infinity, underflow a subnormal or 0,
// as the library would.
#pragma once

#include "numbers/real.h"

// The functions by name (the binary build names them too, for code written
// once for both builds).
enum MpfrFunction : int { MPFR_FN_SIN, MPFR_FN_COS, MPFR_FN_TAN, MPFR_FN_EXP, MPFR_FN_GAMMA,
                          MPFR_FN_ASIN, MPFR_FN_ACOS, MPFR_FN_ATAN };

#if !VORNAK_BINARY
// f(x), x in radians for the trigonometric functions.
CalcReal real_mpfr_unary(MpfrFunction f, const CalcReal &x);
// With half_turn 180 (degrees) or 200 (grads): SIN, COS and TAN of the angle
// x in those units, and ASIN, ACOS and ATAN of x expressed in them.
CalcReal real_mpfr_angle(MpfrFunction f, const CalcReal &x, int half_turn);
// C(n, k) (comb) or n! / (n - k)! for whole n >= k >= 0, as the product of
// the factors worked with 256 bits and rounded once.
CalcReal real_mpfr_count(const CalcReal &n, const CalcReal &k, bool comb);
// The formulas of complex_formula.h (f a ComplexFormula) on the exact
// arguments with 264 bits, each part rounded once.
void real_mpfr_complex(int f, const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im);
void real_mpfr_complex_power(const CalcReal &yr, const CalcReal &yi, const CalcReal &x, CalcReal *re,
                             CalcReal *im);
// x^y for a positive x.
CalcReal real_mpfr_pow(const CalcReal &x, const CalcReal &y);
#endif
