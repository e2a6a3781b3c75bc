// Map: row prefixes; stack rows; the entry line; fitting numbers; column widths.
#include "display/disp_stack.h"

#include <cstdlib>
#include <cstring>

#include "core/eng.h"
#include "core/entry.h"
#include "display/disp_append.h"
#include "display/disp_bitmap.h"
#include "display/disp_toggles.h"
#include "display/matrix_text.h"
#include "display/value_text.h"
#include "matrix/mat_index.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "numbers/real_format.h"
#include "memory/stack.h"
#include "memory/variables.h"
#include "display/disp_own.h"

namespace {

constexpr int VALUE_TEXT_MAX = 100;
// The CalcReal's full digit count, so the fits in disp_fit_real start from the unrounded number.
constexpr int FIT_ALL_DIGITS = REAL_DIGITS;
// SCI shows one digit before the radix mark, so one fewer after it still gives all REAL_DIGITS.
constexpr int FIT_SCI_DIGITS = REAL_DIGITS - 1;

bool dynamic_stack() { return flag_is_set(FLAG_DYNAMIC_STACK); }

// The value at a level counted from X, or none beyond the depth.
const Value *stack_level(int level) {
    // Levels count down from the top item: with top index 3, X is item 3 and level 1 is item 2.
    // LASTx is kept apart from the items, hence the negative level.
    if (level < 0) return stack_lastx_value();
    int i = stack_top_index() - level;
    return i >= 0 ? stack_item(i) : nullptr;
}

// The object the matrix or list editor works on, down its list path.
const Value *editor_object() {
    // Looks the object up afresh on each call and returns a borrowed pointer. In any mode but 2
    // and 3 the result is null.
    const Value *v = nullptr;
    if (mat_index().index_target_mode == 2) {
        v = mat_index().index_held_value;
    } else if (mat_index().index_target_mode == 3) {
        v = var_find(mat_index().index_target_name, mat_index().index_target_length, nullptr);
    }
    // Each path step must lead through a list. A step into another kind, or a position outside the
    // list, gives null, which disp_append_x_prefix then shows as E.
    for (int i = 0; v != nullptr && i < mat_index().index_list_path_count; i++) {
        if (v->kind != VK_LIST) return nullptr;
        const ListValue *l = val_list(v);
        int p = mat_index().index_list_path[i].position;
        v = p >= 0 && p < l->count ? l->body->items[p] : nullptr;
    }
    return v;
}

void append_level_prefix(char *buf, int size, int *pos, int level) {
    if (level < 0) {
        disp_append_char(buf, size, pos, static_cast<char>(CHAR_SMALL_L));
    } else if (level == 0) {
        disp_append_x_prefix(buf, size, pos);
        // The X prefix brings its own ending (a colon, '=' or '?'), so the common colon below must
        // not follow it.
        return;
    } else if (dynamic_stack()) {
        disp_append_int(buf, size, pos, level + 1);
    } else {
        static const char four[4] = {'x', static_cast<char>(CHAR_SMALL_Y), 'z',
                                     static_cast<char>(CHAR_SMALL_T)};
        // Needs level 1 to 3 here; disp_draw_stack_row returns early for higher levels on the
        // four-level stack.
        disp_append_char(buf, size, pos, four[level]);
    }
    disp_append_char(buf, size, pos, static_cast<char>(CHAR_NARROW_COLON));
}

// Cuts a text to room characters, the last becoming the ellipsis.
void cut_keep_start(char *buf, int *len, int room) {
    // With room 44 and 50 characters, the length becomes 44 and buf[43] the ellipsis. With no room
    // the text is simply empty.
    if (*len > room) {
        *len = room;
        if (room > 0) buf[room - 1] = static_cast<char>(CHAR_ELLIPSIS);
    }
}

// The X text of the multi-line row, without the line being typed.
void append_x_value(char *buf, int size, int *len, int room, int row_limit) {
    // Appends after the prefix already in buf. Only lists are cut to room here; for the other
    // kinds the caller cuts with cut_keep_start. row_limit matters to the matrix formatters alone.
    const Value *x = stack_level(0);
    if (x == nullptr) return;
    switch (x->kind) {
    case VK_STRING:
    case VK_EQUATION:
        disp_append_quoted_value(buf, size, len, x);
        break;
    case VK_UNIT: {
        const UnitValue *u = val_unit(x);
        // The number of a unit value is wrapped as a plain real so that it follows the display
        // format; the underscore and the unit's text come after it.
        RealValue r;
        disp_init_real_value(&r);
        r.kind = VK_REAL;
        r.x = u->x;
        char t[VALUE_TEXT_MAX];
        int n = disp_format_value(&r, t, sizeof t, 12);
        disp_append_bytes(buf, size, len, t, n);
        disp_append_char(buf, size, len, '_');
        disp_append_bytes(buf, size, len, u->text, u->length);
        break;
    }
    case VK_LIST: {
        // Two characters beyond room: one for the trailing blank and one to reveal that the list
        // is too long. With room 44 the limit is 46; a full 46 less the blank is 45, which is over
        // 44 and so gets the ellipsis.
        int limit = room + 2 < size ? room + 2 : size;
        disp_format_list(x, buf, limit, len, limit);
        if (*len > 0) (*len)--;  // the blank after the closing brace
        if (*len > room) {
            *len = room - 1;
            disp_append_char(buf, size, len, static_cast<char>(CHAR_ELLIPSIS));
        }
        break;
    }
    case VK_REAL_MATRIX:
        disp_format_real_matrix(x, buf, size, len, row_limit);
        break;
    case VK_COMPLEX_MATRIX:
        disp_format_cpx_matrix(x, buf, size, len, row_limit);
        break;
    default: {
        char t[VALUE_TEXT_MAX];
        int n = disp_format_value(x, t, sizeof t, 12);
        disp_append_bytes(buf, size, len, t, n);
        break;
    }
    }
}

}  // namespace

