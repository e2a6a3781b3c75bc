// The engines that take control back when their marker frame is popped, and
// the solver's and integrator's return points when an equation's program
// goes.
#include "core/rtn_links.h"

#include "core/rtn.h"
#include "display/plot.h"
#include "equations/eqn_list.h"
#include "matrix/integrator.h"
#include "matrix/solver.h"

ErrorCode rtn_marker_return(int marker, ErrorCode, bool stop) {
    if (marker == RTN_MARKER_SOLVER) return solve_step(false, stop);
    if (marker == RTN_MARKER_INTEG) return integ_step(stop);
    if (marker == RTN_MARKER_PLOT) return plot_render(false, stop);
    if (marker == RTN_MARKER_EQN_EDITOR) return eqn_return_from_evaluation();
    return E_INTERNAL_ERROR;
}
void rtn_solver_forget_program(int program) { solve_fix_program_refs(program); }
