// Values as one line of text: the single routine behind every place that
// shows a typed value on a row (stack rows, print-outs, ARCL, VIEW, INPUT,
// the solver's results).  Texts are in the calculator character set,
// counted, never NUL-terminated; a text cut at its width ends in the
// ellipsis (code 26).
#pragma once

#include "display/disp_append.h"
#include "numbers/real.h"
#include "vornak_chars.h"

struct Value;


// The display format the flags say now: digits from flags 36 to 39, the mode
// (FMT_FIX, FMT_SCI, FMT_ENG or FMT_ALL) from flags 40 and 41, grouping by flag 29.
struct DispFormat {
    int digits;
    int mode;
    bool grouping;
};
DispFormat disp_current_format();

// The text of v in at most width bytes of buffer; returns the length written
// (0 to width).  most_digits: the largest number of significant digits a
// number may show (every caller passes 12).  A width of 0 or less writes nothing.
int disp_format_value(const Value *v, char *buffer, int width, int most_digits);

// A string as "text", an equation between back-quotes (its compatibility
// form) or apostrophes; false (nothing appended) for any other kind.
bool disp_append_quoted_value(char *buf, int size, int *pos, const Value *v);
// Element `cell` of a complex matrix as a stack-local complex value.
struct ComplexMatrixValue;
struct ComplexValue;
void disp_complex_cell(const ComplexMatrixValue *m, int cell, ComplexValue *out);

// One decimal integer through the bounded append.
void disp_append_int(char *buf, int size, int *pos, int n);
