// Linear algebra on real and complex matrices that never blocks the
// calculator: solving A X = B, inversion, determinants and products.
//
// Each operation is a chain of jobs.  A start function checks its operands,
// allocates a job, installs the job's step function as the Continuation and
// returns 32; each later call of the step function does at most
// LU_SLICE_STEPS counted steps (multiply-adds, comparisons, exchanges or
// scalings) and saves its loop state in the job.  When a job ends (done,
// failed or interrupted with EXIT) its completion runs exactly once, and
// either starts the next job of the chain or hands the outcome to the
// caller's completion.  The operands are never changed.
//
// Only one operation can be in progress: the engine keeps one Continuation
// and runs no command while it is installed.
#pragma once

#include "numbers/errors.h"
#include "numbers/real.h"

struct Value;
struct RealMatrixValue;
struct ComplexMatrixValue;

constexpr int LU_SLICE_STEPS = 1000;

// The front end's preferences for matrix errors, plain settings the door's
// eng_set_ functions (and the tests) set through the two setters below.
struct MatrixErrorPrefs {
    bool singular_is_error = false;      // a zero pivot is 26 instead of a tiny pivot
    bool out_of_range_is_error = false;  // an overflowing element of a product or solution is 2
                                         // (unless flag 24), instead of the largest finite value
};
namespace linalg_detail { extern MatrixErrorPrefs prefs; }   // written by linalg.cpp only
inline const MatrixErrorPrefs &mat_error_prefs() { return linalg_detail::prefs; }
void mat_set_singular_is_error(bool on);
void mat_set_out_of_range_is_error(bool on);

// The caller's completion: (error, result or none); what it returns is the
// result of the whole operation.  The result belongs to the completion.
using MatDoneFn = ErrorCode (*)(ErrorCode code, Value *result);
using LuDoneFn = ErrorCode (*)(ErrorCode code, RealMatrixValue *lu, int *pivots, const CalcReal &det);
using LuComplexDoneFn = ErrorCode (*)(ErrorCode code, ComplexMatrixValue *lu, int *pivots,
                                      const CalcReal &det_re, const CalcReal &det_im);
using BackSubDoneFn = ErrorCode (*)(ErrorCode code, Value *lu, int *pivots, Value *b);

// X with A X = B: A square n x n, B n x m (7 otherwise).  X is real only
// when both are.
ErrorCode mat_divide(const Value *b, const Value *a, MatDoneFn done);
// left x right: left's columns must equal right's rows (7).
ErrorCode mat_multiply(const Value *left, const Value *right, MatDoneFn done);
// The inverse; check and memory failures before the decomposition are
// returned without calling done.
ErrorCode mat_invert(const Value *m, MatDoneFn done);
// The determinant as a new real or complex number; a zero pivot always ends
// the decomposition (determinant 0) whatever the singular-matrix option says.
ErrorCode mat_determinant(const Value *m, MatDoneFn done);

// The jobs themselves: decompose in place, solve in place into b.
ErrorCode lu_start_real(RealMatrixValue *matrix, int *pivots, LuDoneFn done);
ErrorCode lu_start_complex(ComplexMatrixValue *matrix, int *pivots, LuComplexDoneFn done);
ErrorCode lu_start_backsub_real(RealMatrixValue *lu, int *pivots, RealMatrixValue *b, BackSubDoneFn done);
ErrorCode lu_start_backsub_real_complex(RealMatrixValue *lu, int *pivots, ComplexMatrixValue *b,
                                        BackSubDoneFn done);
ErrorCode lu_start_backsub_complex(ComplexMatrixValue *lu, int *pivots, ComplexMatrixValue *b,
                                   BackSubDoneFn done);

// The pivot put in place of a zero one, from the row's largest magnitude.
CalcReal lu_tiny_pivot(const CalcReal &scale);

// True while a job of this module is installed.
bool mat_job_active();

// Installs the product and the linear solution with the arithmetic
// (arith_register_matrix_ops).  Called by the engine's registration step.
void linalg_register();
