// SIN, COS, TAN, ASIN, ACOS and ATAN.  Real arguments and real results
// follow the angle mode; complex ones are always in radians.  The inverse
// functions of a real outside [-1, 1] give complex results unless flag 74
// (real results only) is set.
#pragma once

#include "core/command_table.h"
#include "numbers/real.h"

// Element callbacks (see commands/num_map.h).
ErrorCode num_sin_real(const CalcReal &x, CalcReal *out);
ErrorCode num_sin_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im);
ErrorCode num_cos_real(const CalcReal &x, CalcReal *out);
ErrorCode num_cos_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im);
ErrorCode num_tan_real(const CalcReal &x, CalcReal *out);
ErrorCode num_tan_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im);
ErrorCode num_asin_real(const CalcReal &x, CalcReal *out);
ErrorCode num_asin_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im);
ErrorCode num_acos_real(const CalcReal &x, CalcReal *out);
ErrorCode num_acos_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im);
ErrorCode num_atan_real(const CalcReal &x, CalcReal *out);
ErrorCode num_atan_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im);
