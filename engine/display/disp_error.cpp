#include "display/disp_error.h"

#include "core/exec.h"
#include "display/disp_bitmap.h"
#include "display/print_commands.h"
#include "memory/flags.h"
#include "vornak_chars.h"

// The character that marks the error position in an equation line.

void disp_error_text(ErrorCode code, const char **text, int *length) {
    if (code == E_CUSTOM) {
        *text = exec_state().custom_error_text;
        *length = exec_state().custom_error_length;
        return;
    }
    // A code outside the table cannot index it; it can only come from a fault.
    if (code < 0 || code >= E_TABLE_SIZE) code = E_INTERNAL_ERROR;
    *text = error_table[code].text;
    *length = error_table[code].length;
}

void disp_show_error(ErrorCode code) {
    const char *text;
    int length;
    disp_error_text(code, &text, &length);
    disp_show_message(0, text, length, false);
    if (print_tracing() && !flag_is_set(FLAG_PROGRAM_MODE))
        print_line(text, length, true);
}

void disp_error_equation_line(const char *text, int length, int pos, int columns, char *out) {
    int before = (columns + 2) / 3;
    int n = 0;
    for (int i = pos - before; i < pos && n < columns; i++)
        out[n++] = i >= 0 && i < length ? text[i] : ' ';
    if (n < columns) out[n++] = CHAR_LINE_MARK;
    for (int i = pos; n < columns; i++)
        out[n++] = i >= 0 && i < length ? text[i] : ' ';
}
