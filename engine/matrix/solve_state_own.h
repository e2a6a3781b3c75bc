// The solver's and the integrator's records, writable: for their own files
// and for tests that set up a state no key sequence reaches.  Everyone else
// reads solver_state() and integ_state().
#pragma once

#include "matrix/solve_state.h"

inline SolverState &solver_state_own() { return solve_detail::solver; }
inline IntegratorState &integ_state_own() { return solve_detail::integ; }
