// What the menu keys hand to the solver and the integrator.  The integration
// variable is kept here already (the keys choose it and INTEG reads it); the
// solving and integrating commands answer "Not Yet Implemented" through the
// command table until they exist.
#pragma once

// The name the integrator integrates over; length 0 none.
void integ_set_variable(const char *name, int length);
void integ_get_variable(char *name, int *length);   // 7 bytes
