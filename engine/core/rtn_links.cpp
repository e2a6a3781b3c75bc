// Stand-ins for the solver, integrator, equation editor and plot renderer
// behind rtn_links.h: no marker frame is pushed until those engines exist,
// so reaching one is an internal error.
#include "core/rtn_links.h"

ErrorCode rtn_marker_return(int, ErrorCode, bool) { return E_INTERNAL_ERROR; }
void rtn_solver_forget_program(int) {}
