// ClipText: the growable byte buffer that multi-part clipboard texts are
// built in.  It starts all zero; appending allocates 1024 bytes first and
// doubles as needed.  When an enlargement fails, what still fits is stored,
// the overflow flag is set and the old buffer is kept: callers test the flag
// once at the end instead of after every append.
#pragma once

#include <cstdint>

struct ClipText {
    char *data;        // owned (mem_alloc); none until the first append
    int32_t length;    // bytes used
    int32_t capacity;  // bytes allocated
    bool overflow;     // some bytes were lost
};

constexpr int32_t CLIPTEXT_FIRST_CAPACITY = 1024;

void disp_append_cliptext(ClipText *t, const char *bytes, int length);
void disp_append_cliptext_spaces(ClipText *t, int n);
void disp_append_cliptext_nul(ClipText *t);
// Calculator characters converted to UTF-8 (host_chars_to_utf8) on the way in.
void disp_append_cliptext_chars(ClipText *t, const char *text, int length);
void disp_free_cliptext(ClipText *t);   // releases the data, back to all zero
