// The commands that draw on the display directly (AGRAPH, PIXEL, LINE, LIFE,
// CLLCD) and make sounds (BEEP, TONE).  A drawing command leaves the display
// to the graphics: disp_screen().message_rows becomes MESSAGE_ROWS_GRAPHICS, so that
// the redisplay keeps the bitmap until a key clears it.
#pragma once

#include "core/command_arg.h"
#include "core/command_table.h"
#include "numbers/errors.h"

// Points of AGRAPH and PIXEL come from X and Y (column, row; counted from 1
// at the top left), from a complex X (real part, imaginary part) or from
// every element of a complex matrix X.  The stack is left as it is.
//   AGRAPH  ALPHA's bytes as 8-pixel columns
//   PIXEL   a pixel; a negative coordinate: a whole column or row
//   LINE    a line from (X, Y) to (Z, T), or between two complex X and Y
//   LIFE    one generation of the game of life
//   CLLCD   clears the display
//   BEEP    tones 8, 5, 9 and 8
//   TONE    tone 0 to 9
