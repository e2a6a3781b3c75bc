// What program memory asked of the display and the printer, read back: the
// message on the top row and the program lines handed to the printer.
#pragma once

#include <string>

#include "core/program_links.h"
#include "display/disp_bitmap.h"
#include "display/disp_error.h"

inline int lines_printed = 0;
inline void count_printed_line(int, int, int) { lines_printed++; }

// No message shown, no line printed; printed lines are counted from here.
inline void program_watch_reset() {
    disp_clear_messages();
    lines_printed = 0;
    prog_print_line_fn = count_printed_line;
}

// The message on the top row, "" when none is shown.
inline std::string shown_message() { return disp_messages.empty() ? std::string() : disp_messages[0]; }
inline std::string error_text(ErrorCode code) {
    const char *text;
    int length;
    disp_error_text(code, &text, &length);
    return std::string(text, static_cast<size_t>(length));
}
