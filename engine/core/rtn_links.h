// What the return stack needs from the engines that run the user's function
// as a program: the solver, the integrator, the equation editor and the plot
// renderer take control back when a marker frame is popped.
//
// rtn_links.cpp routes each marker to its engine.
#pragma once

#include "numbers/errors.h"

// A return reached the marker frame (RTN_MARKER_SOLVER ... RTN_MARKER_PLOT)
// with the return's code and the stop flag of the pop: the engine goes on
// and its result is the return's result.
ErrorCode rtn_marker_return(int marker, ErrorCode code, bool stop);
// The solver forgets an equation program that is being freed.
void rtn_solver_forget_program(int program);
