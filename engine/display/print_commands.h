// The print commands the stack trace uses.  The printer is a stand-in: it
// counts what it was asked to print, and keeps the lines, until the printing
// code exists.
#pragma once

#include <string>
#include <vector>

#include "core/errors.h"

ErrorCode cmd_prx();     // prints X
ErrorCode cmd_prstk();   // prints the whole stack

// The stack printed in the STRACE print mode only (flags 15 and 16 with 55):
// the trace print of commands that rearrange the whole stack.
void print_trace_stack();

// One printer line of at most 24 characters; none prints an empty line.
void print_line(const char *text, int length, bool left_aligned);
// A variable as its name, an equals sign and its value.
void print_variable(const char *name, int length);
// A text broken at newlines (code 10) and at the printer width, every line
// left-aligned; 31 "Printing Is Disabled" when flag 55 is clear.
ErrorCode print_text_lines(const char *text, int length);

extern int print_prx_count;     // stand-in printer: calls of cmd_prx
extern int print_prstk_count;   // and of cmd_prstk
// Stand-in printer log: print_line's text, and "name=" for print_variable.
extern std::vector<std::string> print_log;
