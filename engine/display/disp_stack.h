// Stack rows and the entry line: the text of stack levels with their row
// prefixes, X (or the line being typed) over as many rows as it needs, and
// numbers fitted into a width for the matrix editor and SHOW.
#pragma once

#include "numbers/real.h"
#include "numbers/value.h"
#include "vornak_chars.h"


// Clears text row `row` and draws stack level `level` on it (-1 LASTx, 0 X,
// 1 Y, ...).  On the four-level stack rows above T stay blank; on the
// dynamic stack a level beyond the depth shows its prefix only.
void disp_draw_stack_row(int level, int row);
// Draws X, or the number or command line being typed, ending on bottom_row
// and using at most row_limit rows; returns the rows used.
int disp_draw_entry_line(int bottom_row, int row_limit);
// x in at most width characters for SHOW (width bytes of buffer).
int disp_fit_real(const CalcReal &x, char *buffer, int width);
// A real or complex number in the display format, stepped down (ALL, FIX 11
// ... 0, SCI 11 ... 2) until its small-font width fits pixel_width.  Flags
// 36 to 41 are as before when it returns.
int disp_fit_number(const Value *v, char *buffer, int size, int pixel_width);
// Pixels a column of the matrix editor needs for rows first_row to last_row.
int disp_matrix_column_width(const Value *matrix, int first_row, int last_row, int column);
// A stack-local RealValue for a bare number: the caller then sets the number.
void disp_init_real_value(RealValue *v);

// The X row's prefix: the editor's position, INPUT's prompt or "x:"/"1:".
void disp_append_x_prefix(char *buf, int size, int *pos);
