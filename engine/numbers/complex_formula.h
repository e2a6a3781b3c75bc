// The general-case formulas of the complex elementary functions, for the
// callers that have already dealt with their special cases (a zero part
// where the result must be exact, an error, an overflowing modulus).
//
// Both builds evaluate each formula in MPFR on the exact arguments, with
// well over twice the digits of the build's numbers (more where an argument
// of a sine or cosine is the product of a large number: the angle is then
// held to the same number of bits below the point), and round each part
// once.  So each part is within an ulp of the exact part unless the formula
// cancels more than those extra digits, which the cancellation-free forms
// below keep from happening near the branch points and the unit circle.
// Parts may come out infinite or as 0 beyond the build's range; callers apply
// the overflow rule.
#pragma once

#include "numbers/real.h"

enum ComplexFormula : int {
    CF_SIN,      // (sin a cosh b, cos a sinh b)
    CF_COS,      // (cos a cosh b, -sin a sinh b)
    CF_TAN,      // (sin a cos a, sinh b cosh b) / (cos^2 a + sinh^2 b)
    CF_SINH,     // (sinh a cos b, cosh a sin b)
    CF_COSH,     // (cosh a cos b, sinh a sin b)
    CF_TANH,     // (sinh a cosh a, sin b cos b) / (sinh^2 a + cos^2 b)
    CF_EXP,      // e^a (cos b, sin b)
    CF_EXP10,    // 10^a (cos t, sin t), t = b ln 10
    CF_LOG10,    // (log10 |z|, arg z / ln 10), with ln |z| as in CF_LN
    CF_SQRT,     // principal root: d = sqrt((|z| + |a|) / 2), e = b / 2d, by quadrant
    CF_INVERSE,  // (a, -b) / (a^2 + b^2)
    CF_SQUARE,   // (a^2 - b^2, 2ab)
    CF_LN,       // (ln |z|, arg z); near |z| = 1, log1p((M - 1)(M + 1) + n^2) / 2
    CF_ASINH,    // through sqrt(1 + iz) and sqrt(1 - iz) (the kernel's step 3)
    CF_ACOSH,    // through sqrt(z - 1) and sqrt(z + 1)
    CF_ATANH,    // log1p(4p / ((1 - p)^2 + q^2)) / 4, atan2(2q, (1 + p)(1 - p) - q^2) / 2
                 // with p = |a|, q = |b|, signed as a and b (also for b = 0, |a| > 1)
    CF_LN1P,     // ln(1 + z): log1p(a(2 + a) + b^2) / 2, atan2(b, 1 + a)
    CF_EXPM1,    // e^z - 1: (expm1(a) cos b - 2 sin^2(b/2), e^a sin b)
};

void real_complex_formula(ComplexFormula f, const CalcReal &a, const CalcReal &b, CalcReal *re,
                          CalcReal *im);

// (m cos(t x), m sin(t x)) with m = |y|^x and t = arg y (pi for a negative
// real y): the general path of a complex or negative base to a real power.
void real_complex_power(const CalcReal &yr, const CalcReal &yi, const CalcReal &x, CalcReal *re,
                        CalcReal *im);

// (yr + i yi)^n for |n| <= 256 by squaring and multiplying with the extra
// digits (exact where the parts of every power stay within them, as for small
// Gaussian integers), then for a negative n the reciprocal.  false, with
// nothing written, when a part leaves the build's range or the power is 0
// and n < 0: the general path takes over.
bool real_complex_power_int(const CalcReal &yr, const CalcReal &yi, int n, CalcReal *re, CalcReal *im);

// e^(x ln y) for a complex x = c + id and y != 0, ln y with arg y = pi for a
// negative real y.  false, with nothing written, when a part leaves the
// build's range: the caller's overflow rule decides.
bool real_complex_power_complex(const CalcReal &yr, const CalcReal &yi, const CalcReal &c,
                                const CalcReal &d, CalcReal *re, CalcReal *im);
