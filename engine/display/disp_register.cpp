/*
 * Hands the core a table of display functions, so that it can call the display without depending
 * on it directly.
 */
#include "display/disp_register.h"

#include "core/display_calls.h"
#include "display/disp_bitmap.h"
#include "display/disp_error.h"
#include "display/disp_show.h"
#include "display/menu_user.h"
#include "display/redisplay.h"

namespace {
void redraw() { disp_redisplay(); }
}  // namespace

void disp_register() {
    // The list is positional: its order must match CoreDisplayCalls.
    core_set_display_calls(CoreDisplayCalls{disp_show_error, menu_draw_varmenu, redraw, disp_beep_error, disp_show_value});
}
