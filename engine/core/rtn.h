// Return stack queries that storage needs.  Stand-ins until the return stack
// with its frames exists: no frames, so no solver or integrator runs.
#pragma once

bool rtn_solver_active();       // a solver marker frame is on the return stack
bool rtn_integrator_active();   // an integrator marker frame is on the return stack
// An equation's program slot is being freed: positions on it move away.
void rtn_forget_equation_program(int program);
