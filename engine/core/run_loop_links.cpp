// The run loop's links: redraw and beep.
#include "core/run_loop_links.h"

#include "display/disp_bitmap.h"
#include "display/redisplay.h"

void run_redraw() { disp_redisplay(); }
void run_beep() { disp_beep_error(); }