void disp_init_real_value(RealValue *v) {
    v->kind = VK_REAL;
    v->x = real_from_int(0);
}

void disp_append_x_prefix(char *buf, int size, int *pos) {
    // An open editor takes precedence over an INPUT prompt, and both over the plain prefix.
    if (mat_index().index_target_mode == 2 || mat_index().index_target_mode == 3) {
        for (int i = 0; i < mat_index().index_list_path_count; i++) {
            // Positions are kept from 0 and shown from 1: path positions 0 and 2, then matrix row
            // 1 and column 2, give "1.3.2:3=".
            disp_append_int(buf, size, pos, mat_index().index_list_path[i].position + 1);
            disp_append_char(buf, size, pos, '.');
        }
        const Value *v = editor_object();
        if (v != nullptr && (v->kind == VK_REAL_MATRIX || v->kind == VK_COMPLEX_MATRIX)) {
            disp_append_int(buf, size, pos, mat_index().index_row + 1);
            disp_append_char(buf, size, pos, ':');
            disp_append_int(buf, size, pos, mat_index().index_column + 1);
        } else if (v != nullptr && v->kind == VK_LIST &&
                   val_list(v)->count > 0) {
            disp_append_int(buf, size, pos, mat_index().index_row + 1);
        } else {
            // Stands for an empty list, an object that was not found, or one that is neither
            // matrix nor list.
            disp_append_char(buf, size, pos, 'E');
        }
        disp_append_char(buf, size, pos, '=');
        return;
    }
    if (input_prompt().active > 0 && input_prompt().length > 0) {
        disp_append_bytes(buf, size, pos, input_prompt().text, input_prompt().length);
        disp_append_char(buf, size, pos, '?');
        return;
    }
    disp_append_char(buf, size, pos, dynamic_stack() ? '1' : 'x');
    disp_append_char(buf, size, pos, static_cast<char>(CHAR_NARROW_COLON));
}

void disp_draw_stack_row(int level, int row) {
    disp_clear_row(row);
    if (!dynamic_stack() && level > 3) return;
    int cols = disp_screen_own().cols;
    // One character more than the row holds, so that an overlong text can be told from one that
    // just fits: on 22 columns a length of 23 means a cut to 22 with the ellipsis last.
    int size = cols + 1;
    char *line = static_cast<char *>(mem_alloc(static_cast<size_t>(size)));
    if (line == nullptr) {
        disp_draw_text(0, row, "<Low Mem>", 9);
        return;
    }
    int len = 0;
    append_level_prefix(line, size, &len, level);
    const Value *v = stack_level(level);
    // A long prefix (an INPUT prompt, a deep list path) may leave no room.
    if (v != nullptr && len < size) len += disp_format_value(v, line + len, size - len, 12);
    if (len > cols) {
        len = cols;
        line[cols - 1] = static_cast<char>(CHAR_ELLIPSIS);
    }
    disp_draw_text(0, row, line, len);
    mem_free(line);
}

