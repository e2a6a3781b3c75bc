// SINH, COSH, TANH, ASINH, ACOSH and ATANH; independent of the angle mode.
// ACOSH and ATANH of a real outside their real domain give complex results
// unless flag 74 (real results only) is set.
#pragma once

#include "core/command_table.h"
#include "numbers/real.h"

// Element callbacks (see commands/num_map.h).
ErrorCode num_sinh_real(const CalcReal &x, CalcReal *out);
ErrorCode num_sinh_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im);
ErrorCode num_cosh_real(const CalcReal &x, CalcReal *out);
ErrorCode num_cosh_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im);
ErrorCode num_tanh_real(const CalcReal &x, CalcReal *out);
ErrorCode num_tanh_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im);
ErrorCode num_asinh_real(const CalcReal &x, CalcReal *out);
ErrorCode num_asinh_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im);
ErrorCode num_acosh_real(const CalcReal &x, CalcReal *out);
ErrorCode num_acosh_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im);
ErrorCode num_atanh_real(const CalcReal &x, CalcReal *out);
