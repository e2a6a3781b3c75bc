// Small writers of number text on top of real_format: machine integers into
// bounded buffers, the display-mode text, the full-precision text of copy,
// the canonical text of number literals and the integer digits of AIP.
// Texts are in the calculator character set (code 24 the exponent mark,
// code 26 the ellipsis ending a text cut to its buffer), without NUL unless
// said.  Each returns the characters written.
#pragma once

#include <cstdint>

#include "numbers/real.h"

int val_format_uint(uint32_t u, char *buffer, int size);
int val_format_int(int32_t i, char *buffer, int size);
int val_format_uint64(uint64_t u, char *buffer, int size);

// real_format in the display mode of flags 36-41, grouping by flag 29,
// 12 significant digits.
int real_format_display(const CalcReal &x, char *buffer, int size, int base_mode);

constexpr int REAL_FULL_TEXT_SIZE = 49;
// ALL with every digit, the exponent as the letter "e"; the base form only at
// the top level (in_container false).  buffer holds REAL_FULL_TEXT_SIZE bytes.
int real_format_full(char *buffer, const CalcReal &x, const char *separators, bool in_container);

// The shortest faithful text of x, NUL-terminated, in one of two static
// buffers: valid until the next call but one.
const char *real_format_canonical(const CalcReal &x);

// The decimal digits of the integer part of x, least significant first, then
// "-" for a negative x when room is left; AIP appends them reversed.
int real_format_aip(const CalcReal &x, char *buffer, int size);
