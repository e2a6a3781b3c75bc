/*
 * Converts UTF-8 text to the one-byte calculator characters. The entry point reads code points
 * with next_code, deals with line ends, blanks, combining marks and the euro escape itself, and
 * passes the rest through map_code. Characters are appended with Output::put, which also folds the
 * bracketed escapes; a combining mark instead changes the last character in place. Output holds a
 * few characters past the caller's buffer, so the count is cut back to n at the end.
 */
#include "core/key_charset.h"

#include <cstdint>
#include <cstring>

#include "vornak_chars.h"

namespace {

// Several code points can share one character: 196 and 228, a capital and a small letter, both
// become 22.
struct CodeMap {
    uint32_t code;
    unsigned char ch;
};

// Sorted by code point.
const CodeMap code_map[] = {
    {94, 30},    {163, 18},   {171, 136},  {176, 19},   {181, 17},   {183, 31},   {187, 137},
    {191, 8},    {196, 22},   {197, 20},   {198, 25},   {209, 21},   {214, 28},   {215, 1},
    {220, 29},   {228, 22},   {229, 20},   {230, 25},   {241, 21},   {246, 28},   {247, 0},
    {252, 29},   {550, 20},   {551, 20},   {655, 129},  {671, 132},  {931, 5},    {937, 130},
    {956, 17},   {960, 7},    {7424, 133}, {7425, 25},  {7431, 24},  {7451, 131}, {8216, 39},
    {8217, 39},  {8220, 34},  {8221, 34},  {8226, 31},  {8229, 26},  {8230, 26},  {8356, 18},
    {8592, 16},  {8593, 94},  {8594, 15},  {8595, 14},  {8629, 13},  {8721, 5},   {8722, 45},
    {8730, 2},   {8736, 23},  {8737, 23},  {8747, 3},   {8758, 128}, {8800, 12},  {8804, 9},
    {8805, 11},  {8866, 127}, {8870, 127}, {9226, 138}, {9243, 27},  {9500, 127}, {9618, 4},
    {9654, 6},   {9656, 6},   {9657, 134}, {9670, 6},   {9708, 135},
};

bool is_blank_code(uint32_t p) {
    // The range 9 to 13 takes in tab, line feed and carriage return, so line ends become blanks
    // too.
    return (p >= 9 && p <= 13) || p == 0x85 || p == 0xA0 || (p >= 0x2000 && p <= 0x200A) ||
           p == 0x2028 || p == 0x2029 || p == 0x202F;
}

unsigned char map_code(uint32_t p) {
    // Printable ASCII keeps its code except 94: in this character set 94 is the up arrow (from
    // 8593), and the caret moves to 30.
    if (p >= 32 && p <= 126 && p != 94) return static_cast<unsigned char>(p);
    int lo = 0, hi = static_cast<int>(sizeof code_map / sizeof code_map[0]) - 1;
    // The binary search depends on the table order; an entry added out of place may not be found.
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (code_map[mid].code == p) return code_map[mid].ch;
        if (code_map[mid].code < p) lo = mid + 1; else hi = mid - 1;
    }
    return CHAR_SELECT_MARK;
}

// Next code point from text[*i..end); false at the end.  Malformed bytes are skipped.
bool next_code(const unsigned char *s, int end, int *i, uint32_t *out) {
    while (*i < end) {
        unsigned char b = s[*i];
        // A NUL ends the text even when the given length reaches further.
        if (b == 0) return false;
        int extra;
        uint32_t p;
        if (b < 0x80) { (*i)++; *out = b; return true; }
        // The lead byte gives the number of continuation bytes and the top bits. E2 82 AC starts
        // as 2, becomes 0x82 and then 0x20AC, the euro sign.
        if (b >= 0xC2 && b <= 0xDF) { extra = 1; p = b & 0x1F; }
        else if (b >= 0xE0 && b <= 0xEF) { extra = 2; p = b & 0x0F; }
        else if (b >= 0xF0 && b <= 0xF4) { extra = 3; p = b & 0x07; }
        else { (*i)++; continue; }
        int j = *i + 1;
        bool ok = true;
        for (int k = 0; k < extra; k++, j++) {
            if (j >= end || (s[j] & 0xC0) != 0x80) { ok = false; break; }
            p = (p << 6) | (s[j] & 0x3F);
        }
        // Only the lead byte of a broken sequence is skipped, so what follows is read afresh: E2
        // 41 still yields "A".
        if (!ok) { (*i)++; continue; }
        *i = j;
        *out = p;
        return true;
    }
    return false;
}

