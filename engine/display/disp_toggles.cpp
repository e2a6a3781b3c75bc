#include "display/disp_toggles.h"

bool header_on = true;      // memory clear turns HEADER and NLINE on
bool stack_multiline = true;
bool ltop_on = false;
bool atop_on = false;
bool header_flags_on = false;
bool header_polar_on = false;
bool stk_in_editor = false;
bool clock_24h = false;
int disp_skin_flags = 0;
