// Bounded appends into a byte buffer: once the buffer is full each further
// character turns the last stored one into the ellipsis (code 26), so a text
// cut to its buffer shows that it was cut.
#pragma once

#include "vornak_chars.h"

void text_append_char(char *buf, int size, int *pos, char c);
// Returns count: the bytes offered, not those stored.
int text_append_bytes(char *buf, int size, int *pos, const char *bytes, int count);
