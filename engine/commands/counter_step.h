// The integer path of ISG and DSE: a counter ±ccccc.fffii held exactly with
// a small coefficient is stepped in 64-bit integers instead of about ten
// decimal operations.  The result is the same value, bit for bit, as the
// general path in program_control.cpp gives.
#pragma once

#include "core/command_handlers.h"
#include "numbers/real.h"

// Steps *value and sets *answer (12 Yes, 13 No) when the counter takes the
// integer path; returns false with *value and *answer untouched otherwise:
// NaNs, infinities, coefficients of 2^63 and up, more than 16 digits after
// the point, and (binary build) any value that is not an integer below 2^53.
bool counter_step_exact(CalcReal *value, bool is_isg, ErrorCode *answer);
