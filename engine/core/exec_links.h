// What result handling needs from the modules around it: the return stack
// (the solver and plot marker frames, the unwind, the resume position after
// an error inside an equation), the solver and the plot renderer (their
// re-entry after a failed evaluation) and the equations (the line map that
// gives the text position of a failing line).
//
// The return-stack links call the return stack, the solver's and the plot's
// their re-entry, and the equation links the line map and the catalogue.
#pragma once

#include "numbers/errors.h"
#include "core/rtn.h"   // the marker programs of the frames

// RTN_MARKER_SOLVER or RTN_MARKER_PLOT when such a marker frame is on the
// return stack, else 0: the evaluations that can recover from some errors.
int exec_link_eval_marker();
// Pops frames down to and including the nearest solver or plot marker,
// restoring the stack mode saved in the popped frames' "STK" locals.  *marker
// receives the marker popped; the result is the last pop's stop flag.
bool exec_link_unwind_to_eval_marker(int *marker);
// Re-enters the solver or the plot renderer after its function failed.
ErrorCode exec_link_solve_step(bool evaluation_failed, bool stop);
ErrorCode exec_link_plot_render(bool evaluation_failed, bool stop);
// The run stops with an error: a plot's chain under way gives the caller
// its stack back.
void exec_link_plot_abandon();
// When set, the two re-entries above call it (with their marker) instead of
// the solver or the renderer: result handling decided without a function run.
extern ErrorCode (*exec_reentry_hook)(int marker, bool evaluation_failed, bool stop);

// The equation text and the text position of the line at offset of program
// in directory 1, or -1 when the equation has no line map or the map does
// not reach that line.
int exec_link_equation_error_pos(int program, int offset, const char **text, int *length);
// Tells the equation catalogue where the error lies (R/S opens the editor there).
void exec_link_eqn_set_error_position(int program, int text_pos);
// Clears the return stack back to the position remembered when the
// equation's evaluation began.
void exec_link_resume_after_error();
