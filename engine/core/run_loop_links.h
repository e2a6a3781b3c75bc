// What the run loop needs from the modules around it: key dispatch and key
// up (core/keys.h), redisplay and the beep.  The screens that take the
// keyboard over (the equation list, the plot screen) register themselves in
// core/key_screens.h.
#pragma once

#include "core/command_arg.h"
#include "numbers/errors.h"
#include "core/exec.h"   // exec_invoke, exec_handle_result
#include "core/keys.h"   // key_dispatch_keydown, key_command_to_key, key_pending().command

bool eng_keyup();

// ---- display ------------------------------------------------------------------------------
// The run loop's redraw and beep.
void run_redraw();
void run_beep();
