// Return stack queries that storage needs.  Stand-ins until the return stack
// with its frames exists: a bare list of frames that name a directory, so
// that storage can be driven at several return levels.
#pragma once

bool rtn_solver_active();       // a solver marker frame is on the return stack
bool rtn_integrator_active();   // an integrator marker frame is on the return stack
// An equation's program slot is being freed: positions on it move away.
void rtn_forget_equation_program(int program);

int rtn_depth();                 // frames on the return stack
bool rtn_names_dir(int dir);     // some frame returns into the directory
// In-out: 1 or 0 from the top frame's saved "STK" mode, unchanged without one.
void rtn_saved_stack_mode(int *mode);
// Pops the top frame (at depth 0 only the level-0 locals go): the locals of
// the level that returns are dropped.
void rtn_pop();

// ---- stand-in controls ---------------------------------------------------------
// Pushes a frame that returns into the directory; false when the stand-in's
// fixed room is full.
bool rtn_stand_in_push(int dir);

// The program position (directory id, program index, byte offset; -1 is
// before the first line).  Stand-in until program memory owns it.
int rtn_position_dir();
void rtn_set_position(int dir, int program, int offset);
void rtn_get_position(int *dir, int *program, int *offset);
