/*
 * Converts a run of calculator characters to UTF-8 one byte at a time, keeping nothing between
 * calls. Codes with a glyph of their own are looked up in two tables, codes past the last named
 * one are spelled out in hex, and the rest are copied as they are. No source byte gives more than
 * 5 output bytes, so dest needs room for 5 × length; no closing NUL is written, and the result is
 * the byte count.
 */
#include <cstring>

#include "vornak_engine.h"

// The front end's mapping of calculator characters to UTF-8.
int host_chars_to_utf8(char *dest, const char *text, int length) {
    static const char *const low[32] = {
        "\xC3\xB7", "\xC3\x97", "\xE2\x88\x9A", "\xE2\x88\xAB", "\xE2\x96\x92", "\xCE\xA3",
        "\xE2\x96\xB8", "\xCF\x80", "\xC2\xBF", "\xE2\x89\xA4", "\n", "\xE2\x89\xA5",
        "\xE2\x89\xA0", "\xE2\x86\xB5", "\xE2\x86\x93", "\xE2\x86\x92", "\xE2\x86\x90",
        "\xCE\xBC", "\xC2\xA3", "\xC2\xB0", "\xC3\x85", "\xC3\x91", "\xC3\x84", "\xE2\x88\xA1",
        "\xE1\xB4\x87", "\xC3\x86", "\xE2\x80\xA6", "[ESC]", "\xC3\x96", "\xC3\x9C", "^",
        "\xE2\x80\xA2"};
    static const char *const high[12] = {
        "\xE2\x94\x9C", "\xE2\x88\xB6", "\xCA\x8F", "\xCE\xA9", "\xE1\xB4\x9B", "\xCA\x9F",
        "\xE1\xB4\x80", "\xE2\x96\xB9", "\xE2\x97\xAC", "\xC2\xAB", "\xC2\xBB", "[LF]"};
    int n = 0;
    for (int i = 0; i < length; i++) {
        // Plain char may be signed: without the cast a code from 128 up could turn negative, pass
        // the test below and index before the table.
        unsigned char c = static_cast<unsigned char>(text[i]);
        const char *s = nullptr;
        if (c < 32) s = low[c];
        else if (c == CHAR_UP_ARROW) s = "\xE2\x86\x91";
        else if (c >= CHAR_APPEND && c <= CHAR_PRINTED_NEWLINE) s = high[c - CHAR_APPEND];
        if (s != nullptr) {
            size_t k = std::strlen(s);
            std::memcpy(dest + n, s, k);
            n += static_cast<int>(k);
        } else if (c > CHAR_PRINTED_NEWLINE) {
            static const char hex[] = "0123456789abcdef";
            dest[n++] = '\xE2';
            dest[n++] = '\x82';
            dest[n++] = '\xAC';
            // High half first: 0xA5 would end in "a5".
            dest[n++] = hex[c >> 4];
            dest[n++] = hex[c & 15];
        } else {
            dest[n++] = static_cast<char>(c);
        }
    }
    return n;
}

