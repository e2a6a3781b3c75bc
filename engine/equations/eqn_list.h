// The equation list (the EQN screen).
#pragma once

#include <cstdint>

#include "core/errors.h"

// The context the list was in when it opened the solver's variable menu (0
// none): leaving that menu reopens the list in it.
extern int32_t eqn_list_context;

// Opens the list in a context (0 from the EQN command; -1 reopens with the
// remembered one).  A stand-in until the list exists: 35.
ErrorCode eqn_open_list(int context);

// Leaves the list (an equation chosen in it is about to run).  A stand-in
// until the list exists: it only marks the list inactive.
void eqn_stop();
