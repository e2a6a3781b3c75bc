// The numeric root solver over programs.  It never loops by itself: each
// trial value is stored into the variable, a -2 marker frame is pushed and the
// function runs as an ordinary program; its return to the marker calls
// solve_step, which decides the next trial point or ends the search.
#pragma once

#include "core/errors.h"

struct Value;

// Starts a solve for the variable (1-7 bytes).  marker 0: started by a
// command, control goes back to the current program position; -3 the
// integrator, -5 the plot.  guess1, guess2: values or none.  29 when the
// first evaluation was started, else an error.
ErrorCode solve_start(int marker, const char *name, int length, const Value *guess1, const Value *guess2);
// The function returned to the marker (failed false) or failed with one of
// the errors an evaluation absorbs (failed true).  stop: the return reached
// the step-over stop level.
ErrorCode solve_step(bool failed, bool stop);
// The name is the variable being solved for.
bool solve_is_solve_variable(const char *name, int length);
// With the dynamic stack and depth != -2 the levels above index depth go.
void solve_restore_stack_depth(int depth);
