/*
 * Appends characters to a fixed buffer without adding a terminating zero; *pos stops at size once
 * the buffer is full.
 */
#include "numbers/text_append.h"

void text_append_char(char *buf, int size, int *pos, char c) {
    if (*pos < size) {
        buf[(*pos)++] = c;
    } else if (size > 0) {
        buf[size - 1] = static_cast<char>(CHAR_ELLIPSIS);
    }
}

int text_append_bytes(char *buf, int size, int *pos, const char *bytes, int count) {
    for (int i = 0; i < count; i++) text_append_char(buf, size, pos, bytes[i]);
    return count;
}
