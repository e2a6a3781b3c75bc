// What the run loop needs from the modules around it: key dispatch and key
// up (core/keys.h), the equation editor's and the plot screen's key
// handlers, redisplay and the beep.
//
// run_loop_links.cpp holds stand-ins for the equation editor and the plot
// screen until they exist; each keeps the signature the real one has.
#pragma once

#include "core/command_arg.h"
#include "core/errors.h"
#include "core/exec.h"   // exec_invoke, exec_handle_result
#include "core/keys.h"   // key_dispatch_keydown, key_command_to_key, pending_command

bool eng_keyup();
// The equation editor's key handler: 0 not taken, 1 taken, 2 taken without
// marking the key enqueued, 3 taken and keep running.
int eqn_keydown(int key, int *repeat);
bool plot_screen_shown();
bool plot_handle_key(int key, int *repeat);   // returns keep-running

// ---- display ------------------------------------------------------------------------------
// The run loop's redraw and beep.
void run_redraw();
void run_beep();
