// The printing commands: X, the stack, a variable, the registers, the
// statistics registers, every variable and label, program listings, the
// display, blank paper, and the printer and print-mode switches.  Printing a
// matrix, a list, the registers or every variable runs as a print job, one
// line per time slice, that EXIT (and R/S) stops.
#pragma once

#include "core/command_handlers.h"
#include "core/command_table.h"
#include "numbers/errors.h"
#include "display/print_lines.h"
#include "display/print_trace.h"

struct CommandArg;

// With an argument record they are the commands; without one (the trace
// print, the stack results) the running-program gate is skipped.
ErrorCode cmd_prx(CommandArg *arg);     // prints X
ErrorCode cmd_prlcd(CommandArg *arg);   // prints the display
ErrorCode cmd_prstk(CommandArg *arg);   // prints the whole stack
ErrorCode cmd_prusr(CommandArg *arg);   // every variable (and, as the command, label)

// Installs the stack's trace printer (PRSTK or PRX without the gate); the
// engine's registration step.
void print_register();

// The Continuation steps of the print jobs.
ErrorCode print_elements_step(bool interrupted);
ErrorCode prusr_step(bool interrupted);
