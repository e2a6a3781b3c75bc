/*
 * Stores the two run-context flags independently: setting one leaves the other unchanged.
 */
#include "core/exec.h"

void exec_set_running_flag(bool running) { exec_detail::state.exec_running = running; }

void exec_set_single_step(bool single) { exec_detail::state.exec_single_step = single; }
