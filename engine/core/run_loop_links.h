// What the run loop needs from the modules around it: key dispatch and key
// up (core/keys.h), the equation editor's key handler, redisplay and the
// beep.  The plot screen's keys go to display/plot.h.
//
// run_loop_links.cpp holds a stand-in for the equation editor until it
// exists; it keeps the signature the real one has.
#pragma once

#include "core/command_arg.h"
#include "core/errors.h"
#include "core/exec.h"   // exec_invoke, exec_handle_result
#include "core/keys.h"   // key_dispatch_keydown, key_command_to_key, pending_command

bool eng_keyup();
// The equation editor's key handler: 0 not taken, 1 taken, 2 taken without
// marking the key enqueued, 3 taken and keep running.
int eqn_keydown(int key, int *repeat);

// ---- display ------------------------------------------------------------------------------
// The run loop's redraw and beep.
void run_redraw();
void run_beep();
