// The run loop's record, writable: for run_loop*.cpp and the state file's
// reader only.  Everyone else reads run_state().
#pragma once

#include "core/run_loop.h"

inline RunState &run_state_own() { return run_detail::state; }
