// The two full-screen displays the keyboard calls up for a moment: SHOW
// (the whole of X, the ALPHA register, or the current program line) and
// the free-memory display.  The key handling then keeps them as a timed
// message.
#pragma once

void disp_show_value();
void disp_show_memory();
