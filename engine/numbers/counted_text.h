// Counted texts: calculator characters with a length and no terminator, as
// strings, names and the ALPHA register hold them.
#pragma once

#include <cstring>

// Names and texts compare byte for byte, case-sensitive.
inline bool alpha_text_equal(const char *a, int a_length, const char *b, int b_length) {
    return a_length == b_length && std::memcmp(a, b, a_length) == 0;
}