int disp_draw_entry_line(int bottom_row, int row_limit) {
    int rows_total = disp_screen_own().rows, cols = disp_screen_own().cols;
    bool typing = number_entry().mode != 0;
    // X takes a single plain row when nothing is being typed and either the display has two rows
    // or 1LINE is set.
    if (!((rows_total != 2 && disp_modes_own().stack_multiline) || typing)) {
        disp_draw_stack_row(0, bottom_row);
        return 1;
    }
    if (row_limit < 1) row_limit = 1;
    // Typing on a two-row display scrolls within one row, whatever row_limit says. Otherwise three
    // rows of 22 columns give room for 66 characters, prefix included.
    int room = typing && rows_total == 2 ? cols : row_limit * cols;
    // Larger than room so that the prefix, the typed line and the cursor can be put together first
    // and cut afterwards.
    int size = room + cols + ENTRY_BUFFER_SIZE + 4;
    char *text = static_cast<char *>(mem_alloc(static_cast<size_t>(size)));
    if (text == nullptr) {
        disp_clear_row(bottom_row);
        disp_draw_text(0, bottom_row, "<Low Mem>", 9);
        return 1;
    }
    int len = 0;
    disp_append_x_prefix(text, size, &len);
    if (typing) {
        disp_append_bytes(text, size, &len, number_entry().buffer, number_entry().length);
        disp_append_char(text, size, &len, '_');
        // With room 22 and 30 characters, the last 21 move to position 1 behind an ellipsis. The
        // two ranges can overlap, hence memmove.
        if (len > room) {
            // Keep the end with the cursor: the line scrolls left as it grows.
            std::memmove(text + 1, text + len - (room - 1), room - 1);
            text[0] = static_cast<char>(CHAR_ELLIPSIS);
            len = room;
        }
    } else {
        append_x_value(text, size, &len, room, row_limit);
        // A finished value keeps its start, unlike a typed line, which keeps its end.
        cut_keep_start(text, &len, room);
    }
    // Rounds up: 45 characters on 22 columns take 3 rows, and with bottom_row 5 they start on row
    // 3. As len is at most room, the rows stay within row_limit.
    int rows = len > 0 ? (len + cols - 1) / cols : 1;
    int first = bottom_row - rows + 1;
    for (int r = 0; r < rows; r++) {
        disp_clear_row(first + r);
        int start = r * cols;
        int n = len - start < cols ? len - start : cols;
        if (n > 0) disp_draw_text(0, first + r, text + start, n);
    }
    mem_free(text);
    return rows;
}

// Tries ever shorter forms: ALL with grouping, ALL without, ALL cut after the radix mark, SCI, and
// last SCI or ALL with a shortened mantissa. The buffer gets no terminating zero; the returned
// length is the only end.
int disp_fit_real(const CalcReal &x, char *buffer, int width) {
    if (width <= 0) return 0;
    char t[2 * FIT_ALL_DIGITS + 20];
    bool grouping = flag_is_set(FLAG_GROUPING);
    int n = real_format(x, t, sizeof t, 0, 0, FMT_ALL, grouping, FIT_ALL_DIGITS, nullptr);
    if (n > width && grouping)
        n = real_format(x, t, sizeof t, 0, 0, FMT_ALL, false, FIT_ALL_DIGITS, nullptr);
    if (n <= width) {
        std::memcpy(buffer, t, n);
        return n;
    }
    const char *e = static_cast<const char *>(std::memchr(t, CHAR_EXPONENT, n));
    if (e == nullptr) {
        char radix = flag_is_set(FLAG_DECIMAL_POINT) ? '.' : ',';
        // Cutting is allowed only if the radix mark stays visible, since losing integer digits
        // would hide the magnitude. At width 10, "123.456789012" becomes "123.45678" and the
        // ellipsis. The text was formatted without grouping by now, so no separator can be
        // mistaken for the mark.
        for (int i = width - 2; i >= 0; i--) {
            if (t[i] == radix) {
                std::memcpy(buffer, t, width - 1);
                buffer[width - 1] = static_cast<char>(CHAR_ELLIPSIS);
                return width;
            }
        }
        n = real_format(x, t, sizeof t, 0, FIT_SCI_DIGITS, FMT_SCI, false, FIT_ALL_DIGITS,
                        nullptr);
        e = static_cast<const char *>(std::memchr(t, CHAR_EXPONENT, n));
        if (e != nullptr) {
            // Drops the zeros that end the mantissa and closes the gap: a mantissa of 1.5000
            // shrinks to 1.5 with the exponent moved up behind it. e must then point at the new
            // place.
            int at = static_cast<int>(e - t), z = at;
            while (z > 0 && t[z - 1] == '0') z--;
            std::memmove(t + z, t + at, n - at);
            n -= at - z;
            e = t + z;
        }
        if (n <= width) {
            std::memcpy(buffer, t, n);
            return n;
        }
        if (e == nullptr) {  // never expected: SCI always has its exponent
            std::memcpy(buffer, t, width - 1);
            buffer[width - 1] = static_cast<char>(CHAR_ELLIPSIS);
            return width;
        }
    }
    // The exponent is kept and the mantissa gives way: at width 12 a four-character exponent part
    // leaves 7 characters before the ellipsis. The two limits below keep the total within width.
    int tail = n - static_cast<int>(e - t);
    int head = width - tail - 1;
    if (head < 0) head = 0;
    if (head + 1 + tail > width) tail = width - head - 1;
    std::memcpy(buffer, t, head);
    buffer[head] = static_cast<char>(CHAR_ELLIPSIS);
    std::memcpy(buffer + head + 1, e, tail);
    return head + 1 + tail;
}

