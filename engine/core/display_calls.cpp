/*
 * Forwards display requests through one table of callbacks, skipping any whose pointer is null.
 */
#include "core/display_calls.h"

namespace {
CoreDisplayCalls calls;   // filled at the engine's registration step
}

// Replaces the whole table by copy, so a member left null in c silences that request.
void core_set_display_calls(const CoreDisplayCalls &c) { calls = c; }
const CoreDisplayCalls &core_display_calls() { return calls; }

void prog_show_error(ErrorCode code) {
    if (calls.show_error) calls.show_error(code);
}
void prog_refresh_varmenu() {
    if (calls.refresh_varmenu) calls.refresh_varmenu();
}
void run_redraw() {
    if (calls.redraw) calls.redraw();
}
void run_beep() {
    if (calls.beep) calls.beep();
}
void alpha_show_value() {
    if (calls.show_value) calls.show_value();
}