int hex_digit(uint32_t p) {
    if (p >= '0' && p <= '9') return static_cast<int>(p - '0');
    if (p >= 'a' && p <= 'f') return static_cast<int>(p - 'a' + 10);
    if (p >= 'A' && p <= 'F') return static_cast<int>(p - 'A' + 10);
    return -1;
}

// The output seen as one array: out[0..n) and up to five characters beyond,
// kept aside so that an escape reaching past n can still collapse into it.
struct Output {
    char *out;
    int n;
    int length;
    char beyond[5];

    char &at(int i) { return i < n ? out[i] : beyond[i - n]; }
    // Five extra places are enough for the longest escape, "[ESC]". With n = 4, "abc[ESC]" grows
    // to 8 characters and folds back to 4, so the escape code still fits.
    bool full() const { return length >= n + 5; }
    bool ends_with(const char *s, int k) {
        if (length < k) return false;
        for (int j = 0; j < k; j++)
            if (at(length - k + j) != s[j]) return false;
        return true;
    }
    void put(char c) {
        if (full()) return;
        at(length++) = c;
        // Both escapes end in "]", so nothing needs checking after any other character.
        if (c != ']') return;
        if (ends_with("[LF]", 4)) { length -= 4; at(length++) = CHAR_LINE_FEED; }
        else if (ends_with("[ESC]", 5)) { length -= 5; at(length++) = CHAR_ESCAPE; }
    }
};

}  // namespace

int key_utf8_to_charset(char *out, int n, const char *text, int length) {
    if (n <= 0 || text == nullptr) return 0;
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    int end = length < 0 ? static_cast<int>(std::strlen(text)) : length;
    Output o{out, n, 0, {}};
    int i = 0;
    uint32_t p;
    bool after_cr = false;
    while (!o.full() && next_code(s, end, &i, &p)) {
        // CR LF yields one blank: the CR has already produced it, and the LF right after is
        // dropped.
        if (p == 10 && after_cr) { after_cr = false; continue; }
        after_cr = p == 13;
        if (is_blank_code(p)) { o.put(' '); continue; }
        // Combining marks and the zero-width characters 0x200B to 0x200D add no character of their
        // own. A mark without a matching letter before it is dropped and the letter stays.
        if ((p >= 0x300 && p <= 0x36F) || (p >= 0x200B && p <= 0x200D)) {
            if (o.length > 0) {
                char &last = o.at(o.length - 1);
                if (p == 0x308 && last == 'A') last = CHAR_A_DIAERESIS;
                else if (p == 0x308 && last == 'O') last = CHAR_O_DIAERESIS;
                else if (p == 0x308 && last == 'U') last = CHAR_U_DIAERESIS;
                else if (p == 0x30A && last == 'A') last = CHAR_ANGSTROM;
                else if (p == 0x303 && last == 'N') last = CHAR_N_TILDE;
            }
            continue;
        }
        if (p == 0x20AC) {
            // The look-ahead runs on a copy of the position, so if two hex digits do not follow,
            // they are read again as ordinary text. With 1B the result is 1 * 16 + 11 = 27.
            int j = i;
            uint32_t a, b;
            if (next_code(s, end, &j, &a) && hex_digit(a) >= 0 && next_code(s, end, &j, &b) &&
                hex_digit(b) >= 0) {
                o.put(static_cast<char>(hex_digit(a) * 16 + hex_digit(b)));
                i = j;
            } else {
                o.put(static_cast<char>(CHAR_SELECT_MARK));
            }
            continue;
        }
        o.put(static_cast<char>(map_code(p)));
    }
    // Characters still beyond n did not fold into the buffer and are not counted.
    return o.length < n ? o.length : n;
}
