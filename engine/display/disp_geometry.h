// The display's text geometry: rows and columns of characters.
#pragma once

extern int disp_rows;   // at least 2
extern int disp_cols;   // at least 22
