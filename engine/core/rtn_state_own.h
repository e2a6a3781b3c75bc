// The return stack's record, writable: for the rtn module's own files and
// the state file's reader only.  Everyone else reads rtn_state().
#pragma once

#include "core/rtn.h"

inline ReturnStackState &rtn_state_own() { return rtn_detail::state; }
