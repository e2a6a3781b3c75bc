// Stand-ins behind key_alpha_links.h: the printer's line log for PRA and
// trace names, ALPHA shown as a message, and a counted program selection.
#include "core/key_alpha_links.h"
#include "display/disp_show.h"

#include <cstring>

#include "display/disp_bitmap.h"
#include "display/print_commands.h"
#include "numbers/alpha.h"

int alpha_stub_solve_selections = 0;

void alpha_print_register() {
    constexpr int PRINT_WIDTH = 24;
    for (int at = 0; at < alpha_length; at += PRINT_WIDTH) {
        const int n = alpha_length - at < PRINT_WIDTH ? alpha_length - at : PRINT_WIDTH;
        print_line(alpha_buffer + at, n, true);
    }
    if (alpha_length == 0) print_line(nullptr, 0, true);
}

void alpha_trace_name(const char *name) {
    print_line(name, static_cast<int>(std::strlen(name)), true);
}

void alpha_show_register() { disp_show_value(); }

void alpha_select_solve_program(bool) { alpha_stub_solve_selections++; }
