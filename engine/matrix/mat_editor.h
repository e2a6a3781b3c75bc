// The matrix and list editor: EDIT and EDITN open it on the target of the
// element commands, the cursor commands move through the object with the
// element in X, and leaving stores X back.
#pragma once

#include "core/command_table.h"
#include "numbers/errors.h"

struct CommandArg;
struct Value;

// Directions 0 left, 1 right, 2 up, 3 down.
ErrorCode mat_move_cursor(int direction);

// Jumps to element (row, column), both from 1; shows its errors itself.
void mat_goto_element(int row, int column);

// The answer to the GOTO Row (or GOTO Column) prompt.  True when a GOTO
// Column prompt is to follow; errors are shown.
bool mat_goto_answer(int command, CommandArg *arg);

// The application menu's exit for the editor's menus: stores X back and
// closes the editor unless next is one of its own rows.
ErrorCode mat_exit_editor(int next, bool forced);
// Installs mat_exit_editor (the engine's registration step).
void mat_editor_register();

// Leaves an open editor as a plain exit (before it is opened again).
ErrorCode mat_close_open_editor();

// EXIT while a nested level is shown: back to the parent list.  True when it
// handled the key (a nested level was open); errors are shown.
bool mat_exit_nested_level();

// Opens the editor on a named variable whose value has been checked: the
// entry of EDITN and of the equation matrices' keys (simq_entry: back to
// their menu on leaving, GROW/WRAP and the move flags kept, no trace).
ErrorCode mat_open_named(const char *name, int length, int scope, bool is_local, bool simq_entry);
// As mat_open_named with the first element's value already made (it is
// taken in every case): the solution of the equations opens this way, so
// that nothing can fail for memory once it is stored.
ErrorCode mat_open_named_with(const char *name, int length, int scope, bool is_local, bool simq_entry,
                              Value *first);
