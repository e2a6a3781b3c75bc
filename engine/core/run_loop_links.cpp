// The run loop's links: redraw and beep, and a stand-in for the equation
// editor (it takes no key yet).
#include "core/run_loop_links.h"

#include "display/disp_bitmap.h"
#include "display/redisplay.h"

int eqn_keydown(int, int *) { return 0; }

void run_redraw() { disp_redisplay(); }
void run_beep() { disp_beep_error(); }
