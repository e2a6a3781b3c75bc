// The run loop's links: redraw and beep, and stand-ins for the equation
// editor and the plot screen (neither takes a key yet).
#include "core/run_loop_links.h"

#include "display/disp_bitmap.h"
#include "display/redisplay.h"

int eqn_keydown(int, int *) { return 0; }
bool plot_screen_shown() { return false; }
bool plot_handle_key(int, int *) { return false; }

void run_redraw() { disp_redisplay(); }
void run_beep() { disp_beep_error(); }
