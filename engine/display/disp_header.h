// The header row: the current directory's path on the left and, on the
// right, the set flags 0 to 10, the polar mark, the word size in the BASE
// menus or the finance status in the TVM menus.
#pragma once

// Draws the header on row 0 and returns true; false (nothing drawn) unless
// HEADER is on and the display has at least 4 rows.
bool disp_draw_header();
// "P/YR: 12 END": the finance status; returns the length written.
int disp_format_tvm_status(char *buf, int size);
