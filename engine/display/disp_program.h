// Program-mode lines on the display.
//
// STAND-IN: the program lines come with program text; until then the rows
// of the program view stay blank.
#pragma once

// Draws the program line `relative` lines from the current one (0 the
// current line) below the first_row top rows, keeping bottom_rows free;
// returns the rows used.  May move disp_prgm_row to fill the screen.
int disp_draw_prgm_line(int relative, int first_row, int bottom_rows);
