// The unit commands: CONVERT, UBASE, UVAL, UFACT, ->UNIT, UNIT->, N+U and
// UNIT?.  The invocation has checked the argument count and kinds of the
// command table before a handler runs; a failing handler leaves the stack
// as it was.
#pragma once

#include "core/command_handlers.h"
#include "core/command_numbers.h"
#include "core/command_table.h"

//   CONVERT  Y in X's unit
//   UBASE    X in base units
//   UVAL     X's number
//   UFACT    X's unit factored out of Y
//   ->UNIT   Y's number with X's unit (X a unit or a string)
//   UNIT->   X split into its number and 1 with its unit
//   N+U      pushes the program step's number with its unit
//   UNIT?    12 for a unit X, 13 otherwise
