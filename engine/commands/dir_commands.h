// The directory commands: building and walking the directory tree, and moving
// or copying directories, programs and variables between directories by
// reference.
//
// The handlers are declared with every other in core/command_handlers.h;
// this header holds the helpers they share.
#pragma once

#include "core/command_handlers.h"
#include "core/command_numbers.h"
#include "core/command_table.h"

struct Directory;

// Index of the current directory's subdirectory of that name, or -1.
int dir_find_subdir(const char *name, int length);
// REFMOVE (copy false) and REFCOPY (copy true) of the references in X.
// Errors 4, 5, 34, 48, 49 leave everything as it was; 36 only after a part
// of the move was made.
ErrorCode dir_move_or_copy_refs(bool copy);
// One line of PRALL per call (the Continuation); 32 while lines remain.
ErrorCode dir_print_all_step(bool interrupted);
