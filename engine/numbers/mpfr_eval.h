// The MPFR evaluations behind the accurate kernels of both builds.
//
// Each writes f of its arguments into r, worked with r's precision (and a
// few guard bits for the intermediate steps), and returns a bound on the
// error of r in units of its last place: 0 when r is exact.  The decimal
// build raises the precision until the bound decides the 34-digit rounding;
// the binary build rounds one evaluation with 64 bits beyond a double.
#pragma once

#include <mpfr.h>

#include "numbers/real_mpfr.h"

// f(x), x in radians for the trigonometric functions.
int mpfr_eval_unary(MpfrFunction f, mpfr_ptr r, mpfr_srcptr x);
// SIN, COS and TAN of the angle x in units of half_turn per half turn
// (x already folded into [0, half_turn / 2] for TAN); ASIN, ACOS and ATAN of
// x in those units.  MPFR_FN_COT stands for the tangent of the complement
// of x, which keeps its digits near the pole; MPFR_FN_RADIANS and
// MPFR_FN_UNITS for the conversions alone.
int mpfr_eval_angle(MpfrFunction f, mpfr_ptr r, mpfr_srcptr x, int half_turn);
// C(n, k) (comb) or n! / (n - k)! for whole n >= k >= 0 and k below 2^32:
// the product of the factors, exact while r's precision holds it.
int mpfr_eval_count(mpfr_ptr r, mpfr_srcptr n, unsigned long k, bool comb);
// (x - y) / y * 100.
int mpfr_eval_percent_change(mpfr_ptr r, mpfr_srcptr y, mpfr_srcptr x);
