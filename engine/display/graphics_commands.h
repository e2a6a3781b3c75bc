// The commands that draw on the display directly (AGRAPH, PIXEL, LINE, LIFE,
// CLLCD) and make sounds (BEEP, TONE).  A drawing command leaves the display
// to the graphics: disp_message_rows becomes MESSAGE_ROWS_GRAPHICS, so that
// the redisplay keeps the bitmap until a key clears it.
#pragma once

#include "core/command_arg.h"
#include "core/command_table.h"
#include "core/errors.h"

// Points of AGRAPH and PIXEL come from X and Y (column, row; counted from 1
// at the top left), from a complex X (real part, imaginary part) or from
// every element of a complex matrix X.  The stack is left as it is.
ErrorCode cmd_agraph(CommandArg *arg);  // ALPHA's bytes as 8-pixel columns
ErrorCode cmd_pixel(CommandArg *arg);   // a pixel; a negative coordinate: a whole column or row
ErrorCode cmd_line(CommandArg *arg);    // a line from (X, Y) to (Z, T), or between two complex X and Y
ErrorCode cmd_life(CommandArg *arg);    // one generation of the game of life
ErrorCode cmd_cllcd(CommandArg *arg);   // clears the display
ErrorCode cmd_beep(CommandArg *arg);    // tones 8, 5, 9 and 8
ErrorCode cmd_tone(CommandArg *arg);    // tone 0 to 9

#include "core/command_handlers.h"
