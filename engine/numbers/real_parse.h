// Number text in: the typed number, a number inside free text, and the
// exact reading of a binary double from a state file.
#pragma once

#include "numbers/real.h"

// Status codes of real_parse.
enum RealParseStatus : int {
    REAL_PARSE_OK = 0,
    REAL_PARSE_OVERFLOW_POS = 1,   // came out as +infinity
    REAL_PARSE_OVERFLOW_NEG = 2,   // came out as -infinity
    REAL_PARSE_UNDERFLOW_POS = 3,  // non-zero digits came out as +0
    REAL_PARSE_UNDERFLOW_NEG = 4,  // non-zero digits came out as -0
    REAL_PARSE_TOO_LONG = 5,       // too many mantissa digits, or too long a text
};

// Longest normalised working copies (without the NUL).
constexpr int REAL_PARSE_MAX_TEXT = 103;
constexpr int REAL_SCAN_MAX_TEXT = 55;

// The text of a number being typed: digits, one radix mark (flag 28 picks
// '.' or ','), the other mark as a separator (dropped), signs and code 24 as
// the exponent mark.  Need not be NUL-terminated.  result is written only
// with status 0.  A malformed text gives a NaN with status 0, as the
// library's conversion reads it.
int real_parse(const char *text, int length, CalcReal *result);

// The first number inside a free text (ANUM, S->N); false when there is
// none, result then unchanged.  A candidate whose working copy would not fit
// REAL_SCAN_MAX_TEXT characters is refused: false.
bool real_scan_number_in_text(const char *text, int length, CalcReal *result);

// A binary double (from a binary-build state file) with as few digits as
// give it back; the binary build stores the double itself.
void real_from_double_exact(CalcReal *result, double d);

// ---- the steps both builds share (the binary back end converts with its own
// reader and allows fewer digits) --------------------------------------------
struct RealParseCopy {
    char text[REAL_PARSE_MAX_TEXT + 1];  // the normalised copy, NUL-terminated
    bool some_digit_nonzero;             // a mantissa digit other than '0'
};
// Builds the normalised copy of a typed number; returns 0, or 5 when the
// mantissa has more than max_digits digits or the copy would not fit.
int real_parse_normalise(const char *text, int length, int max_digits, RealParseCopy *copy);

struct RealScanCopy {
    char text[REAL_SCAN_MAX_TEXT + 1];   // "+digits.digitse+digits", NUL-terminated
};
// Finds the first number of a free text and writes its normalised copy;
// false when there is none (or the candidate does not fit).
bool real_scan_normalise(const char *text, int length, RealScanCopy *copy);
