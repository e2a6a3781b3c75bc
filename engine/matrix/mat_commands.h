// Commands that make matrices or compute with whole matrices: NEWMAT, DIM,
// DOT, CROSS, UVEC, FNRM, RNRM, RSUM, TRANS, DET and INVRT, and the
// simultaneous equations: SIMQ with MATA, MATB and MATX.  DET, INVRT and
// MATX run as interruptible jobs (matrix/linalg.h) and return 32 while they
// run.
//
// Overflow rule of these commands (not the matrix out-of-range option): an
// infinite result part becomes the largest finite value of its sign with
// flag 24 set, and is 2 "Out of Range" otherwise, the stack unchanged.
#pragma once

#include "core/command_table.h"
#include "numbers/real.h"

struct Value;

ErrorCode cmd_simq(CommandArg *arg);   // makes "MATA", "MATB", "MATX" for n unknowns
ErrorCode cmd_mata(CommandArg *arg);   // the editor on "MATA"
ErrorCode cmd_matb(CommandArg *arg);   // the editor on "MATB"
ErrorCode cmd_matx(CommandArg *arg);   // solves MATA x MATX = MATB, the editor on "MATX"

// The Frobenius norm of a real or complex matrix, scaled so that squares of
// large cells do not overflow: 1 for a text cell, 2 (without flag 24) when
// the norm itself overflows.  An all-zero matrix has norm 0.
ErrorCode mat_frobenius_norm(const Value *m, CalcReal *out);

// Completions of DET and INVRT: on success the result replaces X.
ErrorCode mat_det_done(ErrorCode code, Value *result);
ErrorCode mat_invert_done(ErrorCode code, Value *result);

// The keys of the equations' menu: 0 MATA, 1 MATB (the editor on them),
// 2 MATX (the solution, then the editor on it).
ErrorCode mat_simq_key(int which);
// MATX's completion: stores the solution as "MATX" and opens the editor on it.
ErrorCode mat_simq_done(ErrorCode code, Value *result);
// The editor's first X after MATX, owned here while the solution runs; none
// otherwise.
const Value *mat_simq_prepared();
