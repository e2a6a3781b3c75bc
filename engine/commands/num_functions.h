// The number functions: %, PI, ->DEG, ->RAD, ->HR, ->HMS, ->REC, ->POL, IP,
// FP, RND, TRUNC, ABS, SIGN and MOD, and the rounding to the display format
// that the finance commands share.
#pragma once

#include "core/command_table.h"
#include "numbers/real.h"

// Element callbacks (see commands/num_map.h).
ErrorCode num_to_deg_real(const CalcReal &x, CalcReal *out);
ErrorCode num_to_rad_real(const CalcReal &x, CalcReal *out);
ErrorCode num_to_hr_real(const CalcReal &x, CalcReal *out);
ErrorCode num_to_hms_real(const CalcReal &x, CalcReal *out);
ErrorCode num_ip_real(const CalcReal &x, CalcReal *out);
ErrorCode num_fp_real(const CalcReal &x, CalcReal *out);
// Round (or cut) to 10^d as the display format counts digits; the scale
// and the offset are set by num_round_x and num_round_to_display just
// before use.
ErrorCode num_rnd_real(const CalcReal &x, CalcReal *out);
ErrorCode num_rnd_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im);
ErrorCode num_sign_cpx(const CalcReal &a, const CalcReal &b, CalcReal *re, CalcReal *im);

// The body of RND (truncate false) and TRUNC (truncate true) on X.
ErrorCode num_round_x(CommandArg *arg, bool truncate);
// number as the display shows it: unchanged in ALL, else rounded to the
// display digits; E_OUT_OF_RANGE when the rounding carries past the top.
ErrorCode num_round_to_display(const CalcReal &number, CalcReal *output);
// 10^d and the like as a binary double.
double num_pow_int(int exponent, double base);
