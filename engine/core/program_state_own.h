// The program position record, writable: for program*.cpp and the state
// file's reader only.  Everyone else reads prog_state().
#pragma once

#include "core/program.h"

inline ProgramState &prog_state_own() { return prog_detail::state; }
