// Stand-in for the program lines (see disp_program.h).
#include "display/disp_program.h"

int disp_draw_prgm_line(int, int, int) { return 1; }
