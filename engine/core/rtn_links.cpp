// The engines that take control back when their marker frame is popped.
// The plot renderer is built; the solver, the integrator and the equation
// editor push no marker frame yet, so reaching one is an internal error.
#include "core/rtn_links.h"

#include "core/rtn.h"
#include "display/plot.h"

ErrorCode rtn_marker_return(int marker, ErrorCode, bool stop) {
    if (marker == RTN_MARKER_PLOT) return plot_render(false, stop);
    return E_INTERNAL_ERROR;
}
void rtn_solver_forget_program(int) {}