namespace {

// ALL is stored as both flags set and SCI as neither, so FIX and ENG each set just one.
void set_format(int digits, int mode) {
    flag_set_display_digits(digits);
    flag_put(FLAG_FIX_OR_ALL, mode == FMT_FIX || mode == FMT_ALL);
    flag_put(FLAG_ENG_OR_ALL, mode == FMT_ENG || mode == FMT_ALL);
}

}  // namespace

// The formatter takes its format from the flags, so each trial changes them for real and they are
// put back at the end. Leaving the loop by a return would skip that.
int disp_fit_number(const Value *v, char *buffer, int size, int pixel_width) {
    uint8_t saved[6];
    std::memcpy(saved, flag_register().bytes + FLAG_DIGITS_8, sizeof saved);
    int n;
    for (;;) {
        n = disp_format_value(v, buffer, size, 12);
        if (disp_small_text_width(buffer, n) <= pixel_width) break;
        DispFormat f = disp_current_format();
        // The narrowest form tried. The text may still be wider than pixel_width, so callers
        // cannot rely on the fit.
        if ((f.mode == FMT_SCI || f.mode == FMT_ENG) && f.digits <= 2) break;
        // ENG keeps its mode and only loses digits. From FIX 1 the steps are FIX 0, SCI 11, SCI 10
        // and so on to SCI 2.
        if (f.mode == FMT_ALL)
            set_format(11, FMT_FIX);
        else if (f.mode == FMT_FIX && f.digits == 0)
            set_format(11, FMT_SCI);
        else
            set_format(f.digits - 1, f.mode);
    }
    for (int i = 0; i < 6; i++) flag_put(FLAG_DIGITS_8 + i, saved[i]);
    return n;
}

int disp_matrix_column_width(const Value *matrix, int first_row, int last_row, int column) {
    // The least width follows from the digits of the column number counted from 1: column 9 is
    // number 10, so d is 2 and the width starts at 7 pixels.
    int d = 1;
    for (int c = column + 1; c >= 10; c /= 10) d++;
    int widest = 4 * d - 1;
    bool real = matrix->kind == VK_REAL_MATRIX;
    int most = real ? 41 : (flag_is_set(FLAG_POLAR) ? 93 : 89);
    // A comma as radix mark widens the cap by one pixel for each number in the cell, and a complex
    // cell has two.
    if (!flag_is_set(FLAG_DECIMAL_POINT)) most += real ? 1 : 2;
    // Each kind is read through its own record: the two are distinct types.
    const RealMatrixValue *rm = real ? val_real_matrix(matrix) : nullptr;
    const ComplexMatrixValue *cm = real ? nullptr : val_complex_matrix(matrix);
    int columns = real ? rm->columns : cm->columns;
    char t[VALUE_TEXT_MAX];
    for (int r = first_row; r <= last_row; r++) {
        // Cells lie row by row: in a matrix of 4 columns, row 2, column 1 is cell 9.
        int cell = r * columns + column, w;
        if (real && rm->body->kinds[cell] != CK_NUMBER) {
            const char *s;
            int len;
            val_matrix_get_text_c(rm, cell, &s, &len);
            // The quotes count towards the width although the stored text lacks them.
            w = disp_small_text_width(s, len) + disp_small_text_width("\"\"", 2);
        } else if (real) {
            RealValue x;
            disp_init_real_value(&x);
            x.x = rm->body->cells[cell].number;
            w = disp_small_text_width(t, disp_format_value(&x, t, sizeof t, 12));
        } else {
            ComplexValue z;
            disp_complex_cell(cm, cell, &z);
            w = disp_small_text_width(t, disp_format_value(&z, t, sizeof t, 12));
        }
        if (w > widest) widest = w;
        // Once the cap is passed, further rows cannot change the answer. An empty row range
        // returns the least width.
        if (widest > most) return most;
    }
    return widest;
}
