#include "core/exec.h"

bool exec_running = false;
bool exec_single_step = false;

bool exec_program_running() { return exec_running; }
