// The editor's window: list elements as text rows, or a matrix grid drawn in
// pixels (white numbers on black for rows and columns, dotted separators, a
// box round the current cell), then stack levels down to the entry line.
#include "display/disp_editor_view.h"

#include "display/disp_bitmap.h"
#include "display/disp_stack.h"
#include "display/value_text.h"
#include "matrix/mat_index.h"
#include "numbers/value.h"
#include "memory/variables.h"
#include "display/disp_own.h"

namespace {

// Divides by ten until one digit is left, so 0 and negative numbers also count as one digit.
int decimal_digits(int n) {
    int d = 1;
    for (; n >= 10; n /= 10) d++;
    return d;
}

// Keeps the current row r inside a window of `window` rows starting at
// *top (-1: centre it), and the window inside the count.
void scroll_window(int32_t *top, int r, int window, int count) {
    // With r = 10, window = 6 and count = 12, a top of -1 is centred to 7, then pulled back to 6
    // so that the last row shown is the last element.
    int t = *top;
    if (t == -1)
        t = r - window / 2;
    else if (r < t)
        t = r;
    else if (r >= t + window)
        t = r - window + 1;
    if (t < 0)
        t = 0;
    else if (t + window > count)
        t = count - window;
    // When count is smaller than window, the step above gives a negative top; the view then starts
    // at 0 and leaves blank rows below.
    if (t < 0) t = 0;
    *top = t;
}

// Text row i shows element top + i; the scrolled top is stored back so that the next redraw starts
// from the same place.
void draw_list(const ListValue *list, int first, int window) {
    char line[1024];   // scratch of this call only
    int cols = disp_screen_own().cols < static_cast<int>(sizeof line) ? disp_screen_own().cols : static_cast<int>(sizeof line);
    int32_t top = mat_index().list_view_top;
    scroll_window(&top, mat_index().index_row, window, list->count);
    mat_index_set_list_top(top);
    // top + window is the highest number the window can show, so every number is padded to its
    // width: with top = 7 and window = 4, element 8 becomes " 8" to line up with 11.
    int d = decimal_digits(top + window);
    for (int i = first; i < window; i++) {
        disp_clear_row(i);
        int element = top + i;
        if (element >= list->count) continue;
        int len = 0;
        disp_append_int(line, cols, &len, element + 1);
        int pad = d - len;
        if (pad > 0) {
            // Copies from the last digit backwards because source and destination overlap in the
            // same buffer.
            for (int k = len - 1; k >= 0; k--) line[k + pad] = line[k];
            for (int k = 0; k < pad; k++) line[k] = ' ';
            len += pad;
        }
        // Character code 6 marks the current element; the others get a blank, so the values stay
        // aligned.
        if (len < cols) line[len++] = element == mat_index().index_row ? 6 : ' ';
        if (len < cols)
            len += disp_format_value(list->body->items[element], line + len, cols - len, 12);
        disp_draw_text(0, i, line, len);
    }
}

// A cell's width: what its widest shown element needs, plus a pixel on
// each side and the separator.
int cell_width(const Value *matrix, int top, int window, int column) {
    return disp_matrix_column_width(matrix, top, top + window - 1, column) + 3;
}

// Text cells are drawn quoted and left-aligned, numbers right-aligned. Nothing is cleared here, so
// the caller must have blanked the rows first.
void draw_cell(const Value *matrix, int row, int column, int x, int y, int width) {
    char text[100];   // scratch of this call only
    if (const RealMatrixValue *rm = val_as_real_matrix(const_cast<Value *>(matrix))) {
        int cell = row * rm->columns + column;
        if (rm->body->kinds[cell] != CK_NUMBER) {
            const char *s;
            int len;
            val_matrix_get_text_c(rm, cell, &s, &len);
            int n = 0;
            text[n++] = '"';
            // Stops one byte short of the buffer to keep room for the closing quote: at most 98
            // characters between the two quotes.
            for (int k = 0; k < len && n < static_cast<int>(sizeof text) - 1; k++) text[n++] = s[k];
            text[n++] = '"';
            disp_draw_small_text(x, y, text, n, width, false, false, false);
            return;
        }
        // A matrix cell holds a bare number, so it is wrapped in a temporary RealValue for the
        // formatter.
        RealValue v;
        disp_init_real_value(&v);
        v.x = rm->body->cells[cell].number;
        int n = disp_fit_number(&v, text, 50, width);
        disp_draw_small_text(x, y, text, n, width, true, false, false);
        return;
    }
    const ComplexMatrixValue *cm = val_complex_matrix(matrix);
    ComplexValue z;
    disp_complex_cell(cm, row * cm->columns + column, &z);
    int n = disp_fit_number(&z, text, 100, width);
    disp_draw_small_text(x, y, text, n, width, true, false, false);
}

// The window's row 0 belongs to the column numbers, which leaves window - 1 rows for data. Text
// row f therefore shows matrix row top + f - 1, whose number counted from 1 is top + f.
void draw_matrix(const Value *matrix, int rows, int columns, int first, int window) {
    int data_rows = window - 1;
    for (int i = first; i < window; i++) disp_clear_row(i);
    if (data_rows < 0) return;
    int32_t view_top = mat_index().list_view_top;
    if (data_rows > 0) scroll_window(&view_top, mat_index().index_row, data_rows, rows);
    mat_index_set_list_top(view_top);
    // With no data rows the scroll step is skipped and the stored top can still be -1.
    int top = view_top < 0 ? 0 : view_top;
    // Four pixels per digit plus one: a highest row number of 12 gives 9 pixels.
    int rw = 4 * decimal_digits(top + data_rows) + 1;
    int room = disp_screen_own().width - rw;

    // Columns shown: the current one first, then its left neighbours down to
    // the remembered left column, then the right, then further left.
    int c = mat_index().index_column;
    if (mat_index().index_view_left_column == -1 || mat_index().index_view_left_column > c) mat_index_set_left_column(c);
    // The current column is counted without a check against room, so it is shown even when it is
    // too wide.
    int used = cell_width(matrix, top, data_rows, c);
    int lo = c, hi = c;
    while (lo - 1 >= mat_index().index_view_left_column) {
        int w = cell_width(matrix, top, data_rows, lo - 1);
        // Stopping at the first column that does not fit, rather than skipping it, keeps lo to hi
        // an unbroken run.
        if (used + w > room) break;
        used += w;
        lo--;
    }
    while (hi + 1 < columns) {
        int w = cell_width(matrix, top, data_rows, hi + 1);
        if (used + w > room) break;
        used += w;
        hi++;
    }
    while (lo - 1 >= 0) {
        int w = cell_width(matrix, top, data_rows, lo - 1);
        if (used + w > room) break;
        used += w;
        lo--;
    }
    mat_index_set_left_column(lo);

    int s = first == 0 ? 1 : first;
    int right_end = rw + used;  // one past the last cell's last pixel column
    char number[12];
    for (int f = s; f < window; f++) {
        // True only when the view starts below row 0. The block then begins at 8 * f, since one
        // pixel higher would touch the text row above the view.
        if (f == first)
            disp_fill_rect(0, 8 * f, rw, 6, true);
        else
            disp_fill_rect(0, 8 * f - 1, rw, 7, true);
        int n = 0;
        disp_append_int(number, sizeof number, &n, top + f);
        disp_draw_small_text(1, 8 * f - 2, number, n, rw - 2, true, false, true);
        for (int x = rw + 1; x < right_end; x += 2) disp_set_pixel(x, 8 * f + 6);
    }

    int x = rw;
    for (int j = lo; j <= hi; j++) {
        int k = cell_width(matrix, top, data_rows, j);
        if (first == 0) {
            disp_fill_rect(x, 0, k - 1, 7, true);
            int n = 0;
            disp_append_int(number, sizeof number, &n, j + 1);
            int tw = disp_small_text_width(number, n);
            // Centres the number in the black block: k = 20 and a text 4 pixels wide give an
            // offset of 7.
            disp_draw_small_text(x + (k - 2 - tw) / 2, -1, number, n, k - 1, false, false, true);
        }
        for (int y = 8 * s; y < 8 * window; y += 2) disp_set_pixel(x + k - 1, y);
        for (int f = s; f < window; f++) {
            int r = top + f - 1;
            if (r >= rows) continue;
            // k - 3 takes off the two margins and the separator that cell_width added.
            draw_cell(matrix, r, j, x + 1, 8 * f - 2, k - 3);
            if (r == mat_index().index_row && j == c) {
                // The box runs over the separators around the cell; its top edge, 8 * f - 2, is
                // the dotted line of the row above. In the view's first row that edge would fall
                // outside the view, so it is left out and the sides start at 8 * f.
                int y0 = f == first ? 8 * f : 8 * f - 2;
                disp_draw_line(x - 1, y0, x - 1, 8 * f + 6);
                disp_draw_line(x + k - 1, y0, x + k - 1, 8 * f + 6);
                disp_draw_line(x - 1, 8 * f + 6, x + k - 1, 8 * f + 6);
                if (f != first) disp_draw_line(x - 1, 8 * f - 2, x + k - 1, 8 * f - 2);
            }
        }
        x += k;
    }
    // The small-font text marks nothing itself.
    disp_mark_dirty(8 * first, 0, 8 * window, disp_screen_own().width);
}

}  // namespace

