// Map: the memory display; SHOW's text of X by kind (real, complex, matrices,
// strings and equations, lists, units); drawing the text row by row.
#include "display/disp_show.h"

#include <cstring>

#include "core/eng.h"
#include "core/exec.h"
#include "display/disp_append.h"
#include "display/disp_bitmap.h"
#include "display/disp_program.h"
#include "display/disp_stack.h"
#include "display/matrix_text.h"
#include "display/value_text.h"
#include "memory/alpha.h"
#include "numbers/angles.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "numbers/number_text.h"
#include "numbers/real_format.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "vornak_engine.h"
#include "display/disp_own.h"

namespace {

constexpr int SHOW_DIGITS = REAL_DIGITS;

void put(char *buf, int size, int *pos, const char *text) {
    disp_append_bytes(buf, size, pos, text, static_cast<int>(std::strlen(text)));
}

// Does nothing when the text already reaches the column. The second test ends the loop at a full
// buffer, where an append could no longer move pos.
void pad_to(char *buf, int size, int *pos, int column) {
    while (*pos < column && *pos < size) disp_append_char(buf, size, pos, ' ');
}

int show_real(const CalcReal &x, char *buf, int room) {
    bool grouping = flag_is_set(FLAG_GROUPING);
    // Asks for one character more than the display holds, which is why buf must have room + 1
    // bytes. A result that fills them all may have been too long, so the number is formatted again
    // without grouping, within room.
    int n = real_format(x, buf, room + 1, 2, 0, FMT_ALL, grouping, SHOW_DIGITS, nullptr);
    if (n == room + 1) n = real_format(x, buf, room, 2, 0, FMT_ALL, false, SHOW_DIGITS, nullptr);
    return n;
}

// The imaginary part (or the angle) starts a row of its own.
int show_complex(const ComplexValue *z, char *buf, int room) {
    const int C = disp_screen_own().cols;
    bool polar = flag_is_set(FLAG_POLAR);
    CalcReal first = z->re, second = z->im;
    if (polar) {
        real_rect_to_polar(z->re, z->im, &first, &second);
        // An infinite magnitude is shown as the largest real instead.
        if (real_isinf(first)) first = REAL_POS_HUGE;
    }
    // The first part gets the upper half of the rows, rounded up: one of 2, two of 3. The rest
    // stays free for the second part.
    int n = disp_fit_real(first, buf, ((disp_screen_own().rows + 1) / 2) * C);
    // Rounds up to the start of the next row: with 22 columns, 15 characters give 22 and 23 give
    // 44.
    int sep = (n + C - 1) / C * C;
    if (sep >= room) return n;
    int pos = n;
    pad_to(buf, room, &pos, sep);
    // Starts one cell late to leave room for the angle or the i at sep.
    int m = disp_fit_real(second, buf + sep + 1, room - sep - 1);
    if (polar) {
        buf[sep] = static_cast<char>(CHAR_ANGLE);
    } else if (m > 0 && buf[sep + 1] == '-') {
        // Moves the sign in front of the i: -2.5 was written behind the free cell and becomes
        // "-i2.5" without shifting the digits.
        buf[sep] = '-';
        buf[sep + 1] = 'i';
    } else {
        buf[sep] = 'i';
    }
    return sep + 1 + m;
}

int show_real_matrix(const Value *v, char *buf, int room) {
    int pos = 0;
    // With more than two rows the matrix itself is laid out. Otherwise the first row holds its
    // one-line form and the second its first element, behind "1:1=".
    if (disp_screen_own().rows > 2) {
        disp_format_real_matrix(v, buf, room, &pos, disp_screen_own().rows);
        return pos;
    }
    const RealMatrixValue *m = val_real_matrix(v);
    pos = disp_format_value(v, buf, disp_screen_own().cols, 12);
    pad_to(buf, room, &pos, disp_screen_own().cols);
    put(buf, room, &pos, "1:1=");
    // An element can be text instead of a number, and is then shown in quotes.
    if (m->body->kinds[0] == CK_NUMBER) {
        pos += disp_fit_real(m->body->cells[0].number, buf + pos, room - pos);
    } else {
        const char *text;
        int length;
        val_matrix_get_text_c(m, 0, &text, &length);
        disp_append_char(buf, room, &pos, '"');
        disp_append_bytes(buf, room, &pos, text, length);
        disp_append_char(buf, room, &pos, '"');
    }
    return pos;
}

int show_cpx_matrix(const Value *v, char *buf, int room) {
    int pos = 0;
    if (disp_screen_own().rows > 2) {
        disp_format_cpx_matrix(v, buf, room, &pos, disp_screen_own().rows);
        return pos;
    }
    pos = disp_format_value(v, buf, disp_screen_own().cols, 12);
    pad_to(buf, room, &pos, disp_screen_own().cols);
    put(buf, room, &pos, "1:1=");
    // A local copy of the first element lets the ordinary value formatter write it.
    ComplexValue cell;
    disp_complex_cell(val_complex_matrix(v), 0, &cell);
    return pos + disp_format_value(&cell, buf + pos, room - pos, 12);
}

// Returns -1 when the text cannot be built.
int show_list(const Value *v, char *buf, int room) {
    const ListValue *l = val_list(v);
    int pos = 0;
    if (disp_screen_own().rows == 2) {
        pos = disp_format_value(v, buf, disp_screen_own().cols, 12);
        if (l->count >= 1) {
            pad_to(buf, room, &pos, disp_screen_own().cols);
            put(buf, room, &pos, "1=");
            pos += disp_format_value(l->body->items[0], buf + pos, room - pos, 12);
        }
        return pos;
    }
    // Two spare bytes: one for the blank that ends the list text, one to tell a text that just
    // fits from one that is too long. With room 176, a text of 177 is still seen as too long and
    // gets the ellipsis.
    int size = room + 2;
    char *t = static_cast<char *>(mem_alloc(static_cast<size_t>(size)));
    if (t == nullptr) return -1;
    disp_format_list(v, t, size, &pos, size);
    if (pos > 0) pos--;  // the list text ends in a blank
    if (pos > room) {
        pos = room;
        t[room - 1] = static_cast<char>(CHAR_ELLIPSIS);
    }
    // Copied by length, without a terminator; the caller draws exactly the count returned.
    std::memcpy(buf, t, static_cast<size_t>(pos));
    mem_free(t);
    return pos;
}

// The unit keeps at least 10 characters; the number gives way in front.
int show_unit(const UnitValue *u, char *buf, int room) {
    char number[80];
    int n = real_format(u->x, number, room < 80 ? room : 80, 0, 0, FMT_ALL,
                        flag_is_set(FLAG_GROUPING), SHOW_DIGITS, nullptr);
    int unit_len = u->length;
    int keep = unit_len;
    // With room 44, a number of 30 and a unit of 20, the unit is cut to 13. With a number of 38
    // only 5 would be left, so the unit takes 10 and the number is cut to 33; both sums come to 44
    // with the underscore.
    if (n + 1 + unit_len > room) {
        keep = room - n - 1;
        int least = unit_len < 10 ? unit_len : 10;
        if (keep < least) keep = least;
        if (n > room - keep - 1) {
            n = room - keep - 1;
            if (n > 0) number[n - 1] = static_cast<char>(CHAR_ELLIPSIS);
            if (n < 0) n = 0;
        }
    }
    int pos = 0;
    disp_append_bytes(buf, room, &pos, number, n);
    disp_append_char(buf, room, &pos, '_');
    disp_append_bytes(buf, room, &pos, u->text, keep);
    if (keep < unit_len && pos > 0) buf[pos - 1] = static_cast<char>(CHAR_ELLIPSIS);
    return pos;
}

// X as SHOW writes it, -1 when its text cannot be built.
int show_text(const Value *v, char *buf, int room) {
    int pos = 0;
    switch (v->kind) {
    case VK_REAL: return show_real(val_real(v)->x, buf, room);
    case VK_COMPLEX: return show_complex(val_complex(v), buf, room);
    case VK_REAL_MATRIX: return show_real_matrix(v, buf, room);
    case VK_COMPLEX_MATRIX: return show_cpx_matrix(v, buf, room);
    case VK_STRING:
    case VK_EQUATION:
        disp_append_quoted_value(buf, room, &pos, v);
        return pos;
    case VK_LIST: return show_list(v, buf, room);
    case VK_UNIT: return show_unit(val_unit(v), buf, room);
    // Other kinds have no text here and leave the display blank.
    default: return 0;
    }
}

void draw_rows(const char *text, int length) {
    const int C = disp_screen_own().cols;
    // Stops at the text's end or the last row, whichever comes first; a length of 0 draws nothing.
    for (int r = 0; r * C < length && r < disp_screen_own().rows; r++) {
        int k = length - r * C < C ? length - r * C : C;
        disp_draw_text(0, r, text + r * C, k);
    }
}

}  // namespace

