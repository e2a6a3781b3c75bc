// Error messages on the display: the top-row text of an ErrorCode, and the
// row that shows where in an equation's text an error happened.
#pragma once

#include "numbers/errors.h"

// Shows the code's message on the top message row (E_CUSTOM: the text in
// custom_error_text; a code outside the table: "Internal Error").  While
// tracing (flag 15 or 16) with the printer on (flag 55) outside program mode
// the message is printed too.  Does not flush.
void disp_show_error(ErrorCode code);

// The message text of a code, as disp_show_error shows it.
void disp_error_text(ErrorCode code, const char **text, int *length);

// Builds a line of columns characters around text position pos of an
// equation's text: (columns + 2) / 3 characters before pos (blanks where
// that runs before the start), the marker code 6, then the text from pos on
// (blanks past its end).  out holds columns bytes.
void disp_error_equation_line(const char *text, int length, int pos, int columns, char *out);
