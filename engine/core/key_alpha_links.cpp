// Stand-ins behind key_alpha_links.h: ALPHA shown as a message and a
// counted program selection.
#include "core/key_alpha_links.h"
#include "display/disp_show.h"

int alpha_stub_solve_selections = 0;

void alpha_show_register() { disp_show_value(); }

void alpha_select_solve_program(bool) { alpha_stub_solve_selections++; }
