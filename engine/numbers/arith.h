// Typed arithmetic: the four operations and element-wise functions over whole
// values (reals, complex numbers, real and complex matrices; numbers with
// units go to the unit layer).
//
// X is the value entered last, Y the one below it; every binary operation
// computes Y op X.  Operands are never changed; every result is a new value
// owned by the caller.  A product or quotient of two matrices may run across
// later ticks, so multiply and divide deliver their outcome through an
// ArithCompletion instead of a result slot.
//
// Map of this header:
//   element-function shapes and the completion
//   the matrix operations
//   mappers
//   the four operations
//   the sixteen element functions
#pragma once

#include "numbers/errors.h"
#include "numbers/real.h"

struct Value;

// ---- element-function shapes and the completion ------------------------------
// One-argument functions: 0 means the output was written.
using ArithRealFn = ErrorCode (*)(const CalcReal &x, CalcReal *out);
using ArithComplexFn = ErrorCode (*)(const CalcReal &re, const CalcReal &im, CalcReal *out_re,
                                     CalcReal *out_im);
// Two-argument functions: X's parts first, then Y's, then the outputs.
using ArithBinRR = ErrorCode (*)(const CalcReal &x, const CalcReal &y, CalcReal *out);
using ArithBinXrYc = ErrorCode (*)(const CalcReal &x, const CalcReal &y_re, const CalcReal &y_im,
                                   CalcReal *out_re, CalcReal *out_im);
using ArithBinXcYr = ErrorCode (*)(const CalcReal &x_re, const CalcReal &x_im, const CalcReal &y,
                                   CalcReal *out_re, CalcReal *out_im);
using ArithBinCC = ErrorCode (*)(const CalcReal &x_re, const CalcReal &x_im, const CalcReal &y_re,
                                 const CalcReal &y_im, CalcReal *out_re, CalcReal *out_im);

// Receives the outcome of multiply or divide: the result (none unless code is
// 0) becomes the completion's to keep or free.  Its return value is what the
// whole operation reports.
using ArithCompletion = ErrorCode (*)(ErrorCode code, Value *result);

// The matrix layer's operations on two matrices, which may run across later
// ticks: left x right, and X with A X = B.  Installed by the engine's
// registration step; until then a product or quotient of two matrices ends
// with 36 "Internal Error" (never an element-by-element result).
struct ArithMatrixOps {
    ErrorCode (*multiply)(const Value *left, const Value *right, ArithCompletion done);
    ErrorCode (*divide)(const Value *b, const Value *a, ArithCompletion done);
};
void arith_register_matrix_ops(const ArithMatrixOps &ops);
const ArithMatrixOps &arith_matrix_ops();   // what is installed (none before the step)

// ---- mappers -----------------------------------------------------------------
// f over a real or every cell of a real matrix, g over a complex number or
// every element of a complex matrix; the kind never changes.  A unit is
// mapped through f only when units_allowed.  1 for a text cell, 36 for a kind
// not handled (or a function that is absent), 34 for memory, else the first
// element code.  On 0 *result holds the new value.
ErrorCode arith_map_unary(const Value *v, Value **result, ArithRealFn f, ArithComplexFn g,
                          bool units_allowed);
// Y op X element by element; a scalar pairs with every cell.  7 for two
// matrices of different sizes (before anything is allocated), 1 for a text
// cell in a real-matrix operand, 36 for other kinds, 34 for memory.
ErrorCode arith_map_binary(const Value *x, const Value *y, Value **result, ArithBinRR rr,
                           ArithBinXrYc xr_yc, ArithBinXcYr xc_yr, ArithBinCC cc);

// ---- the four operations -------------------------------------------------------
ErrorCode arith_add(const Value *x, const Value *y, Value **result);       // Y + X
ErrorCode arith_subtract(const Value *x, const Value *y, Value **result);  // Y - X
// Y x X and Y / X: the completion's code, or 32 while a matrix product or a
// linear solution (X Z = Y) goes on in later ticks.
ErrorCode arith_multiply(const Value *x, const Value *y, ArithCompletion completion);
ErrorCode arith_divide(const Value *x, const Value *y, ArithCompletion completion);

