#include "core/rtn.h"

bool rtn_solver_active() { return false; }
bool rtn_integrator_active() { return false; }
void rtn_forget_equation_program(int) {}
