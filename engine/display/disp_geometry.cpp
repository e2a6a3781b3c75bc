#include "display/disp_geometry.h"

// The default 8 by 22 display until the display code sets its size.
int disp_rows = 8;
int disp_cols = 22;
