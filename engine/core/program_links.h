// What program memory needs from the display (error messages, the variable
// menu keys) and the equation reference counts.
#pragma once

#include "numbers/errors.h"

// ---- display and equations ---------------------------------------------------------
void prog_show_error(ErrorCode code);                    // the message on the top row
void prog_refresh_varmenu();                             // variable menu keys
void prog_equation_ref_add(int slot);   // one more reference on directory 1's slot
void prog_equation_ref_drop(int slot);  // one fewer; the last frees the slot
