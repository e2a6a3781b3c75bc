// Trace printing: a command with its argument, a key or menu name, the
// number typed before a command (printed together with the command that
// ended its entry), the stack in STRACE mode and ALPHA.
#pragma once

struct CommandArg;

// Printing and tracing are on: flag 15 or 16, and flag 55.
bool print_tracing();

// A command with its argument as its program step text; CMD_NULL prints
// only a pending typed number (nothing when none is pending).  The callers
// test print_tracing.
void print_trace_command(int command, const CommandArg *arg);
// The typed number (when one is pending) tagged with name, else the name
// alone, right-aligned when it fits; clears key_flags().trace_number_pending.
void print_trace_line(const char *name, int length);
// A key or menu name, only while tracing; in program mode only "PRGM".
void print_trace_name(const char *name, int length);
// The stack as PRSTK prints it, without its empty line, in STRACE mode only
// (flags 15, 16 and 55): the trace of commands that rearrange the stack.
void print_trace_stack();
// ALPHA in lines of the printer width (the trace print of ALPHA; it does
// not look at flag 21).
void print_alpha();
