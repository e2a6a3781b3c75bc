// String and list commands: building them (XSTR, NEWLIST, APPEND, EXTEND,
// ->LIST), taking them apart (SUBSTR, HEAD, LIST->), reading them (LENGTH,
// POS, REV, XVIEW, LIST?) and converting between numbers, characters and
// strings (S->N, N->S, NN->S, C->N, N->C).  Positions count from 0; a
// negative SUBSTR index counts from the end.
#pragma once

#include "core/command_handlers.h"
#include "core/command_numbers.h"
#include "core/command_table.h"

// Y with X appended (APPEND), or with the items of a list X (extend):
// the result replaces X and Y.
ErrorCode strlist_append(bool extend);
// X as a string: a string unchanged, any other value as the display shows
// it with at most `digits` significant digits (NN->S: all of them).
ErrorCode strlist_number_to_string(int digits, bool all_mode);
