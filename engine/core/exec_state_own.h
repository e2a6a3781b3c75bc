// The command loop's record, writable: for exec*.cpp and the state file's
// reader only.  Everyone else reads exec_state().
#pragma once

#include "core/exec.h"

inline ExecState &exec_state_own() { return exec_detail::state; }
