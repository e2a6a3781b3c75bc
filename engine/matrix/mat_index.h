// The target of the element commands (INDEX) and of the matrix editor, with
// the commands that move through it and read or change its elements.
#pragma once

#include <cstdint>

#include "numbers/errors.h"

struct Value;

// One step from a list to one of its items.
struct IndexPathStep {
    int32_t position;   // item position in the list
    int32_t top_row;    // the parent's first shown row, back when the level is left
};

// The target of INDEX and the matrix editor, and the editor's view.  Written
// by the matrix files (mat_index.cpp, mat_editor.cpp, mat_commands.cpp),
// through the functions below, and by the state file's reader.
struct MatIndexState {
    // 0 none; 1 INDEX of a named matrix; 2 EDIT of a held object; 3 EDITN of a named matrix.
    int32_t index_target_mode = 0;
    char index_target_name[7] = {};      // modes 1 and 3: the variable
    int32_t index_target_length = 0;     // 0 to 7
    int32_t index_target_dir = 0;        // its directory id, or minus its local level
    Value *index_held_value = nullptr;   // mode 2: the object EDIT works on (owned)
    int32_t index_row = 0;               // current element, from 0
    int32_t index_column = 0;
    bool index_list_flag = false;        // the object worked on is a list (column unused)
    IndexPathStep *index_list_path = nullptr;  // owned; none when empty
    int32_t index_list_path_count = 0;   // steps from the target down to the list worked on
    // The editor's view and exit.
    int32_t index_return_menu = -1;      // MATRIX menu (63-66) to show when the editor ends, -1 none
    bool edit_element_shown = false;     // the stack row shows the edited element
    int32_t list_view_top = -1;          // first list position shown, -1 centres on the current one
    int32_t index_view_left_column = -1; // first column of the editor's view, -1 not yet chosen
};

namespace mat_index_detail { extern MatIndexState state; }   // written by the matrix files only
inline const MatIndexState &mat_index() { return mat_index_detail::state; }

void mat_index_drop_path();   // the list path goes (freed)
// No target, no list path; row, column and the name stay.
void mat_index_end();
// A called program starts with no INDEX state: no target, no list, no path.
void mat_index_close_for_callee();
// The target's directory goes: no target, element 1:1, no path.
void mat_index_forget();
void mat_index_home();   // element 1:1
void mat_index_set_position(int32_t row, int32_t column);
// Back to INDEX of a named matrix (a caller's state kept in "MAT"); on a
// list the column is 0.  The path's array passes to the record.
void mat_index_restore_named(const char *name, int length, int32_t dir, int32_t row, int32_t column, bool is_list,
                             IndexPathStep *path, int32_t path_count);
void mat_index_set_target_dir(int32_t dir);   // the target's variable moved to another directory
void mat_index_set_list_top(int32_t top);     // the list view's first row
void mat_index_set_left_column(int32_t column);
// Memory clear: no target, no held object, no path, no view.
void mat_index_clear_all();

// The matrix or list that INDEX, EDIT or EDITN works on (not a copy).
ErrorCode val_get_indexed_matrix(Value **out);
// The same, given a body of its own all the way down from the variable (34
// when memory runs out): what a command that changes the object fetches.
ErrorCode val_get_indexed_matrix_own(Value **out);
void val_clear_indexed_matrix();   // ends editing: menu level 5 closed, mode 0, path freed
// Tells memory which variable the index holds and where it stands (the
// engine's registration step).
void mat_index_register();
void mat_index_release();   // teardown: the held object goes

#include "core/command_table.h"

struct CommandArg;

// The target's rows and columns (a list is n rows by 1 column) and, when
// object is given, the object itself.  The fetch error, or 0.
ErrorCode mat_get_edit_size(int *rows, int *columns, Value **object);

// The value shown for an element: a real, a string for a text cell, a
// complex number, or a duplicate of a list item.  With empty_zero an empty
// list gives the real 0, else 6.  34 when it cannot be made.
ErrorCode mat_element_value(Value *object, int row, int column, bool empty_zero, Value **out);

// One move of the position in a rows x columns object: left and right along
// the row into the previous or next row, up and down along the column into
// the previous or next column, wrapping at the ends.  True when a move right
// past the last element under GROW needs a new row (the position is then
// that row's first element, still to be made).
enum MatStep : int { MAT_STEP_LEFT = 0, MAT_STEP_RIGHT = 1, MAT_STEP_UP = 2, MAT_STEP_DOWN = 3 };
bool mat_step_position(int direction, int rows, int columns, int *row, int *column, bool *crossed,
                       bool *wrapped);

// Flags 76 (a move crossed into another row or column) and 77 (it wrapped or grew).
void mat_set_move_flags(bool crossed, bool wrapped);
// The editor's new X: replaces X, or is the only level of an empty stack.
ErrorCode mat_replace_x(Value *v);
// Writes a real, a string (real matrix) or a complex number into a matrix
// cell whose kinds were checked; the body must be the value's own.  34 when a
// text cannot be stored.
ErrorCode mat_write_cell(Value *object, int row, int column, const Value *x);

// The matrix or list variable an argument names (indirection resolved
// first), with its name length and scope (a directory id, or minus the level
// of a local).  4 for no name or another kind, 6 not found, 47 outside the
// locals and the current directory.
ErrorCode mat_resolve_target(CommandArg *arg, Value **value, int *length, int *scope);

// Appends a nested level to the path; 34 when the path cannot grow.
ErrorCode mat_path_push(int position, int top_row);
// Removes the last level, giving back its position and top row.
void mat_path_pop(int *position, int *top_row);
// Back to the parent list: its position and view come back.
void mat_leave_level();
