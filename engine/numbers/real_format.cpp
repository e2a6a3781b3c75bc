// Number text out.
//
// Divisions: separators and the bounded writer; the fixed form (FIX, ALL);
// the scientific form (SCI, ENG and the fall-back of the fixed form); the
// base form (BIN, OCT, HEX); the entry point and the decimal digit split.
//
// The working fields are sized by the largest arguments, not by the
// significant-digit count L: FIX places up to 15 (or FMT_MAX_DIGITS) fraction
// digits plus a full coefficient even when a narrow caller passes a small L.
#include "numbers/real_format.h"

#include <cstring>

#include "numbers/base.h"
#include "numbers/number_flags.h"
#include "numbers/number_text.h"
#include "numbers/text_append.h"

#if VORNAK_BINARY
#include "binary/bin_backend.h"
#else
#include "numbers/bid_api.h"
#endif

namespace {

// Integer field (at most 34) + fraction field (FMT_MAX_DIGITS + 1 leading
// places + 34 digits) + the rounding digit read one L past the first digit.
constexpr int FIELD = 34 + (FMT_MAX_DIGITS + 1) + 34 + 34 + 4;

struct Writer {
    char *buf;
    int size;
    int pos;
    char radix;
    char separator;   // 0: no grouping
    int first_group;  // C
    int group;        // G
    void put(char c) { text_append_char(buf, size, &pos, c); }
    void text(const char *s) { text_append_bytes(buf, size, &pos, s, static_cast<int>(std::strlen(s))); }
    void put_separator() {
        if (separator == ' ') text("\xE2\x80\x89");  // a thin space, in UTF-8
        else put(separator);
    }
};

// The display's text rows and columns, for the SHOW view's base form.
int show_rows() { return *real_format_detail::show_screen.rows; }
int show_cols() { return *real_format_detail::show_screen.cols; }

int group_size(char c) { return c >= '1' && c <= '9' ? c - '0' : 3; }

// Adds 1 at position p and carries leftwards; false on a carry out of 0.
bool carry_up(unsigned char *field, int p) {
    for (; p >= 0; p--) {
        if (++field[p] < 10) return true;
        field[p] = 0;
    }
    return false;
}

// ---- fixed form ------------------------------------------------------------------
// Combined positions: 0 .. L-1 the integer field (position L-1 has exponent
// 0), then the fraction field (position L has exponent -1).
bool format_fixed(Writer &w, const RealDigits &d, bool zero, int precision, int n, int fmt,
                  int l, bool grouping) {
    // A FIX count above L - 1 could only show its first L - 1 digits, cut
    // rather than rounded (and a small value as zeros): take it as L - 1 here.
    const int f_max = fmt == FMT_FIX ? (n < l - 1 ? n : l - 1) : l - 1;
    const int e = d.exponent;
    if (!(e < l && -e <= f_max + 1)) return false;
    unsigned char field[FIELD];
    std::memset(field, 0, sizeof field);
    if (!zero)
        for (int i = 0; i < precision; i++) field[l - 1 - e + i] = static_cast<unsigned char>(d.digit[i] - '0');
    if (fmt == FMT_FIX) {
        int k = f_max < l - 1 - e ? f_max : l - 1 - e;
        if (field[l + k] >= 5 && !carry_up(field, l + k - 1)) return false;
        std::memset(field + l + k, 0, FIELD - (l + k));
    } else if (l < precision && !zero) {
        int f = l - 1 - e;  // the first non-zero position
        if (field[f + l] >= 5 && !carry_up(field, f + l - 1)) return false;
        std::memset(field + f + l, 0, FIELD - (f + l));
    }
    if (!zero) {
        bool shown = false;
        for (int p = 0; p < l + f_max; p++) shown = shown || field[p] != 0;
        if (!shown) return false;  // FIX 2 shows 0.001 as 1.00E-3
        if (fmt == FMT_ALL)
            for (int p = l + l - 1; p < FIELD; p++)
                if (field[p] != 0) return false;
    }
    int first = 0;
    while (first < l && field[first] == 0) first++;
    int m = first < l ? l - first : 1;
    int count = n;
    if (fmt == FMT_ALL) {
        count = 0;
        for (int p = l; p < FIELD; p++)
            if (field[p] != 0) count = p - l + 1;
    }
    if (m + count > l) count = l - m;
    if (count < 0) count = 0;

    if (d.negative && !zero) w.put('-');
    if (first == l) {
        w.put('0');
    } else {
        for (int p = first; p < l; p++) {
            int place = l - 1 - p;
            if (grouping && p != first && place >= w.first_group - 1 &&
                (place - w.first_group + 1) % w.group == 0)
                w.put_separator();
            w.put(static_cast<char>('0' + field[p]));
        }
    }
    if (count > 0 || (fmt == FMT_FIX && grouping)) {
        w.put(w.radix);
        for (int p = l; p < l + count; p++) w.put(static_cast<char>('0' + field[p]));
    }
    return true;
}

// ---- scientific form ---------------------------------------------------------------
void format_scientific(Writer &w, const RealDigits &d, bool zero, int precision, int n, int fmt,
                       int l) {
    unsigned char dig[FMT_MAX_DIGITS + 8];
    std::memset(dig, 0, sizeof dig);
    if (!zero)
        for (int i = 0; i < precision; i++) dig[i] = static_cast<unsigned char>(d.digit[i] - '0');
    int e = zero ? 0 : d.exponent;
    int keep = fmt == FMT_ALL ? (l < precision ? l : 0) : (n + 1 < precision ? n + 1 : 0);
    if (keep > 0) {
        if (dig[keep] >= 5 && !carry_up(dig, keep - 1)) {
            dig[0] = 1;  // 9.99... became 10.0...
            e++;
        }
        std::memset(dig + keep, 0, sizeof dig - keep);
    }
    int last = n;
    int point_after = 0;
    if (fmt == FMT_ALL) {
        last = 0;
        for (int i = 0; i < l; i++)
            if (dig[i] != 0) last = i;
    } else if (fmt == FMT_ENG) {
        int r = ((e % 3) + 3) % 3;
        if (last < r) last = r;
        point_after = r;
        e -= r;
    }
    if (d.negative && !zero) w.put('-');
    for (int i = 0; i <= last; i++) {
        w.put(static_cast<char>('0' + dig[i]));
        if (i == point_after) w.put(w.radix);
    }
    w.put(CHAR_EXPONENT);
    char exp_text[16];
    int len = val_format_int(e, exp_text, sizeof exp_text);
    text_append_bytes(w.buf, w.size, &w.pos, exp_text, len);
}

// ---- base form -------------------------------------------------------------------------
// False when the SHOW view falls back to the decimal form.
bool format_base(Writer &w, const CalcReal &value, int base, int base_mode) {
    int word = base_get_word_size();
    if (word < 1) word = 1;
    if (word > 64) word = 64;
    const bool is_signed = number_flag_is_set(FLAG_SIGNED);
    const CalcReal two = real_from_int(2);
    const CalcReal two_w = real_pow(two, real_from_int(word));
    CalcReal lo, hi;
    if (is_signed) {
        CalcReal half = real_pow(two, real_from_int(word - 1));
        lo = real_neg(half);
        hi = real_sub(half, real_from_int(1));
    } else {
        lo = real_from_int(0);
        hi = real_sub(two_w, real_from_int(1));
    }
    uint64_t bits;
    bool fraction = false, wrapped = false;
    if (real_lt(value, lo) || real_gt(value, hi)) {
        if (!number_flag_is_set(FLAG_WRAP)) {
            if (base_mode == 2) return false;
            w.text(!is_signed && real_lt(value, real_from_int(0)) ? "<Negative>" : "<Too Big>");
            return true;
        }
        CalcReal t = real_trunc(value);
        fraction = base_mode == 1 && real_ne(t, value);
        CalcReal r = real_fmod(t, two_w);
        if (real_lt(r, real_from_int(0))) r = real_add(r, two_w);
        bits = real_to_uint64(r);
        wrapped = true;
    } else if (is_signed) {
        int64_t i = real_to_int64(value);
        bits = static_cast<uint64_t>(i);
        fraction = base_mode == 1 && real_ne(real_from_int64(i), value);
    } else {
        bits = real_to_uint64(value);
        fraction = base_mode == 1 && real_ne(real_from_uint64(bits), value);
    }
    if (word < 64) bits &= (uint64_t{1} << word) - 1;

    bool as_hex = false;
    if (base_mode == 2 && base == 2) {
        int cells = show_rows() * show_cols();
        int limit = cells + (fraction ? 1 : 0) + (wrapped ? 1 : 0);
        if (cells < 64 && limit < 64 && (bits >> limit) != 0) as_hex = true;
    }
    const int shift = as_hex ? 4 : base == 2 ? 1 : base == 8 ? 3 : 4;
    const uint64_t mask = (uint64_t{1} << shift) - 1;
    char digit[64];
    int count = 0;
    do {
        int v = static_cast<int>(bits & mask);
        digit[count++] = static_cast<char>(v < 10 ? '0' + v : 'A' + v - 10);
        bits >>= shift;
    } while (bits != 0);
    if (as_hex) w.text("hex ");
    if (wrapped) w.put(static_cast<char>(CHAR_ELLIPSIS));
    while (count > 0) w.put(digit[--count]);
    if (fraction) w.put(w.radix);
    return true;
}

#if !VORNAK_BINARY
// The library writes "[+-]<coefficient>E[+-]<exponent>" with the
// coefficient as stored (0.1 may come as 1000000000000000E-16).
void split_decimal(const CalcReal &value, RealDigits *out) {
    BID_UINT128 b;
    std::memcpy(&b, value.w, sizeof b);
    char text[80];
    bid128_to_string(text, b);
    const char *s = text;
    out->negative = *s == '-';
    if (*s == '+' || *s == '-') s++;
    while (*s == '0') s++;
    int n = 0;
    std::memset(out->digit, '0', sizeof out->digit);
    while (*s >= '0' && *s <= '9') {
        if (n < 34) out->digit[n] = *s;
        n++;
        s++;
    }
    out->exponent = (*s == 'E' ? real_format_read_exponent(s + 1) : 0) + n - 1;
}
#endif

}  // namespace

