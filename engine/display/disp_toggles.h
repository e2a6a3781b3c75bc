// The display toggles of the layout commands (HEADER, 1LINE/NLINE, LTOP,
// ATOP, HFLAGS, HPOLAR, the editors' STK) and the clock's 12/24-hour mode.
// Only the state: the commands that flip them are in
// disp_geometry_commands.h (disp_reset_layout gives the memory-clear values),
// the clock's with the date code.
#pragma once

extern bool header_on;
extern bool stack_multiline;
extern bool ltop_on;
extern bool atop_on;
extern bool header_flags_on;
extern bool header_polar_on;
extern bool stk_in_editor;
extern bool clock_24h;

// The skin's flags passed with the display size: bit 0 puts FCN first on the
// catalogue's top row, bit 1 puts MEM last.
extern int disp_skin_flags;
