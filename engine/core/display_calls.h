// What the program module, the run loop and the ALPHA keys ask of the
// display above them: a message, the variable menu's keys, a redraw, the
// beep, SHOW.  The display registers the calls at the engine's registration
// step; before it has, each is skipped (nothing is shown before the engine
// starts).
#pragma once

#include "numbers/errors.h"

struct CoreDisplayCalls {
    void (*show_error)(ErrorCode code);   // the message on the top row
    // A stored or deleted step may add or remove the open menu's MVAR steps,
    // or its label: the keys are drawn again (a menu left without variables closes).
    void (*refresh_varmenu)();
    void (*redraw)();                     // the whole display again
    void (*beep)();                       // the error beep
    void (*show_value)();                 // SHOW: X, or ALPHA while the ALPHA menu is up, in full
};
void core_set_display_calls(const CoreDisplayCalls &calls);
const CoreDisplayCalls &core_display_calls();

void prog_show_error(ErrorCode code);
void prog_refresh_varmenu();
void run_redraw();
void run_beep();
void alpha_show_value();
