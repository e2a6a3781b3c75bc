// What the run loop needs from the modules around it: key dispatch and key
// up, the equation editor's and the plot screen's key handlers, the keypad
// key of a command, redisplay, the beep and the pending command.
//
// run_loop_links.cpp holds stand-ins until those modules exist; each keeps
// the signature the real one has, so joining means deleting the stand-in.
#pragma once

#include "core/command_arg.h"
#include "core/errors.h"

// ---- command invocation ------------------------------------------------------------
#include "core/exec.h"   // exec_invoke, exec_handle_result

// ---- keys -----------------------------------------------------------------------------
// Acts on a key in the current mode; *repeat gets the key's repeat kind.
void key_dispatch_keydown(int key, bool shift, int *repeat);
bool eng_keyup();
// The equation editor's key handler: 0 not taken, 1 taken, 2 taken without
// marking the key enqueued, 3 taken and keep running.
int eqn_keydown(int key, int *repeat);
bool plot_screen_shown();
bool plot_handle_key(int key, int *repeat);   // returns keep-running
// The keypad key that carries command n, or 0.
int key_command_to_key(int command);

// ---- display ------------------------------------------------------------------------------
void run_redraw();
void run_beep();
extern int pending_command;   // -1 none, -2 cancelled (redraw only)

// ---- stand-in controls (tests) ---------------------------------------------------------------
constexpr int RUN_STUB_LOG = 64;
extern int run_stub_dispatched[RUN_STUB_LOG];   // keys dispatched, negated when shifted
extern int run_stub_dispatch_count;
extern int run_stub_redraws;
extern int run_stub_beeps;
void run_stub_reset();
