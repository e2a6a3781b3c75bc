// Small pieces shared by the front end's text readers (keymap, layouts).
#pragma once

#include <cctype>

// The value of a hexadecimal digit, or -1.
inline int text_hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Skips white space and one sign, as a number scan does; tells whether the
// sign was a minus.
inline const char *text_skip_sign(const char *p, bool *negative) {
    while (std::isspace(static_cast<unsigned char>(*p))) p++;
    *negative = *p == '-';
    if (*p == '+' || *p == '-') p++;
    return p;
}