void disp_show_memory() {
    disp_clear();
    disp_draw_text(0, 0, "Available Memory:", 17);
    char digits[20];
    int64_t free_bytes = host_free_memory();
    // A negative count is shown as 0, since the cast to unsigned would turn it into a huge number.
    int n = val_format_uint64(free_bytes > 0 ? static_cast<uint64_t>(free_bytes) : 0, digits,
                              sizeof digits);
    disp_draw_text(0, 1, digits, n);
    disp_draw_text(n + 1, 1, "Bytes", 5);
    disp_flush();
}

void disp_show_value() {
    disp_clear();
    // Program mode comes before ALPHA, and ALPHA before X. An empty stack leaves the cleared
    // display.
    if (flag_is_set(FLAG_PROGRAM_MODE)) {
        disp_draw_prgm_line(PRGM_LINE_SHOW, 0, 0);
    } else if (eng_alpha_menu_active()) {
        draw_rows(alpha_register().text, alpha_register().length);  // 44 characters at most: two rows
    } else if (stack_top_index() >= 0 && stack_x() != nullptr) {
        int room = disp_screen_own().rows * disp_screen_own().cols;
        // The extra byte is the one show_real uses to detect a number that is too long.
        char *buf = static_cast<char *>(mem_alloc(static_cast<size_t>(room) + 1));
        if (buf == nullptr) {
            disp_draw_text(0, 0, "<Low Mem>", 9);
        } else {
            int n = show_text(stack_x(), buf, room);
            if (n < 0) draw_rows("<Low Mem>", 9);
            else draw_rows(buf, n);
            mem_free(buf);
        }
    }
    disp_flush();
}

// ---- text lines on the message rows -----------------------------------------------------------
void disp_show_text_lines(const char *text, int length) {
    const int rows = disp_screen_own().rows, columns = disp_screen_own().cols;
    if (length < 0) length = 0;
    int shown = 0, start = 0, i = 0;
    bool full = false;
    while (i < length && !full) {
        // The newline is tested before the width, so a line of exactly 22 characters on 22
        // columns, followed by a newline, takes one row and leaves no empty one behind it.
        if (text[i] == '\n') {
            disp_show_message(shown++, text + start, i - start, false);
            start = ++i;
            full = shown == rows;
        } else if (i - start == columns) {
            disp_show_message(shown++, text + start, columns, false);
            // The character at i opens the next row and is not skipped, unlike a newline.
            start = i;
            full = shown == rows;
        } else {
            i++;
        }
    }
    // Shows what is left after the last break. An empty text, or one ending in a newline with a
    // row to spare, still produces an empty line here.
    if (!full) disp_show_message(shown++, text + start, length - start, false);
    // Only a running program has the rows below the text cleared; otherwise they are not touched
    // here.
    if (exec_program_running())
        for (int row = shown; row < rows; row++) disp_clear_row(row);
    disp_flush();
}
