#include "display/disp_geometry.h"

// The basic two-line display until the display code sets its size.
int disp_rows = 2;
int disp_cols = 22;
