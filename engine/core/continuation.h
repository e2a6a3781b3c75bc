// A long operation that is not a program (printing, listings, amortization,
// LU decompositions, matrix products, equation-editor printing) runs in
// bounded chunks, one per runner tick, through a Continuation.
#pragma once

#include "numbers/errors.h"

// Each call with false does one bounded chunk and returns 32 (E_INTERRUPTIBLE)
// while unfinished; the call with true aborts the operation.
using Continuation = ErrorCode (*)(bool interrupted);

// The long operation now running (one at a time).  Kept by the run loop;
// the operations start and end it through the functions below.
struct ContinuationState {
    Continuation continuation = nullptr;  // none when no long operation runs
    // Unshifted R/S aborts the operation as EXIT does (print commands, listings).
    bool continuation_rs_abort = false;
};

namespace run_detail { extern ContinuationState job; }   // written by the run loop's functions only
inline Continuation continuation_job() { return run_detail::job.continuation; }
inline bool continuation_rs_aborts() { return run_detail::job.continuation_rs_abort; }

void continuation_begin(Continuation step);   // whether R/S aborts it stays as it was
void continuation_end();
void continuation_set_rs_abort(bool aborts);
