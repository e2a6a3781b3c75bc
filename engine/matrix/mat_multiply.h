// Matrix product and linear solution for typed arithmetic: Y x X and the Z
// with X Z = Y.  Both check their operands and allocate everything first
// (failures reach the completion at once), then run as a job that does at
// most MAT_STEPS_PER_CALL inner steps a call and ends by calling the
// completion with (0, result), (30, none) when interrupted, or an error.
//
// With mat_deferred set the job is installed as the Continuation and the call
// returns 32; the run loop drives it.  With it clear the job runs to its end
// inside the call, whose result is then the completion's.
#pragma once

#include "core/errors.h"
#include "numbers/arith.h"

struct Value;

constexpr int MAT_STEPS_PER_CALL = 1000;

extern bool mat_deferred;        // run as the Continuation (needs the run loop)
extern bool mat_range_error;     // the matrix out-of-range option: an infinite element is 2
                                 // with flag 24 clear, instead of the largest finite value
extern bool mat_singular_error;  // a zero pivot is 26 instead of a tiny pivot

// Y x X: 7 when Y's columns differ from X's rows, 1 for a text cell, 34 for
// memory.  The product is complex when either operand is.
ErrorCode mat_multiply(const Value *y, const Value *x, ArithCompletion completion);
// Z with X Z = Y: 7 unless X is square with as many rows as Y, 1 for a text
// cell, 34 for memory; 26 for a zero pivot under mat_singular_error.
ErrorCode mat_divide(const Value *y, const Value *x, ArithCompletion completion);
// True while a product or solution job waits for its next call.
bool mat_job_active();
