// The numeric integrator over programs: Romberg integration on a variable
// mapped so that the ends of the interval are never evaluated.  Like the
// solver it never loops by itself: each abscissa is stored into the
// variable, a -3 marker frame is pushed and the integrand runs as a program;
// its return to the marker calls integ_step.  The limits and the accuracy
// come from the variables "LLIM", "ULIM" and "ACC".
#pragma once

#include "numbers/errors.h"

struct Value;

// The integration variable chosen by INTEG or the variable menu; length 0 none.
void integ_set_variable(const char *name, int length);
void integ_get_variable(char *name, int *length);   // 7 bytes
// The integrator's function becomes a copy of the equation (34 when it
// cannot be made: then none); a chosen program stays, the equation goes first.
ErrorCode integ_set_equation(const Value *equation);
// The function PGMINT or EQNINT chose: its label (length 0 none) and a duplicate of
// its equation (none when it has none; the caller owns it).
void integ_get_function(char *name, int *length, Value **equation);

// An integration runs: its -3 marker is on the return stack, or the solve it
// started for a list integrand is running (that solve returns to it).
bool integ_is_active();

// Starts integrating over the variable (1-7 bytes).  marker 0 for INTEG
// (control goes back to the current program position), -5 for the plot.
// list: a list integrand {name, guess1, guess2, slot} whose value at each
// point is the root of a solve for name, taken over; or none.  29 when the
// first evaluation was started, 28 while another integration is active, else
// an error.  At the end X holds the integral and Y the error estimate.
ErrorCode integ_start(int marker, const char *name, int length, Value *list);
// The integrand returned to the marker (or a solve for a list integrand
// ended) with its value in X.  stop: the return reached the step-over level.
ErrorCode integ_step(bool stop);
// A solve for a list integrand failed: the integration ends with its error.
ErrorCode integ_abort(ErrorCode error);
