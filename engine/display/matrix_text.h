// Matrices and lists written out in full, for the multi-line X row and SHOW.
// Each appends to a bounded text (buffer, size, position) that the caller has
// started, perhaps with a row prefix; the caller breaks it into display rows.
#pragma once

struct Value;

// One display row of disp_screen().cols characters per matrix row, for the first
// min(rows, row_limit) rows: "[[ a b ]]" or " [ c d ]" padded, or cut with
// the ellipsis.  Row ends count from the start of the text, so a prefix
// shares the first row.
void disp_format_real_matrix(const Value *m, char *buf, int size, int *pos, int row_limit);
void disp_format_cpx_matrix(const Value *m, char *buf, int size, int *pos, int row_limit);
// "{ a b { c } } " until the text reaches length_limit; nested lists alike.
void disp_format_list(const Value *list, char *buf, int size, int *pos, int length_limit);
