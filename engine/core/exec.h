// Command-loop state that handlers write (the invocation code itself joins here).
#pragma once

#include "core/errors.h"

extern bool lift_disable_pending;  // becomes flag 30 when the command succeeds
extern ErrorCode last_error;       // kept for ERRNO and ERRMSG

// A program is running.  A stand-in flag until the run loop exists; the run
// loop's start and stop will set it.
extern bool exec_running;
bool exec_program_running();
