// Printer lines: the renderer that turns a text of at most one printer line
// into its text and dot bitmap for host_print, the graphic print of the
// display, and the layout helpers every print-out uses (wrapping, a label
// and a value, a value with a right-hand tag, one variable).
//
// A printer line holds 24 characters, 12 while flag 12 (double-wide) is
// set; each character is 6 dots wide (12 double-wide), a line 143 dots by 9
// rows.  Texts are in the calculator character set, counted.
#pragma once

#include <cstdint>

#include "numbers/errors.h"
#include "vornak_chars.h"

struct Value;

constexpr int PRINT_LINE_CHARS = 24;
constexpr int PRINT_LINE_CHARS_WIDE = 12;
constexpr int PRINT_DOTS = 143;              // 24 x 6, without the blank column after the last
constexpr int PRINT_LINE_BYTES_PER_ROW = 18;
constexpr int PRINT_LINE_DOT_ROWS = 9;       // 8 glyph rows and a blank one
constexpr int PRINT_VALUE_WIDTH = 100;       // values are formatted this wide for printing
constexpr int PRINT_VALUE_DIGITS = 12;

// The line width now: 12 while flag 12 is set, else 24.
int print_width();
// The print annunciator (only its position changes).
void print_annunciator(bool on);

// One printer line (a length above the width is cut); text none with
// length 0 is an empty line.  Unless left-aligned, blanks go first.
void print_line(const char *text, int length, bool left_aligned);
// Full lines of the width while more than one width remains; the rest
// left-aligned when asked or when the text was longer than one line.
void print_text_wrapped(const char *text, int length, bool left_aligned);
// Lines broken at newlines and at the width, all left-aligned; 31 when
// flag 55 is clear, else 0.
ErrorCode print_text_lines(const char *text, int length);
// The label and the value flush right on one line, or run on together over
// several lines when they do not fit.
void print_label_value(const char *label, int label_length, const char *value, int value_length);
// A value with a tag in a 6-character field at the right margin.
void print_value_with_tag(const char *value, int value_length, const char *tag, int tag_length);
// A variable as its name, "=" and its value ("<Unset>" when missing).
void print_variable(const char *name, int length);
// The label of a variable: its name and "=", cut to PRINT_NAME_LABEL_SIZE.
constexpr int PRINT_NAME_LABEL_SIZE = 8;
int print_name_label(char *label, const char *name, int length);
// The display bitmap as a graphic, turned when it is wider than a line;
// 34 when the turned copy cannot be allocated.
ErrorCode print_lcd();

// A text between quote characters, in a new block (mem_alloc) the caller
// frees; none when memory runs out.
char *print_quote(const char *text, int length, char quote, int *out_length);
// How print_value_text writes an equation.
enum PrintEquationForm {
    PRINT_EQN_FORMATTED,   // as disp_format_value shows it
    PRINT_EQN_APOSTROPHES, // whole, between apostrophes
    PRINT_EQN_OWN_QUOTES,  // whole, between back-quotes in compatibility mode, else apostrophes
};
// The printed text of a value: a string whole between double quotes, an
// equation as `form` says, anything else disp_format_value at 100 and 12
// into buf (PRINT_VALUE_WIDTH bytes).  A quoted text comes in *heap, which
// the caller frees (none otherwise); false when that block could not be
// allocated (*text and *length are then unset).
bool print_value_text(const Value *v, char *buf, PrintEquationForm form, const char **text,
                      int *length, char **heap);
// A label and the printed text of a value, "<Low Mem>" in its place when a
// quoted copy cannot be made.
void print_label_and_value(const char *label, int label_length, const Value *v, PrintEquationForm form);
