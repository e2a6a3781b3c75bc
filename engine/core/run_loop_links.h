// What the run loop needs from the modules around it: key dispatch and key
// up (core/keys.h), the equation catalogue's key handler
// (equations/eqn_list.h), redisplay and the beep.  The plot screen's keys go
// to display/plot.h.
#pragma once

#include "core/command_arg.h"
#include "core/errors.h"
#include "core/exec.h"   // exec_invoke, exec_handle_result
#include "core/keys.h"   // key_dispatch_keydown, key_command_to_key, key_pending().command

#include "equations/eqn_list.h"   // eqn_keydown

bool eng_keyup();

// ---- display ------------------------------------------------------------------------------
// The run loop's redraw and beep.
void run_redraw();
void run_beep();
