// The flag commands SF, CF, FS?, FC?, FS?C, FC?C, the tests of X against
// zero and against Y, the kind tests REAL?, CPX?, STR?, MAT?, and DIM?.
// A test answers 12 (Yes) or 13 (No) and leaves the stack alone: a running
// program skips its next step after No (unless that step is END).
#pragma once

#include "core/command_table.h"
#include "core/errors.h"

// Flag n, 0 to 99 (IND forms resolved): 6 for a stack register or 100 and up,
// 1 for a name; SF, CF, FS?C and FC?C refuse the system flags 36-80 with 11.
// The computed flags answer from the state they stand for.
ErrorCode cmd_sf(CommandArg *arg);
ErrorCode cmd_cf(CommandArg *arg);
ErrorCode cmd_fs_q(CommandArg *arg);
ErrorCode cmd_fc_q(CommandArg *arg);
ErrorCode cmd_fs_q_c(CommandArg *arg);
ErrorCode cmd_fc_q_c(CommandArg *arg);

// X (real, or a unit value's number whatever its unit) against 0.
ErrorCode cmd_x_eq_0_q(CommandArg *arg);
ErrorCode cmd_x_ne_0_q(CommandArg *arg);
ErrorCode cmd_x_lt_0_q(CommandArg *arg);
ErrorCode cmd_x_gt_0_q(CommandArg *arg);
ErrorCode cmd_x_le_0_q(CommandArg *arg);
ErrorCode cmd_x_ge_0_q(CommandArg *arg);
// X against Y: equality of any kinds; the order of reals and unit values
// (unit values are converted to a common unit; 45 when they do not match).
ErrorCode cmd_x_eq_y_q(CommandArg *arg);
ErrorCode cmd_x_ne_y_q(CommandArg *arg);
ErrorCode cmd_x_lt_y_q(CommandArg *arg);
ErrorCode cmd_x_gt_y_q(CommandArg *arg);
ErrorCode cmd_x_le_y_q(CommandArg *arg);
ErrorCode cmd_x_ge_y_q(CommandArg *arg);

ErrorCode cmd_real_q(CommandArg *arg);
ErrorCode cmd_cpx_q(CommandArg *arg);
ErrorCode cmd_str_q(CommandArg *arg);
ErrorCode cmd_mat_q(CommandArg *arg);   // a real or a complex matrix
// Y := rows, X := columns; the matrix goes to LASTx.
ErrorCode cmd_dim_q(CommandArg *arg);

// 12 for true, 13 for false.
inline ErrorCode test_answer(bool yes) { return yes ? E_YES : E_NO; }

#include "core/command_handlers.h"
