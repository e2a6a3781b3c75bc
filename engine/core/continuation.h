// The one long operation that runs across ticks instead of inside a single
// command: printing, listings, matrix products and linear solutions.  The
// run loop calls it once per tick; the installer keeps its own job state.
#pragma once

#include "core/errors.h"

// One bounded chunk of work per call with interrupted false, returning 32
// (E_INTERRUPTIBLE) while unfinished; the call with true aborts the job.
using Continuation = ErrorCode (*)(bool interrupted);

extern Continuation continuation;     // none when no long operation runs
extern bool continuation_rs_abort;    // unshifted R/S aborts it as EXIT does
