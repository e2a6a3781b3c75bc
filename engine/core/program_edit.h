// Program editing on top of the step code: deleting lines and whole
// programs, CLP, the switch of an embedded equation, X2LINE, A2LINE and
// A2+LINE, LOCK and UNLOCK, and the tests for programs that declare MVAR.
//
// Map of this header:
//   cores
//   MVAR tests
#pragma once

#include "core/command_table.h"
#include "core/command_numbers.h"
#include "core/command_handlers.h"
#include "core/program.h"

// ---- cores ------------------------------------------------------------------------------
// Deletes n lines of the current program from its current line (line
// 0: from line 1); END is never deleted.  The position ends on the first line
// after the deleted ones.  The caller checks directory and lock.
void prog_delete_lines(int n);
// Deletes a program.  The directory that lost it again ends with an empty
// program; the position follows the programs that move down.  15 for a hidden
// equation program or a marker, 34 when that empty program could not be made.
ErrorCode prog_delete_program(int dir, int program);
// Core of CLP: a label reference, a global label of the current directory
// (the last program holding it), or with an empty name the program of
// the position.  An indirect name is resolved first.  15, 11, 36 and those of
// prog_delete_program.
ErrorCode prog_clear_program(const CommandArg *arg);
// An embedded equation at that offset trades its plain and EVAL forms.
bool prog_toggle_equation_eval(int offset);
// Core of X2LINE: X becomes program lines after the current one.  11, 52, 34;
// on 34 nothing was inserted.
ErrorCode prog_x_to_line();
// Core of A2LINE (append false) and A2+LINE: ALPHA becomes string lines.
// 11, 52, 34; on 34 nothing was inserted.
ErrorCode prog_alpha_to_line(bool append);
// Core of LOCK and UNLOCK: 11 outside program mode or for a program of
// another directory.
ErrorCode prog_set_lock(bool lock);

// ---- MVAR tests -------------------------------------------------------------------------
bool prog_dir_has_mvar_program(const Directory *dir);
// The current directory and its parents up to HOME, then the directories of
// "PATH" (not their parents).
bool prog_any_mvar_program();
