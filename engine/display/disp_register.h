// The display's registration with the core below it.
#pragma once

// Installs the calls the program module, the run loop and the ALPHA keys
// make into the display (core/display_calls.h).  Called by the engine's
// registration step.
void disp_register();
