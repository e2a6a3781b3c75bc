/*
 * Writes matrices and lists as text into a bounded buffer that the caller has begun. Matrix entry
 * points read the dimensions and hand over to format_matrix, which lays out one fixed-width
 * display row per matrix row and gets each cell from append_cell. Lists have no row layout:
 * format_list calls itself for nested lists and passes false back up as soon as the length limit
 * is reached. The shared state is the write position, which each step moves on.
 */
#include "display/matrix_text.h"

#include "display/disp_append.h"
#include "display/disp_bitmap.h"
#include "display/value_text.h"
#include "numbers/number_text.h"
#include "numbers/value.h"

namespace {

constexpr int NUMBER_TEXT_SIZE = 100;

void append_cell(const Value *m, int cell, char *buf, int size, int *pos) {
    char text[NUMBER_TEXT_SIZE];
    if (m->kind == VK_REAL_MATRIX) {
        const RealMatrixValue *rm = val_real_matrix(m);
        if (rm->body->kinds[cell] == CK_NUMBER) {
            int n = real_format_display(rm->body->cells[cell].number, text, sizeof text, 0);
            disp_append_bytes(buf, size, pos, text, n);
        } else {
            // Text cells are quoted, which tells a string "12" from the number 12.
            const char *t;
            int len;
            val_matrix_get_text_c(rm, cell, &t, &len);
            disp_append_char(buf, size, pos, '"');
            disp_append_bytes(buf, size, pos, t, len);
            disp_append_char(buf, size, pos, '"');
        }
    } else {
        ComplexValue c;
        disp_complex_cell(val_complex_matrix(m), cell, &c);
        int n = disp_format_value(&c, text, sizeof text, 12);
        disp_append_bytes(buf, size, pos, text, n);
    }
}

void format_matrix(const Value *m, int rows, int columns, char *buf, int size, int *pos,
                   int row_limit) {
    int row_end = 0;
    int shown = rows < row_limit ? rows : row_limit;
    for (int i = 0; i < shown; i++) {
        disp_append_bytes(buf, size, pos, i == 0 ? "[[" : " [", 2);
        row_end += disp_screen().cols;
        // Cells past the row's end are not formatted, so a very wide matrix costs no more than one
        // that just overflows.
        for (int j = 0; j < columns && *pos < row_end; j++) {
            disp_append_char(buf, size, pos, ' ');
            append_cell(m, i * columns + j, buf, size, pos);
        }
        // Tests the matrix's real last row, not the last one shown: with 3 rows and a limit of 2,
        // the second still ends in a single bracket.
        if (i == rows - 1)
            disp_append_bytes(buf, size, pos, " ]]", 3);
        else
            disp_append_bytes(buf, size, pos, " ]", 2);
        // An overlong row is pulled back and its last character becomes the ellipsis, so the next
        // row begins exactly at row_end. A row that ends right on row_end is left whole.
        if (*pos > row_end) {
            *pos = row_end - 1;
            disp_append_char(buf, size, pos, static_cast<char>(CHAR_ELLIPSIS));
        } else {
            while (*pos < row_end && *pos < size) disp_append_char(buf, size, pos, ' ');
        }
    }
}

// False once the text has reached the limit: every caller stops too.
bool format_list(const Value *list, char *buf, int size, int *pos, int limit) {
    disp_append_bytes(buf, size, pos, "{ ", 2);
    if (*pos >= limit) return false;
    const ListValue *l = val_list(list);
    for (int i = 0; i < l->count; i++) {
        const Value *item = l->body->items[i];
        // Empty slots leave no trace in the text.
        if (item == nullptr) continue;
        if (item->kind == VK_LIST) {
            // No space is added after a nested list, because its closing brace brings one.
            if (!format_list(item, buf, size, pos, limit)) return false;
        } else {
            if (!disp_append_quoted_value(buf, size, pos, item)) {
                char text[NUMBER_TEXT_SIZE];
                int n = disp_format_value(item, text, sizeof text, 12);
                disp_append_bytes(buf, size, pos, text, n);
            }
            disp_append_char(buf, size, pos, ' ');
        }
        // Checked after each item, so the text can run past the limit by the item just written,
        // and the closing brace is then left out.
        if (*pos >= limit) return false;
    }
    disp_append_bytes(buf, size, pos, "} ", 2);
    return true;
}

}  // namespace

void disp_format_real_matrix(const Value *m, char *buf, int size, int *pos, int row_limit) {
    const RealMatrixValue *rm = val_real_matrix(m);
    format_matrix(m, rm->rows, rm->columns, buf, size, pos, row_limit);
}

void disp_format_cpx_matrix(const Value *m, char *buf, int size, int *pos, int row_limit) {
    const ComplexMatrixValue *cm = val_complex_matrix(m);
    format_matrix(m, cm->rows, cm->columns, buf, size, pos, row_limit);
}

void disp_format_list(const Value *list, char *buf, int size, int *pos, int length_limit) {
    format_list(list, buf, size, pos, length_limit);
}
