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

#if !VORNAK_BINARY
#include <mpfr.h>
#endif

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
// For the complex formulas (complex_formula.cpp): x into out, exactly when
// x is an integer times a non-negative power of ten, else to 400 bits (out's
// precision is set); false for NaN and infinities.  And v rounded once to 34
// digits, infinite beyond the range.
bool real_to_mpfr(const CalcReal &x, mpfr_ptr out);
CalcReal real_from_mpfr(mpfr_srcptr v);
// x^y for a positive x.
CalcReal real_mpfr_pow(const CalcReal &x, const CalcReal &y);
#endif
