/*
 * Edits the one shared ALPHA record in place and searches or copies counted text. The appends keep
 * its length within 44 by sliding the oldest characters out at the front, so the newest is at
 * length - 1. The searches and copies work only on the buffers passed in, with alpha_find choosing
 * the search by the needle's kind.
 */
#include "memory/alpha.h"

#include "numbers/value.h"

#include <cstring>

AlphaRegister alpha_detail::reg;

void alpha_clear() { alpha_detail::reg.length = 0; }

void alpha_set_text(const char *text, int length) {
    // No clamping here: the caller keeps length within 0 to 44, and text must not overlap the
    // register.
    std::memcpy(alpha_detail::reg.text, text, static_cast<size_t>(length));
    alpha_detail::reg.length = length;
}

void alpha_delete_last() {
    if (alpha_detail::reg.length > 0) alpha_detail::reg.length--;
}

void alpha_append_char(char c) {
    AlphaRegister &a = alpha_detail::reg;
    if (a.length >= ALPHA_SIZE) {
        std::memmove(a.text, a.text + 1, ALPHA_SIZE - 1);
        a.text[ALPHA_SIZE - 1] = c;
        a.length = ALPHA_SIZE;
    } else {
        a.text[a.length++] = c;
    }
}

void alpha_append_text(const char *text, int length, bool reversed) {
    if (length <= 0) return;
    AlphaRegister &a = alpha_detail::reg;
    if (length > ALPHA_SIZE) {
        // in order the last 44 end up in the register, reversed the first 44
        if (!reversed) text += length - ALPHA_SIZE;
        length = ALPHA_SIZE;
    }
    if (a.length + length > ALPHA_SIZE) {
        // With 40 characters held and 10 to add, drop is 6: 34 move to the front and the new ones
        // fill 34 to 43. The cut to ALPHA_SIZE above keeps drop from exceeding a.length.
        int drop = a.length + length - ALPHA_SIZE;
        std::memmove(a.text, a.text + drop, a.length - drop);
        a.length -= drop;
    }
    for (int i = 0; i < length; i++)
        a.text[a.length++] = reversed ? text[length - 1 - i] : text[i];
}

int alpha_find_char(const char *text, int length, const CalcReal &code, int start) {
    CalcReal a = real_abs(code);
    // Tested before the conversion, so only magnitudes below 256 reach real_to_int; the sign is
    // ignored, so -65 searches for code 65.
    if (real_ge(a, real_from_int(256))) return -2;
    int c = real_to_int(a);
    if (start < 0) start = 0;
    // Bytes compare as unsigned, otherwise codes 128 to 255 could never match where char is
    // signed.
    for (int p = start; p < length; p++)
        if (static_cast<unsigned char>(text[p]) == c) return p;
    return -1;
}

int alpha_find_text(const char *text, int length, const char *needle, int needle_length, int start) {
    if (needle_length <= 0) return -1;
    if (start < 0) start = 0;
    // A needle longer than the text makes the bound negative, so the loop is skipped and -1
    // results.
    for (int p = start; p <= length - needle_length; p++)
        if (std::memcmp(text + p, needle, needle_length) == 0) return p;
    return -1;
}

// The caller guarantees that dest has room for length bytes; no terminator is written.
void alpha_copy_counted(char *dest, int32_t *dest_length, const char *src, int length) {
    std::memcpy(dest, src, length);
    *dest_length = length;
}
void alpha_copy_counted_u8(char *dest, uint8_t *dest_length, const char *src, int length) {
    std::memcpy(dest, src, length);
    *dest_length = static_cast<uint8_t>(length);
}
void alpha_copy_counted_u16(char *dest, uint16_t *dest_length, const char *src, int length) {
    std::memcpy(dest, src, length);
    *dest_length = static_cast<uint16_t>(length);
}

int alpha_find(const char *text, int length, const Value *needle, int start) {
    if (needle->kind == VK_REAL)
        return alpha_find_char(text, length, val_real(needle)->x, start);
    if (needle->kind == VK_STRING) {
        const StringValue *s = val_string(needle);
        return alpha_find_text(text, length, val_get_string_chars(s), s->length, start);
    }
    return -1;
}
