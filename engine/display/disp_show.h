// The two full-screen displays the keyboard calls up for a moment: SHOW
// (the whole of X, the ALPHA register, or the current program line) and
// the free-memory display.  The key handling then keeps them as a timed
// message.
#pragma once

void disp_show_value();
void disp_show_memory();

// A text on the display rows as messages (AVIEW, PROMPT, XVIEW): broken at
// newlines and at the column count, at most one line per row.  While a
// program runs the rows below it are cleared; otherwise they keep what they
// showed.
void disp_show_text_lines(const char *text, int length);
