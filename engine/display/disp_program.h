// Program-mode lines on the display: the current line on its remembered row
// (disp_screen().prgm_row), the lines before it above and the lines after it below.
#pragma once

// The relative line that asks for the current line over the whole display
// (SHOW).
constexpr int PRGM_LINE_SHOW = 2147483647;

// Rows the current line took when it was last drawn (disp_screen().
// prgm_current_rows): the lines below it start under its last row, not under
// its first.  Kept from one draw of the program lines to the next.

// Draws the program line `relative` lines from the current one (0 the
// current line) below the first_row top rows, keeping bottom_rows free;
// returns the rows used.  May move disp_screen().prgm_row to fill the screen.
int disp_draw_prgm_line(int relative, int first_row, int bottom_rows);

// Moves disp_screen().prgm_row by delta, held to the rows between the header and the
// menu.
void disp_move_prgm_row(int delta);