// ---- the sixteen element functions ---------------------------------------------
// Suffix: Y's kind, then X's (r real, c complex).  Every computed component
// that comes out infinite gives 2, or the largest finite value of its sign
// when flag 24 is set; a NaN component gives 39, 40 or 36 by its payload.
// Components only copied or negated are not tested.  Outputs may alias inputs.
ErrorCode arith_add_r_r(const CalcReal &x, const CalcReal &y, CalcReal *out);
ErrorCode arith_add_c_r(const CalcReal &x, const CalcReal &y_re, const CalcReal &y_im,
                        CalcReal *out_re, CalcReal *out_im);
ErrorCode arith_add_r_c(const CalcReal &x_re, const CalcReal &x_im, const CalcReal &y,
                        CalcReal *out_re, CalcReal *out_im);
ErrorCode arith_add_c_c(const CalcReal &x_re, const CalcReal &x_im, const CalcReal &y_re,
                        const CalcReal &y_im, CalcReal *out_re, CalcReal *out_im);
ErrorCode arith_sub_r_r(const CalcReal &x, const CalcReal &y, CalcReal *out);
ErrorCode arith_sub_c_r(const CalcReal &x, const CalcReal &y_re, const CalcReal &y_im,
                        CalcReal *out_re, CalcReal *out_im);
ErrorCode arith_sub_r_c(const CalcReal &x_re, const CalcReal &x_im, const CalcReal &y,
                        CalcReal *out_re, CalcReal *out_im);
ErrorCode arith_sub_c_c(const CalcReal &x_re, const CalcReal &x_im, const CalcReal &y_re,
                        const CalcReal &y_im, CalcReal *out_re, CalcReal *out_im);
ErrorCode arith_mul_r_r(const CalcReal &x, const CalcReal &y, CalcReal *out);
ErrorCode arith_mul_c_r(const CalcReal &x, const CalcReal &y_re, const CalcReal &y_im,
                        CalcReal *out_re, CalcReal *out_im);
ErrorCode arith_mul_r_c(const CalcReal &x_re, const CalcReal &x_im, const CalcReal &y,
                        CalcReal *out_re, CalcReal *out_im);
ErrorCode arith_mul_c_c(const CalcReal &x_re, const CalcReal &x_im, const CalcReal &y_re,
                        const CalcReal &y_im, CalcReal *out_re, CalcReal *out_im);
// Division: 3 for a divisor of 0 (complex: both parts 0).  Complex divisors
// use Smith's method.
ErrorCode arith_div_r_r(const CalcReal &x, const CalcReal &y, CalcReal *out);
ErrorCode arith_div_c_r(const CalcReal &x, const CalcReal &y_re, const CalcReal &y_im,
                        CalcReal *out_re, CalcReal *out_im);
ErrorCode arith_div_r_c(const CalcReal &x_re, const CalcReal &x_im, const CalcReal &y,
                        CalcReal *out_re, CalcReal *out_im);
ErrorCode arith_div_c_c(const CalcReal &x_re, const CalcReal &x_im, const CalcReal &y_re,
                        const CalcReal &y_im, CalcReal *out_re, CalcReal *out_im);

// Y / X for X = a + bi, Y = c + di by Smith's method, with no zero or
// overflow test (X must not be 0 + 0i).  Outputs may alias inputs.
void arith_smith_divide(const CalcReal &a, const CalcReal &b, const CalcReal &c, const CalcReal &d,
                        CalcReal *re, CalcReal *im);

// The largest finite value of a's sign when flag 24 is set and a is infinite;
// false when a is infinite and flag 24 clear (the caller reports 2).
bool arith_clamp_infinite(CalcReal *a);
