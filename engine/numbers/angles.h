// Angles: conversion between radians and the angle mode, rectangular and
// polar coordinates, and sine, cosine and tangent of angles in degrees and
// grads with exact results at the quadrant points.
//
// The angle mode is radians when flag 43 is set, else grads when flag 42 is
// set, else degrees.  Only real_tan_deg_grad reports an error; the others
// return what the number library computes (NaN for a NaN or infinite angle).
#pragma once

#include "numbers/errors.h"
#include "numbers/real.h"

// ---- conversions ----------------------------------------------------------------
// The angle in radians expressed in the current mode.
CalcReal real_rad_to_mode(const CalcReal &rad);
// Radians to degrees and back, whatever the mode (->DEG, ->RAD).
CalcReal real_rad_to_deg(const CalcReal &rad);
CalcReal real_deg_to_rad(const CalcReal &deg);

// Radius and angle (current mode) of the point (x, y).  On the axes the
// angle is exactly 0, a quarter turn or a half turn and the radius |x| or |y|;
// an overflowing radius is infinite (callers test it).  The results may
// alias the arguments.
void real_rect_to_polar(const CalcReal &x, const CalcReal &y, CalcReal *radius, CalcReal *angle);
// x and y of the point at radius r and the angle (current mode).  Degrees and
// grads give exact 0 and +-1 factors at the quadrant points; radians go
// straight to the library, so cos(pi/2) stays a tiny non-zero number.
void real_polar_to_rect(const CalcReal &r, const CalcReal &angle, CalcReal *x, CalcReal *y);

// ---- sine and cosine in degrees and grads -------------------------------------------
// selector 1 gives the sine, anything else the cosine.  Multiples of a
// quarter turn give exactly 0 or +-1, and 45 degrees (50 grads) exactly the
// rounded square root of 0.5.
CalcReal real_sincos_deg(const CalcReal &deg, int selector);
CalcReal real_sincos_grad(const CalcReal &grad, int selector);
CalcReal real_sin_deg(const CalcReal &deg);
CalcReal real_cos_deg(const CalcReal &deg);
CalcReal real_sin_grad(const CalcReal &grad);
CalcReal real_cos_grad(const CalcReal &grad);

// ---- tangent ---------------------------------------------------------------------
// The tangent of the angle in the current mode, or in radians when
// force_radians is set.  An odd multiple of 90 degrees (100 grads), or a NaN
// or infinite tangent, gives E_OUT_OF_RANGE, or with flag 24 the result
// REAL_POS_HUGE (whatever the sign of the angle) and 0.  The result is
// written only when 0 is returned.
ErrorCode real_tan_deg_grad(const CalcReal &angle, CalcReal *result, bool force_radians);
