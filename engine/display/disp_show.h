// The two full-screen displays the keyboard calls up for a moment: SHOW
// (the whole of X, the ALPHA register, or the current program line) and
// the free-memory display.  The key handling then keeps them as a timed
// message.
#pragma once

void disp_show_value();
void disp_show_memory();

// A text on the display rows from row 0 as message lines (AVIEW, PROMPT,
// XVIEW): broken at newlines (code 10) and at the column count, at most one
// line a row.  While a program runs the rows below are cleared.
void disp_show_text_lines(const char *text, int length);
