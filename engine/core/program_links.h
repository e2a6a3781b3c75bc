// What program memory needs from the display (error messages, the variable
// menu keys, program-line printing) and the equation reference counts.
//
// program_links.cpp holds small stand-ins for the varmenu refresh and line
// printing until those modules exist; errors go to the display.
#pragma once

#include "core/errors.h"

// ---- display and equations ---------------------------------------------------------
void prog_show_error(ErrorCode code);                    // the message on the top row
void prog_refresh_varmenu();                             // variable menu keys
void prog_print_line(int dir, int program, int offset);  // prints one program line
void prog_equation_ref_add(int slot);   // one more reference on directory 1's slot
void prog_equation_ref_drop(int slot);  // one fewer; the last frees the slot
// The printer of program lines behind prog_print_line: prints nothing until
// program listings reach the printer; tests watch the calls through it.
extern void (*prog_print_line_fn)(int dir, int program, int offset);
