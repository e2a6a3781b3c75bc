// The state module's own write access to its records: included only by the
// state file's framing and its core, value and field-table files
// (state*.cpp).  The sections of other modules read the session through
// state_session() and change nothing in it.
#pragma once

#include "core/state.h"

inline StateSession &state_session_own() { return state_detail::session; }
inline StateHeldFields &state_held_own() { return state_detail::held; }
