// A long operation that is not a program (printing, listings, amortization,
// LU decompositions, matrix products, equation-editor printing) runs in
// bounded chunks, one per runner tick, through a Continuation.
#pragma once

#include "core/errors.h"

// Each call with false does one bounded chunk and returns 32 (E_INTERRUPTIBLE)
// while unfinished; the call with true aborts the operation.
using Continuation = ErrorCode (*)(bool interrupted);

extern Continuation continuation;   // none when no long operation runs
// Unshifted R/S aborts the operation as EXIT does (print commands, listings).
extern bool continuation_rs_abort;
