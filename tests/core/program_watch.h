// What program memory asked of the display, read back: the message on the
// top row.
#pragma once

#include <string>

#include "display/disp_bitmap.h"
#include "display/disp_error.h"

// No message shown.
inline void program_watch_reset() { disp_clear_messages(); }

// The message on the top row, "" when none is shown.
inline std::string shown_message() { return disp_screen().messages.empty() ? std::string() : disp_screen().messages[0]; }
inline std::string error_text(ErrorCode code) {
    const char *text;
    int length;
    disp_error_text(code, &text, &length);
    return std::string(text, static_cast<size_t>(length));
}
