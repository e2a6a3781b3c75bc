// Printed program listings: PRP and LIST as a print job that prints one
// line per time slice, and single program lines printed at once while
// tracing and while program lines are entered.
//
// Three layouts: packed (TRACE at the start: a numbered group from each
// label and each GTOL/XEQL target, the steps after it two blanks apart
// without numbers), aligned (NORM: one numbered line each, flush right with
// the line numbers in one column, an empty line before each label) and plain
// (one numbered line each, flush left).  Single lines are always aligned.
#pragma once

#include "numbers/errors.h"
#include "memory/directory.h"

// Lists count lines (-1: up to END) of the program from the line at the
// byte offset (-1: line 0, the header).  As a job: prints an empty line,
// installs print_listing_step as the Continuation and returns 32; 34 when
// memory runs out.  Synchronous: prints the lines now and returns what the
// last step returned (14 at the end).
ErrorCode print_listing_start(DirSlot program, int offset, int count, bool synchronous);
// The job's step: one printed line or more per call; 32 while lines
// remain, 14 when done or interrupted.
ErrorCode print_listing_step(bool interrupted);
// The one line at that offset of that program, printed now.  A listing's
// end says nothing to whoever printed the line, so nothing is returned.
void print_program_line(int dir, int program, int offset);
