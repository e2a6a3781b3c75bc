/*
 * Appends at *pos, which stops advancing at size; no terminator is written, so *pos alone tells
 * where the text ends.
 */
#include "display/disp_append.h"

void disp_append_char(char *buf, int size, int *pos, char c) {
    if (*pos < size) {
        buf[(*pos)++] = c;
    } else if (size > 0) {
        buf[size - 1] = static_cast<char>(CHAR_ELLIPSIS);
    }
}

int disp_append_bytes(char *buf, int size, int *pos, const char *bytes, int count) {
    for (int i = 0; i < count; i++) disp_append_char(buf, size, pos, bytes[i]);
    return count;
}
