// The whole text screen composed from the engine's state, after every key
// and command: message rows, the menu row, a prompt or pending command, the
// header, then one view (program lines, ALPHA, the matrix or list editor, or
// the stack).  Ends with one disp_flush.
#pragma once

// mode 0: a plain redisplay.  1: a command just completed with its argument
// waits for key-up, shown as a prompt above the menu row.  2: a key is held,
// its command's name shown at the top and the menu row hidden (except while
// XEQ or GTO picks a program from the catalogue).
void disp_redisplay(int mode = 0);
