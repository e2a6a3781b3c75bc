/*
 * Forwards calls to the return stack, the solver, the plot renderer and the equations, adding only
 * the choice of marker and a hook that can stand in for both re-entries.
 */
#include "core/exec_links.h"

#include "core/rtn.h"
#include "display/plot.h"
#include "equations/eqn_data.h"
#include "equations/eqn_list.h"
#include "matrix/solver.h"

// ---- the return stack ---------------------------------------------------------------------
int exec_link_eval_marker() {
    // The solver is tested first, so with both markers active this gives RTN_MARKER_SOLVER even if
    // the plot's frame is nearer; the unwind reports the marker it really popped.
    if (rtn_state().solver_marker_active) return RTN_MARKER_SOLVER;
    return rtn_state().plot_marker_active ? RTN_MARKER_PLOT : 0;
}

bool exec_link_unwind_to_eval_marker(int *marker) { return rtn_unwind_to_solver(marker); }

void exec_link_resume_after_error() { rtn_resume_after_error(); }

// ---- the solver and the plot renderer ----------------------------------------------------
ErrorCode (*exec_reentry_hook)(int marker, bool evaluation_failed, bool stop) = nullptr;

ErrorCode exec_link_solve_step(bool evaluation_failed, bool stop) {
    // Tested at each call, so setting or clearing the hook takes effect at the next re-entry;
    // while set, solve_step does not run.
    if (exec_reentry_hook) return exec_reentry_hook(RTN_MARKER_SOLVER, evaluation_failed, stop);
    return solve_step(evaluation_failed, stop);
}

ErrorCode exec_link_plot_render(bool evaluation_failed, bool stop) {
    if (exec_reentry_hook) return exec_reentry_hook(RTN_MARKER_PLOT, evaluation_failed, stop);
    return plot_render(evaluation_failed, stop);
}

void exec_link_plot_abandon() { plot_abandon_after_error(); }

// ---- the equations --------------------------------------------------------------------------
int exec_link_equation_error_pos(int program, int offset, const char **text, int *length) {
    return eqn_error_text_pos(program, offset, text, length);
}

void exec_link_eqn_set_error_position(int program, int text_pos) { eqn_set_error_position(program, text_pos); }
