/*
 * Keeps the size asked of the front end apart from the size the display has, and sets the modes
 * that decide its layout. A step or a SETDS checks the number, stores it in the screen record's
 * requested fields, shows a message and calls through disp_resize_fn with both dimensions. The
 * actual size is only read here, so a request by itself does not alter what WIDTH, HEIGHT or GETDS
 * return. The layout commands flip or set one mode each and draw nothing themselves.
 */
#include "display/disp_geometry_commands.h"
#include "core/command_handlers.h"

#include <cstring>

#include "core/command_numbers.h"
#include "core/exec.h"
#include "display/disp_bitmap.h"
#include "display/disp_toggles.h"
#include "display/value_text.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "vornak_engine.h"
#include "display/disp_own.h"

DispResizeFn disp_resize_fn = host_resize_display;

namespace {

// Room for the longest SETDS message: with 99 rows and 999 columns it takes 2 + 6 + 3 + 9 = 20
// characters.
constexpr int MESSAGE_MAX = 22;

void show(const char *text, int length) { disp_show_message(0, text, length, false); }

void show_text(const char *text) { show(text, static_cast<int>(std::strlen(text))); }

// The suffix brings its own leading blank, so 9 with " Rows Requested" reads "9 Rows Requested".
// The text is passed on by length and needs no terminator.
void show_count(int n, const char *suffix) {
    char msg[40];
    int pos = 0;
    disp_append_int(msg, sizeof msg, &pos, n);
    disp_append_bytes(msg, sizeof msg, &pos, suffix, static_cast<int>(std::strlen(suffix)));
    show(msg, pos);
}

// Holds the count to low..high. Only a step that stays inside calls the front end: 98 rows plus 1
// asks for 99, while 99 plus 1 stays at 99 and shows max_text without a request.
ErrorCode step(int *value, int delta, int low, int high, const char *min_text,
               const char *max_text, const char *requested) {
    // Widened so that no delta can wrap the count.
    long long next = static_cast<long long>(*value) + delta;
    if (next < low) {
        *value = low;
        show_text(min_text);
    } else if (next > high) {
        *value = high;
        show_text(max_text);
    } else {
        *value = static_cast<int>(next);
        show_count(*value, requested);
        // Both dimensions go out, so the one not stepped keeps its last requested value. The new
        // count must be stored first, since it is read back from the screen record here.
        disp_resize_fn(disp_screen_own().req_rows, disp_screen_own().req_cols);
    }
    return E_NONE;
}

ErrorCode push_real(int n) {
    RealValue *v = val_new_real(real_from_int(n));
    // Without a block the stack is left as it was.
    if (v == nullptr) return E_INSUFFICIENT_MEMORY;
    return stack_push(v);
}

// A stack real that is a whole number from low to high.
bool whole_in_range(const Value *v, int low, int high, int *out) {
    if (v == nullptr || v->kind != VK_REAL) return false;
    const CalcReal &x = val_real(v)->x;
    // The range is tested on the real itself, before real_to_int, so only a whole number already
    // known to lie within int limits is converted.
    if (!real_is_integral(x) || x < real_from_int(low) || real_from_int(high) < x) return false;
    *out = real_to_int(x);
    return true;
}

ErrorCode toggle(bool *b) {
    *b = !*b;
    return E_NONE;
}

}  // namespace

ErrorCode disp_step_req_rows(int delta) {
    return step(&disp_screen_own().req_rows, delta, DISP_MIN_ROWS, DISP_MAX_ROWS, "2 Rows Is Minimum",
                "99 Rows Is Maximum", " Rows Requested");
}

ErrorCode disp_step_req_cols(int delta) {
    return step(&disp_screen_own().req_cols, delta, DISP_MIN_COLS, DISP_MAX_COLS, "22 Columns Is Minimum",
                "999 Columns Is Maximum", " Columns Requested");
}

void disp_set_requested_size(int rows, int cols) {
    disp_screen_own().req_rows = rows;
    disp_screen_own().req_cols = cols;
}

// The requested size is not part of the layout and keeps its value.
void disp_reset_layout() {
    disp_modes_own().header_on = true;
    disp_modes_own().stack_multiline = true;
    disp_modes_own().ltop_on = false;
    disp_modes_own().atop_on = false;
    disp_modes_own().header_flags_on = false;
    disp_modes_own().header_polar_on = false;
    disp_modes_own().stk_in_editor = false;
}

ErrorCode cmd_width(CommandArg *) { return push_real(disp_screen_own().width); }
ErrorCode cmd_height(CommandArg *) { return push_real(disp_screen_own().height); }
ErrorCode cmd_header(CommandArg *) { return toggle(&disp_modes_own().header_on); }
ErrorCode cmd_row_plus(CommandArg *) { return disp_step_req_rows(1); }
ErrorCode cmd_row_minus(CommandArg *) { return disp_step_req_rows(-1); }
ErrorCode cmd_col_plus(CommandArg *) { return disp_step_req_cols(1); }
ErrorCode cmd_col_minus(CommandArg *) { return disp_step_req_cols(-1); }

ErrorCode cmd_getds(CommandArg *) {
    RealValue *rows = val_new_real(real_from_int(disp_screen_own().rows));
    RealValue *cols = val_new_real(real_from_int(disp_screen_own().cols));
    // Both numbers are made before either is pushed, so a shortage of memory cannot leave half a
    // result on the stack.
    if (rows == nullptr || cols == nullptr) {
        val_free(rows);
        val_free(cols);
        return E_INSUFFICIENT_MEMORY;
    }
    return stack_push_two(cols, rows);
}

ErrorCode cmd_setds(CommandArg *) {
    int rows, cols;
    // Needs two stack levels, rows in Y and columns in X. Both are checked before anything is
    // stored, so a bad column count does not leave a new row count behind.
    if (stack_top_index() < 1 || !whole_in_range(stack_y(), DISP_MIN_ROWS, DISP_MAX_ROWS, &rows) ||
        !whole_in_range(stack_x(), DISP_MIN_COLS, DISP_MAX_COLS, &cols))
        return E_INVALID_DATA;
    disp_screen_own().req_rows = rows;
    disp_screen_own().req_cols = cols;
    // A running program gets no message, but its request still goes out below.
    if (!exec_program_running()) {
        char msg[MESSAGE_MAX];
        int pos = 0;
        disp_append_int(msg, sizeof msg, &pos, rows);
        disp_append_bytes(msg, sizeof msg, &pos, " Rows ", 6);
        disp_append_int(msg, sizeof msg, &pos, cols);
        disp_append_bytes(msg, sizeof msg, &pos, " Cols Req", 9);
        show(msg, pos);
    }
    disp_resize_fn(rows, cols);
    return E_NONE;
}

ErrorCode cmd_1line(CommandArg *) {
    // Sets the mode instead of flipping it, so repeating 1LINE or NLINE changes nothing.
    disp_modes_own().stack_multiline = false;
    return E_NONE;
}
ErrorCode cmd_nline(CommandArg *) {
    disp_modes_own().stack_multiline = true;
    return E_NONE;
}
ErrorCode cmd_ltop(CommandArg *) { return toggle(&disp_modes_own().ltop_on); }
ErrorCode cmd_atop(CommandArg *) { return toggle(&disp_modes_own().atop_on); }
ErrorCode cmd_hflags(CommandArg *) { return toggle(&disp_modes_own().header_flags_on); }
ErrorCode cmd_hpolar(CommandArg *) { return toggle(&disp_modes_own().header_polar_on); }
ErrorCode cmd_stk(CommandArg *) { return toggle(&disp_modes_own().stk_in_editor); }

// Keep in the order of command_table.
