// The numeric root solver over programs.  It never loops by itself: each
// trial value is stored into the variable, a RTN_MARKER_SOLVER frame is
// pushed and the function runs as an ordinary program; its return to the
// marker calls solve_step, which decides the next trial point or ends the
// search.  Its states, points and end codes are named in solve_state.h.
//
// Callers outside the commands (the integrator, the plot screen) start a
// solve with their own marker; its end comes back to them through
// solve_resume: RTN_MARKER_INTEG calls integ_step, RTN_MARKER_PLOT the plot
// renderer.
#pragma once

#include <cstdint>

#include "numbers/errors.h"
#include "matrix/solve_state.h"
#include "numbers/real.h"

struct Value;

// Starts a solve for the variable (1-7 bytes) with the function PGMSLV or
// EQNSLV chose (an equation before a program).  marker 0: started by a
// command, control goes back to the current program position;
// RTN_MARKER_INTEG the integrator, RTN_MARKER_PLOT the plot.  guess1, guess2:
// real or unit values, or none (not taken over).  isolated_slot: none, or the
// caller's slot that keeps the equation isolated for the variable between
// calls.  E_RUN when the first evaluation was started, E_SOLVE_SOLVE while
// another solve is active, else an error.  At the end X holds the root (in
// the first guess's unit), Y the other best point, Z the function there and
// T the SolveEnd code.  With an equation chosen and FLAG_DIRECT_SOLVE set,
// the variable is first isolated and the expression run once ("Direct" in Y
// at the end).
ErrorCode solve_start(int marker, const char *name, int length, const Value *guess1, const Value *guess2,
                      Value **isolated_slot);
// The solver's function becomes a copy of the equation (E_INSUFFICIENT_MEMORY
// when it cannot be made: then none).  A chosen program stays; the equation goes first.
ErrorCode solve_set_equation(const Value *equation);
// The function returned to the marker (failed false) or failed with one of
// the errors an evaluation absorbs (failed true).  stop: the return reached
// the step-over stop level.
ErrorCode solve_step(bool failed, bool stop);
// Directory 1's program slot is being freed: the solver's and the
// integrator's return points on it move off it.
void solve_fix_program_refs(int program);
// The common end of a solve or an integration: back to the program position
// of ret (E_STOP when started from the keyboard, E_NONE to go on, or the
// error), or into the integrator or the plot renderer when ret names their
// marker.
ErrorCode solve_resume(const SolveReturnPoint &ret, ErrorCode error);
// The name is the variable being solved for.
bool solve_is_solve_variable(const char *name, int length);
// With the dynamic stack and depth != SOLVE_FOUR_LEVELS the levels above
// index depth go.
void solve_restore_stack_depth(int depth);
// The common start of one evaluation: the dynamic stack back to depth, the
// program at the first line of the equation's program (when equation is
// one) or at the global label, a marker frame pushed, and for an equation a
// copy of it as the frame's hidden local "REF".  E_RUN when it runs;
// otherwise the GTO's error, or the push's or the store's with
// *marker_failed set (the caller then hands its end back through
// solve_resume).
ErrorCode solve_run_function(const Value *equation, const char *label, int length, int depth, int marker,
                             bool *marker_failed);
// The common start of a solve or an integration: the variable, the active
// program from the chosen one, T saved for an equation on the four-level
// stack, the return point (marker 0: the current program position) and the
// starting stack depth.
void solve_begin_record(const SolveRecordHead &h, const char *name, int length, int marker, SolveReturnPoint *ret,
                        int32_t *start_depth);
// The argument x of one evaluation, a unit value of unit's unit when unit
// is one: stored in the named variable (a real one is changed in place).
// Without a name (a plot's function of the stack, the only caller that
// starts a solve or an integration without one) x goes onto the stack, at
// *depth when the stack is dynamic, and *depth becomes SOLVE_FOUR_LEVELS:
// the evaluation must not drop it again.
ErrorCode solve_give_argument(const char *name, int length, const CalcReal &x, Value *unit, int *depth);
// With a saved value and the four-level stack: X goes and a copy of saved
// becomes T.
void solve_restore_t(const Value *saved);
