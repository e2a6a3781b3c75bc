// The display's names for the bounded appends of the number texts: once the
// buffer is full each further character turns the last stored one into the
// ellipsis (code 26), so a text cut to its buffer shows that it was cut.
#pragma once

#include <cstddef>

#include "numbers/text_append.h"

inline void disp_append_char(char *buf, int size, int *pos, char c) { text_append_char(buf, size, pos, c); }
// Returns count: the bytes offered, not those stored.
inline int disp_append_bytes(char *buf, int size, int *pos, const char *bytes, int count) {
    return text_append_bytes(buf, size, pos, bytes, count);
}
