// The matrix and list editor's view above the entry line: a window of list
// elements, or a grid of matrix cells with row and column numbers, scrolled
// so that the current element stays in sight (list_view_top is the first
// row shown, index_view_left_column the first column).
#pragma once

// first_row: the first text row the view may use; header_drawn: row 0 held
// the header, which the view takes over.  False when nothing was drawn
// (the edited object cannot be found): the caller then shows the stack.
bool disp_draw_editor_view(int first_row, int bottom_rows, bool header_drawn);
