// Commands that make matrices or compute with whole matrices: NEWMAT, DIM,
// DOT, CROSS, UVEC, FNRM, RNRM, RSUM, TRANS, DET and INVRT.  DET and INVRT
// run as interruptible jobs (matrix/linalg.h) and return 32 while they run.
//
// Overflow rule of these commands (not the matrix out-of-range option): an
// infinite result part becomes the largest finite value of its sign with
// flag 24 set, and is 2 "Out of Range" otherwise, the stack unchanged.
#pragma once

#include "core/command_table.h"
#include "numbers/real.h"

struct Value;

ErrorCode cmd_newmat(CommandArg *arg);
ErrorCode cmd_dim(CommandArg *arg);
ErrorCode cmd_dot(CommandArg *arg);
ErrorCode cmd_cross(CommandArg *arg);
ErrorCode cmd_uvec(CommandArg *arg);
ErrorCode cmd_fnrm(CommandArg *arg);
ErrorCode cmd_rnrm(CommandArg *arg);
ErrorCode cmd_rsum(CommandArg *arg);
ErrorCode cmd_trans(CommandArg *arg);
ErrorCode cmd_det(CommandArg *arg);
ErrorCode cmd_invrt(CommandArg *arg);

// The Frobenius norm of a real or complex matrix, scaled so that squares of
// large cells do not overflow: 1 for a text cell, 2 (without flag 24) when
// the norm itself overflows.  An all-zero matrix has norm 0.
ErrorCode mat_frobenius_norm(const Value *m, CalcReal *out);

// Completions of DET and INVRT: on success the result replaces X.
ErrorCode mat_det_done(ErrorCode code, Value *result);
ErrorCode mat_invert_done(ErrorCode code, Value *result);

extern const CommandBinding mat_command_bindings[];
extern const int mat_command_binding_count;
