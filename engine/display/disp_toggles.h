// The display toggles of the layout commands (HEADER, 1LINE/NLINE, LTOP,
// ATOP, HFLAGS, HPOLAR, the editors' STK) and the clock's 12/24-hour mode.
// Only the state: the commands that flip them are in
// disp_geometry_commands.h (disp_reset_layout gives the memory-clear values),
// the clock's with the date code.
#pragma once

// Plain settings, written by the display module (display/disp_own.h).
struct DisplayModes {
    bool header_on = true;        // HEADER: the header row; memory clear turns it on
    bool stack_multiline = true;  // NLINE (true) or 1LINE
    bool ltop_on = false;         // LTOP: the level numbers on the stack
    bool atop_on = false;         // ATOP: ALPHA shown on top of the stack
    bool header_flags_on = false; // HFLAGS: flags in the header
    bool header_polar_on = false; // HPOLAR: the polar mark in the header
    bool stk_in_editor = false;   // STK: the stack shown while an editor is open
    bool clock_24h = false;       // the clock's 24-hour mode (set by the date code)
    // The skin's flags passed with the display size: bit 0 puts FCN first on
    // the catalogue's top row, bit 1 puts MEM last.
    int skin_flags = 0;
};
namespace disp_detail { extern DisplayModes modes; }  // written by the display module only
inline const DisplayModes &disp_modes() { return disp_detail::modes; }

// The clock's 12/24-hour mode (CLK12, CLK24, memory clear).
void disp_set_clock_24h(bool on);
// The skin's flags as the front end passes them with the display size.
void disp_set_skin_flags(int flags);
