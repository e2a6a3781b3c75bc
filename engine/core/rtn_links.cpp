// The engines that take control back when their marker frame is popped.
// The equation editor and the plot renderer push no marker frame yet, so
// reaching one of theirs is an internal error.
#include "core/rtn_links.h"

#include "core/rtn.h"
#include "matrix/integrator.h"
#include "matrix/solver.h"

ErrorCode rtn_marker_return(int marker, ErrorCode, bool stop) {
    if (marker == RTN_MARKER_SOLVER) return solve_step(false, stop);
    if (marker == RTN_MARKER_INTEG) return integ_step(stop);
    return E_INTERNAL_ERROR;
}
void rtn_solver_forget_program(int) {}
