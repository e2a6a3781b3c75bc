// Trace printing of what the keyboard does: a command with its argument, a
// key or menu name, and the number typed before a command, which is printed
// together with the command that ended its entry.
//
// STAND-IN: the step text is the command's name and a plain form of its
// argument until program text formatting exists; lines go through
// print_line (and so to print_log) until the printer exists.
#pragma once

#include "core/errors.h"

struct CommandArg;

// Printing and tracing are on: flag 15 or 16, and flag 55.
bool print_tracing();

// A command with its argument; CMD_NULL prints only a pending typed number
// (nothing when none is pending).  The callers test print_tracing.
void print_trace_command(int command, const CommandArg *arg);
// The typed number (when one is pending) tagged with name, else the name
// alone, right-aligned when it fits; clears trace_number_pending.
void print_trace_line(const char *name, int length);
// A key or menu name, only while tracing; in program mode only "PRGM".
void print_trace_name(const char *name, int length);
// ALPHA on its own line (PRA).
void print_alpha();
// Pieces of the printer width; right-aligned when it all fits in one line
// and left_aligned is false.
void print_text_wrapped(const char *text, int length, bool left_aligned);
// A text broken at newlines and at the printer width, each line left-aligned;
// 31 "Printing Is Disabled" when flag 55 is clear.
ErrorCode print_text_lines(const char *text, int length);
// A label and a value: one line with the value flush right when both fit,
// else the two run on into full lines.
void print_label_value(const char *label, int label_length, const char *value, int value_length);