int real_format_read_exponent(const char *s) {
    bool negative = *s == '-';
    if (*s == '+' || *s == '-') s++;
    int exponent = 0;
    for (; *s >= '0' && *s <= '9' && exponent < 100000; s++) exponent = exponent * 10 + (*s - '0');
    return negative ? -exponent : exponent;
}

int real_format_with(const CalcReal &value, int precision, RealSplitFn split, char *buffer,
                     int size, int base_mode, int digits, int display_format, bool grouping,
                     int significant_digits, const char *separators) {
    Writer w{buffer, size, 0, '.', ',', 3, 3};
    if (separators) {
        w.radix = separators[0];
        w.separator = separators[1];
        if (w.separator) {
            w.first_group = group_size(separators[2]);
            w.group = group_size(separators[3]);
        }
        grouping = w.separator != 0;
    } else {
        bool dot = number_flag_is_set(FLAG_DECIMAL_POINT);
        w.radix = dot ? '.' : ',';
        w.separator = dot ? ',' : '.';
    }
    int l = significant_digits < 1 ? 1 : significant_digits > precision ? precision : significant_digits;
    int n = digits < 0 ? 0 : digits > FMT_MAX_DIGITS ? FMT_MAX_DIGITS : digits;
    int fmt = display_format >= FMT_FIX && display_format <= FMT_ALL ? display_format : FMT_SCI;

    if (real_isnan(value)) {
        w.text("<Not a Number>");
        return w.pos;
    }
    if (int inf = real_isinf(value)) {
        w.put('<');
        if (inf < 0) w.put('-');
        w.text("Infinity>");
        return w.pos;
    }
    if (base_mode == 1 || base_mode == 2) {
        int base = base_get_mode();
        bool use = base_mode == 1 ? base != 10
                                  : base == 2 || (base == 8 && show_rows() == 2 &&
                                                  (show_cols() - 2) * 3 < base_get_word_size());
        if (use && format_base(w, value, base, base_mode)) return w.pos;
    }
    RealDigits d;
    const bool zero = real_iszero(value);  // either sign: shown as 0
    if (zero) {
        d.negative = false;
        std::memset(d.digit, '0', sizeof d.digit);
        d.exponent = 0;
    } else {
        split(value, &d);
    }
    if ((fmt == FMT_FIX || fmt == FMT_ALL) && format_fixed(w, d, zero, precision, n, fmt, l, grouping))
        return w.pos;
    format_scientific(w, d, zero, precision, n, fmt, l);
    return w.pos;
}

#if VORNAK_BINARY
int real_format(const CalcReal &value, char *buffer, int size, int base_mode, int digits,
                int display_format, bool grouping, int significant_digits,
                const char *separators) {
    return bin_format_real(value.v, buffer, size, base_mode, digits, display_format, grouping,
                           significant_digits, separators);
}
#else
int real_format(const CalcReal &value, char *buffer, int size, int base_mode, int digits,
                int display_format, bool grouping, int significant_digits,
                const char *separators) {
    return real_format_with(value, 34, split_decimal, buffer, size, base_mode, digits,
                            display_format, grouping, significant_digits, separators);
}
#endif
