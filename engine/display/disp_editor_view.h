// The matrix and list editor's view above the entry line.
//
// STAND-IN: the editor's grid comes with the matrix editor; until then it
// reports that it cannot be drawn, and the redisplay shows the stack.
#pragma once

// first_row: the first text row the view may use; header_drawn: row 0 held
// the header, which the view takes over.  False when nothing was drawn.
bool disp_draw_editor_view(int first_row, int bottom_rows, bool header_drawn);