// The entry line is drawn before the list or matrix because the height it returns decides how many
// rows remain for them.
bool disp_draw_editor_view(int first_row, int bottom_rows, bool header_drawn) {
    int first = header_drawn ? 0 : first_row;
    if (header_drawn) disp_clear_row(0);
    Value *object = nullptr;
    if (val_get_indexed_matrix(&object) != E_NONE || object == nullptr) return false;

    int rows = 0, columns = 0;
    const ListValue *list = val_as_list(object);
    if (const RealMatrixValue *rm = val_as_real_matrix(object)) {
        rows = rm->rows;
        columns = rm->columns;
    } else if (const ComplexMatrixValue *cm = val_as_complex_matrix(object)) {
        rows = cm->rows;
        columns = cm->columns;
    } else if (list == nullptr) {
        return false;
    }
    int total = disp_screen_own().rows, bottom = bottom_rows;
    // A matrix needs one row more than its data, for the column numbers.
    int window = list != nullptr ? list->count : rows + 1;

    int entry = total - bottom - window;
    // Offers the entry line at least two rows on displays of five or more, otherwise one, even if
    // the window must shrink: total 8, bottom 1 and window 10 leave -3, so 2 are offered.
    if (entry <= 1) entry = total >= 5 ? 2 : 1;
    entry = disp_draw_entry_line(total - bottom - 1, entry);
    if (entry + bottom + window > total) {
        window = total - bottom - entry;
        // An entry line taller than the space above the bottom rows gives up the excess: total 2,
        // bottom 1 and entry 2 make window -1, so entry becomes 1 and window 0.
        if (window < 0) {
            entry += window;
            window = 0;
        }
    }
    if (window > total - bottom - entry) window = total - bottom - entry;

    if (list != nullptr) {
        if (window > 0) draw_list(list, first, window);
    } else {
        draw_matrix(object, rows, columns, first, window);
    }
    // Rows left between the window and the entry line show the stack, level 1 lowest: total 8,
    // bottom 1, entry 2 and window 3 put levels 2 and 1 on rows 3 and 4.
    for (int r = window; r < total - bottom - entry; r++) disp_draw_stack_row(total - bottom - entry - r, r);
    return true;
}
