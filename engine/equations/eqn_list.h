// The equation list (the EQN screen).
#pragma once

#include "core/errors.h"

// Opens the list in a context (0 from the EQN command; -1 reopens with the
// remembered one).  A stand-in until the list exists: 35.
ErrorCode eqn_open_list(int context);
