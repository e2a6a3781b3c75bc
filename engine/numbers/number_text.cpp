// Integer and number text.
#include "numbers/number_text.h"

#include <cstring>

#include "numbers/number_flags.h"
#include "numbers/real_format.h"
#include "numbers/text_append.h"

namespace {

// Turns machine integers and CalcReal values into text, in caller buffers except for the canonical
// text, which sits in static storage. The narrower integer writers end in the 64-bit one, which
// appends digit by digit, while the display, full and canonical texts are layouts made by
// real_format. The canonical text lays x out twice, shortens the scientific form by hand and keeps
// the shorter result. The AIP digits come from CalcReal arithmetic alone, with a separate digit
// step for each build.
constexpr int FULL_DIGITS = REAL_DIGITS;
// One less than the full count, as the scientific form has one more digit ahead of the radix mark.
constexpr int CANONICAL_SCI_DIGITS = REAL_DIGITS - 1;

}  // namespace

// ---- machine integers ---------------------------------------------------------
int val_format_uint64(uint64_t u, char *buffer, int size) {
    // p becomes the weight of the leading digit: 305 gives p = 100, then 3, 0, 5. Testing u / p
    // rather than p * 10 keeps p from overflowing, and u = 0 leaves p = 1, so a single 0 is
    // written.
    int pos = 0;
    uint64_t p = 1;
    while (u / p > 9) p *= 10;
    for (; p > 0; p /= 10) text_append_char(buffer, size, &pos, static_cast<char>('0' + (u / p) % 10));
    return pos;
}

int val_format_uint(uint32_t u, char *buffer, int size) { return val_format_uint64(u, buffer, size); }

int val_format_int(int32_t i, char *buffer, int size) {
    if (i >= 0) return val_format_uint(static_cast<uint32_t>(i), buffer, size);
    int pos = 0;
    text_append_char(buffer, size, &pos, '-');
    // the magnitude as unsigned, so that INT32_MIN is written correctly
    uint32_t magnitude = 0u - static_cast<uint32_t>(i);
    if (pos >= size) {  // no room for a digit: the ellipsis stands for them
        text_append_char(buffer, size, &pos, '0');
        return pos;
    }
    return pos + val_format_uint(magnitude, buffer + pos, size - pos);
}

// ---- the display, full and canonical texts -----------------------------------------
int real_format_display(const CalcReal &x, char *buffer, int size, int base_mode) {
    bool all_f40 = number_flag_is_set(FLAG_FIX_OR_ALL), f41 = number_flag_is_set(FLAG_ENG_OR_ALL);
    int fmt = all_f40 && f41 ? FMT_ALL : all_f40 ? FMT_FIX : f41 ? FMT_ENG : FMT_SCI;
    int digits = flag_display_digits();
    return real_format(x, buffer, size, base_mode, digits, fmt, number_flag_is_set(FLAG_GROUPING), 12, nullptr);
}

int real_format_full(char *buffer, const CalcReal &x, const char *separators, bool in_container) {
    int n = real_format(x, buffer, REAL_FULL_TEXT_SIZE, in_container ? 0 : 1, 0, FMT_ALL, false,
                        FULL_DIGITS, separators);
    // One character replaces another, so n stays the length.
    for (int i = 0; i < n; i++)
        if (buffer[i] == CHAR_EXPONENT) buffer[i] = 'e';
    return n;
}

const char *real_format_canonical(const CalcReal &x) {
    static char texts[2][52];
    static int which = 0;
    which ^= 1;
    char *out = texts[which];

    char all[REAL_FULL_TEXT_SIZE];
    int all_len = real_format(x, all, REAL_FULL_TEXT_SIZE, 0, 0, FMT_ALL, false, FULL_DIGITS, nullptr);
    char sci[REAL_FULL_TEXT_SIZE];
    int sci_len = real_format(x, sci, REAL_FULL_TEXT_SIZE, 0, CANONICAL_SCI_DIGITS, FMT_SCI, false,
                              FULL_DIGITS, nullptr);

    const char radix = number_flag_is_set(FLAG_DECIMAL_POINT) ? '.' : ',';
    const char *mark = static_cast<const char *>(std::memchr(sci, radix, sci_len));
    const char *emark = static_cast<const char *>(std::memchr(sci, CHAR_EXPONENT, sci_len));
    // A text lacking either mark is not compacted and competes below as it stands.
    if (mark && emark && mark < emark) {
        int r = static_cast<int>(mark - sci);
        int e = static_cast<int>(emark - sci);
        // 1. the mantissa's trailing zeros
        int end = e;
        while (end > r + 1 && sci[end - 1] == '0') end--;
        // k counts the fraction digits kept: 1.2500 with exponent -5 has r = 1 and end = 4, so k =
        // 2 and the text becomes 125 with exponent -7.
        int k = end - r - 1;
        // the exponent as written
        int exponent = 0;
        bool negative = false;
        int p = e + 1;
        if (p < sci_len && sci[p] == '-') { negative = true; p++; }
        for (; p < sci_len; p++) exponent = exponent * 10 + (sci[p] - '0');
        if (negative) exponent = -exponent;
        const int old_exp_len = sci_len - e - 1;
        char new_exp[16];
        int new_exp_len = val_format_int(exponent - k, new_exp, sizeof new_exp);
        char compact[REAL_FULL_TEXT_SIZE + 16];
        int n = 0;
        // Dropping the radix mark saves one character, so a longer exponent could at best break
        // even; the mark then stays.
        if (new_exp_len <= old_exp_len) {
            // 2. an integer mantissa with the exponent moved by k
            std::memcpy(compact, sci, r);
            n = r;
            std::memcpy(compact + n, sci + r + 1, k);
            n += k;
            compact[n++] = CHAR_EXPONENT;
            std::memcpy(compact + n, new_exp, new_exp_len);
            n += new_exp_len;
        } else {
            std::memcpy(compact, sci, end);
            n = end;
            std::memcpy(compact + n, sci + e, sci_len - e);
            n += sci_len - e;
        }
        // Neither branch makes the text longer, so it fits back into sci.
        std::memcpy(sci, compact, n);
        sci_len = n;
    }
    // On equal lengths the ALL form wins.
    if (sci_len < all_len) {
        std::memcpy(out, sci, sci_len);
        out[sci_len] = 0;
    } else {
        std::memcpy(out, all, all_len);
        out[all_len] = 0;
    }
    return out;
}

// ---- AIP -----------------------------------------------------------------------------
int real_format_aip(const CalcReal &x, char *buffer, int size) {
    int pos = 0;
    const bool negative = real_lt(x, real_from_int(0));
    CalcReal v = real_floor(real_abs(x));
    const CalcReal ten = real_from_int(10);
    // Zero, fractions below 1, infinities and NaN skip the loop and come out as 0 below; -123.7
    // gives 321 and then the sign.
    while (!real_iszero(v) && real_isfinite(v) && pos < size) {
#if VORNAK_BINARY
        int digit = real_to_int(real_fmod(v, ten));
        v = real_floor(real_div(v, ten));
#else
        int digit = real_last_digit(v);
        v = real_trunc(real_div(v, ten));
#endif
        text_append_char(buffer, size, &pos, static_cast<char>('0' + digit));
    }
    if (pos == 0) text_append_char(buffer, size, &pos, '0');
    if (negative && pos < size) text_append_char(buffer, size, &pos, '-');
    return pos;
}
