// The general-case formulas of the complex elementary functions, for the
// callers that have already dealt with their special cases (a zero part, a
// denominator of 0, an overflowing modulus).
//
// The decimal build evaluates each formula on the exact arguments with 264
// bits and rounds each part once, so that the parts are as good as the real
// functions; the binary build multiplies the C library's values.  Parts may
// come out infinite; callers apply the overflow rule.
#pragma once

#include "numbers/real.h"

enum ComplexFormula : int {
    CF_SIN,    // (sin a cosh b, cos a sinh b)
    CF_COS,    // (cos a cosh b, -sin a sinh b)
    CF_TAN,    // (sin a cos a, sinh b cosh b) / (cos^2 a + sinh^2 b)
    CF_SINH,   // (sinh a cos b, cosh a sin b)
    CF_COSH,   // (cosh a cos b, sinh a sin b)
    CF_TANH,   // (sinh a cosh a, sin b cos b) / (sinh^2 a + cos^2 b)
    CF_EXP,    // e^a (cos b, sin b)
    CF_EXP10,  // 10^a (cos t, sin t), t = b ln 10
    CF_LOG10,  // (log10 |z|, arg z / ln 10)
};

void real_complex_formula(ComplexFormula f, const CalcReal &a, const CalcReal &b, CalcReal *re,
                          CalcReal *im);

// (m cos(t x), m sin(t x)) with m = |y|^x and t = arg y (pi for a negative
// real y): the general path of a complex or negative base to a real power.
void real_complex_power(const CalcReal &yr, const CalcReal &yi, const CalcReal &x, CalcReal *re,
                        CalcReal *im);
