/*
 * Builds up text in a ClipText: every append function here ends in disp_append_cliptext, which has
 * grow_for make room before it copies. The blank and character variants split long input into
 * chunks of 16 and 50, so small stack buffers suffice.
 */
#include "display/cliptext.h"

#include <cstring>

#include "numbers/mem.h"
#include "vornak_engine.h"

namespace {

// Room for n more bytes, or as much as there is (the flag then records the loss).
bool grow_for(ClipText *t, int n) {
    int64_t need = static_cast<int64_t>(t->length) + n;
    if (need <= t->capacity) return true;
    // With 1024 bytes full and 3000 more to add, need is 4024 and cap goes 1024, 2048, 4096.
    int64_t cap = t->capacity > 0 ? t->capacity : CLIPTEXT_FIRST_CAPACITY;
    while (cap < need) cap *= 2;
    // The capacity field is an int32_t, so doubling from 1024 ends at 2^30 bytes.
    if (cap > INT32_MAX) return false;
    char *p = static_cast<char *>(mem_realloc(t->data, static_cast<size_t>(cap)));
    if (p == nullptr) return false;
    t->data = p;
    t->capacity = static_cast<int32_t>(cap);
    return true;
}

}  // namespace

void disp_append_cliptext(ClipText *t, const char *bytes, int length) {
    if (length <= 0) return;
    if (!grow_for(t, length)) {
        int fits = t->capacity - t->length;
        if (fits > 0) std::memcpy(t->data + t->length, bytes, static_cast<size_t>(fits));
        t->length = t->capacity;
        t->overflow = true;
        return;
    }
    std::memcpy(t->data + t->length, bytes, static_cast<size_t>(length));
    t->length += length;
}

void disp_append_cliptext_spaces(ClipText *t, int n) {
    static const char blanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    while (n > 0) {
        int k = n < 16 ? n : 16;
        disp_append_cliptext(t, blanks, k);
        n -= k;
    }
}

// The literal's own terminator is the byte copied, and it counts in length.
void disp_append_cliptext_nul(ClipText *t) { disp_append_cliptext(t, "", 1); }

void disp_append_cliptext_chars(ClipText *t, const char *text, int length) {
    // Leaves five UTF-8 bytes for each character of a chunk.
    char utf8[50 * 5];
    for (int i = 0; i < length; i += 50) {
        int k = length - i < 50 ? length - i : 50;
        disp_append_cliptext(t, utf8, host_chars_to_utf8(utf8, text + i, k));
    }
}

void disp_free_cliptext(ClipText *t) {
    mem_free(t->data);
    *t = ClipText{};
}
