// INDEX and matrix-editor state read by storage (the editor itself joins here).
#pragma once

#include <cstdint>

struct Value;

// 0 none; 1 INDEX of a named matrix; 2 EDIT of a held object; 3 EDITN of a named matrix.
extern int32_t index_target_mode;
extern char index_target_name[7];      // modes 1 and 3: the variable
extern int32_t index_target_length;
extern int32_t index_target_dir;       // its directory id, or minus its local level
extern Value *index_held_value;        // mode 2: the object EDIT works on (owned)
extern int32_t index_row;              // current element, from 0
extern int32_t index_column;
extern bool index_list_flag;           // the object worked on is a list (column unused)

// One step from a list to one of its items.
struct IndexPathStep {
    int32_t position;   // item position in the list
    int32_t unused;     // always -1
};
extern IndexPathStep *index_list_path;   // owned; none when empty
extern int32_t index_list_path_count;

// The editor's view and exit: kept by the state file until the editor joins.
extern int32_t index_return_menu;       // MATRIX menu (63-66) to show when the editor ends, -1 none
extern bool edit_element_shown;         // the stack row shows the edited element
extern int32_t list_view_top;           // first list position shown, -1 centres on the current one
extern int32_t index_view_left_column;  // first column of the editor's view, -1 not yet chosen
