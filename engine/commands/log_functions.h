// Logarithms, exponentials, roots and powers: LOG, 10^X, LN, E^X, SQRT, X^2,
// 1/X, Y^X, E^X-1, LN1+X, C.LN1+X and C.E^X-1.  A real outside a function's
// real domain gives a complex result unless flag 74 (real results only) is
// set; a real-matrix cell outside it always fails with "Invalid Data".
#pragma once

#include "core/command_table.h"
#include "numbers/real.h"

// Element callbacks (see commands/num_map.h).
ErrorCode num_log_real(const CalcReal &x, CalcReal *out);
ErrorCode num_log_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im);
ErrorCode num_10_pow_x_real(const CalcReal &x, CalcReal *out);
ErrorCode num_10_pow_x_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im);
ErrorCode num_ln_real(const CalcReal &x, CalcReal *out);
ErrorCode num_e_pow_x_real(const CalcReal &x, CalcReal *out);
ErrorCode num_e_pow_x_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im);
ErrorCode num_sqrt_real(const CalcReal &x, CalcReal *out);
ErrorCode num_x_pow_2_real(const CalcReal &x, CalcReal *out);
ErrorCode num_x_pow_2_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im);
ErrorCode num_1_over_x_real(const CalcReal &x, CalcReal *out);
ErrorCode num_e_pow_x_minus_1_real(const CalcReal &x, CalcReal *out);
ErrorCode num_c_e_pow_x_minus_1_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im);
ErrorCode num_ln1_plus_x_real(const CalcReal &x, CalcReal *out);
ErrorCode num_c_ln1_plus_x_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im);
