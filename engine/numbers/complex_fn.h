// Elementary functions of a complex number a + ib held as two CalcReals.
//
// Each kernel writes the real and imaginary parts of its result to the two
// slots (which may alias a and b) and returns an ErrorCode; on an error
// nothing is written.  Points where a part is zero are handled on their own so
// that real arguments give imaginary parts of exactly 0, +-pi/2 or pi.
//
// The inverse trigonometric functions are rotations of these, done by the
// commands:
//   asin(x + iy): (p, q) = real_complex_asinh(-y, x), result (q, -p)
//   acos(x + iy): (p, q) = real_complex_acosh(x, y), result (-q, p) when
//                 y < 0, or y = 0 and x > 1; otherwise (q, -p)
//   atan(x + iy): (p, q) = real_complex_atanh(y, -x), result (-q, p)
//
// In the binary build these forward to the bin_complex_* kernels.
#pragma once

#include "numbers/errors.h"
#include "numbers/real.h"

// Principal square root (real part >= 0).  Never fails.
ErrorCode real_complex_sqrt(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im);
// 1 / (a + ib) by division through the larger part.  E_DIVIDE_BY_0 for 0;
// a part that overflows gives E_OUT_OF_RANGE, or with flag 24 the largest
// finite number of its sign.
ErrorCode real_complex_inverse(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im);
// Principal logarithm, imaginary part in (-pi, pi].  E_INVALID_DATA for 0.
ErrorCode real_complex_ln(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im);
// Inverse hyperbolic sine.  Never fails.
ErrorCode real_complex_asinh(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im);
// Inverse hyperbolic cosine (real part >= 0).  Never fails.
ErrorCode real_complex_acosh(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im);
// Inverse hyperbolic tangent.  E_INVALID_DATA at +-1 + 0i.  On the real axis
// beyond the poles the imaginary part is -pi/2 for a > 1 and pi/2 for a < -1.
ErrorCode real_complex_atanh(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im);
