// The display module's own write access to its records; included only by
// the display's files (engine/display/disp_*.cpp, redisplay.cpp) and by the
// state file's loader.
#pragma once

#include "display/disp_bitmap.h"
#include "display/disp_toggles.h"

inline DisplayScreen &disp_screen_own() { return disp_detail::screen; }
inline DisplayModes &disp_modes_own() { return disp_detail::modes; }
