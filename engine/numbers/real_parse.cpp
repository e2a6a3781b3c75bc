// Number text in.
//
// Divisions: the typed-number copy; the free-text scanner; conversion of the
// copies (decimal library, or the binary back end); exact doubles.
//
// Both working copies are bounded: S->N strings and pasted text are outside
// input of any length, so a text whose copy would not fit is refused (status
// 5, or no number) instead of being cut, which would change the value.
#include "numbers/real_parse.h"

#include <charconv>
#include <cstring>

#include "numbers/number_flags.h"
#include "vornak_chars.h"

#if VORNAK_BINARY
#include "binary/bin_backend.h"
#else
#include "numbers/bid_api.h"
#endif

namespace {


inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---- the typed-number copy ----------------------------------------------------
int real_parse_normalise(const char *text, int length, int max_digits, RealParseCopy *copy) {
    copy->some_digit_nonzero = false;
    if (length == 1 && text[0] == '-') {
        std::memcpy(copy->text, "0", 2);
        return REAL_PARSE_OK;
    }
    // One byte in front for a '1' before a bare exponent, one behind for a '0'
    // after an empty one; the limit applies to the finished copy.
    char work[REAL_PARSE_MAX_TEXT + 2];
    int n = 0;
    const char separator = number_flag_is_set(FLAG_DECIMAL_POINT) ? ',' : '.';
    int mantissa_digits = 0;
    int exponent_digits = 0;
    bool seen_exponent = false;
    for (int i = 0; i < length; i++) {
        char c = text[i];
        if (c == separator) continue;
        if (c == ',') {
            c = '.';
        } else if (c == CHAR_EXPONENT) {
            c = 'E';
            seen_exponent = true;
        } else if (is_digit(c)) {
            if (seen_exponent) {
                exponent_digits++;
            } else {
                if (++mantissa_digits > max_digits) return REAL_PARSE_TOO_LONG;
                if (c != '0') copy->some_digit_nonzero = true;
            }
        }
        if (n >= REAL_PARSE_MAX_TEXT) return REAL_PARSE_TOO_LONG;
        work[n++] = c;
    }
    int start = 0;
    if (seen_exponent && mantissa_digits == 0) {
        // a bare exponent: the mark and 5 mean 1E5
        if (n + 1 > REAL_PARSE_MAX_TEXT) return REAL_PARSE_TOO_LONG;
        copy->text[0] = '1';
        start = 1;
    }
    if (seen_exponent && exponent_digits == 0) {
        if (start + n + 1 > REAL_PARSE_MAX_TEXT) return REAL_PARSE_TOO_LONG;
        work[n++] = '0';
    }
    std::memcpy(copy->text + start, work, n);
    copy->text[start + n] = 0;
    return REAL_PARSE_OK;
}

// ---- the free-text scanner -------------------------------------------------------
bool real_scan_normalise(const char *text, int length, RealScanCopy *copy) {
    const bool point_is_dot = number_flag_is_set(FLAG_DECIMAL_POINT);
    const bool grouping = number_flag_is_set(FLAG_GROUPING);
    char *t = copy->text;
    int n = 0;
    bool started = false, digit_seen = false, point_seen = false, in_exponent = false;
    bool mantissa_negative = false, exponent_negative = false;
    bool exponent_digit_seen = false;
    int plus_pos = -1;
    auto restart = [&] {
        n = 0;
        t[n++] = '+';
        started = digit_seen = point_seen = in_exponent = false;
        mantissa_negative = exponent_negative = exponent_digit_seen = false;
        plus_pos = -1;
    };
    auto room = [&](int k) { return n + k <= REAL_SCAN_MAX_TEXT; };
    restart();
    int i = 0;
    for (; i < length; i++) {
        char c = text[i];
        if (!point_is_dot) {
            if (c == '.') c = ',';
            else if (c == ',') c = '.';
        }
        if (c == '+') continue;
        if (c == ',' && grouping) continue;
        const bool exponent_mark = c == 'E' || c == 'e' || c == CHAR_EXPONENT;
        if (!started) {
            if (c == '-') {
                mantissa_negative = !mantissa_negative;
            } else if (is_digit(c)) {
                t[n++] = c;
                started = digit_seen = true;
            } else if (c == '.') {
                t[n++] = '0';
                t[n++] = '.';
                started = point_seen = true;
            } else {
                mantissa_negative = false;
            }
            continue;
        }
        if (!in_exponent) {
            if (c == '-') {
                mantissa_negative = !mantissa_negative;
            } else if (is_digit(c)) {
                if (!room(1)) return false;
                t[n++] = c;
                digit_seen = true;
            } else if (c == '.') {
                if (!point_seen) {
                    if (!room(1)) return false;
                    t[n++] = '.';
                    point_seen = true;
                }
            } else if (!digit_seen) {
                // not a number after all: start again, skipping this character
                // as any character before a number is skipped
                restart();
            } else if (exponent_mark) {
                if (!room(2)) return false;
                t[n++] = 'e';
                plus_pos = n;
                t[n++] = '+';
                in_exponent = true;
            } else {
                break;
            }
            continue;
        }
        if (c == '-') {
            exponent_negative = !exponent_negative;
        } else if (is_digit(c)) {
            if (!room(1)) return false;
            t[n++] = c;
            exponent_digit_seen = true;
        } else if (c == '.' || exponent_mark) {
            // ignored inside the exponent
        } else {
            break;
        }
    }
    if (!digit_seen) return false;
    if (mantissa_negative) t[0] = '-';
    if (in_exponent && !exponent_digit_seen) n = plus_pos - 1;  // drop "e+"
    else if (in_exponent && exponent_negative) t[plus_pos] = '-';
    t[n] = 0;
    return true;
}

// ---- conversion of the copies -------------------------------------------------------
#if VORNAK_BINARY

int real_parse(const char *text, int length, CalcReal *result) {
    return bin_parse_real(text, length, &result->v);
}

bool real_scan_number_in_text(const char *text, int length, CalcReal *result) {
    RealScanCopy copy;
    if (!real_scan_normalise(text, length, &copy)) return false;
    double d = bin_text_to_double(copy.text);
    if (bin_is_nan(d)) return false;
    if (bin_is_inf(d)) d = d < 0 ? REAL_NEG_HUGE.v : REAL_POS_HUGE.v;
    result->v = d;
    return true;
}

void real_from_double_exact(CalcReal *result, double d) { result->v = d; }

#else

int real_parse(const char *text, int length, CalcReal *result) {
    RealParseCopy copy;
    int status = real_parse_normalise(text, length, 34, &copy);
    if (status != REAL_PARSE_OK) return status;
    CalcReal v = real_from_string(copy.text);
    if (real_isinf(v)) return real_signbit(v) ? REAL_PARSE_OVERFLOW_NEG : REAL_PARSE_OVERFLOW_POS;
    if (copy.some_digit_nonzero && real_iszero(v))
        return real_signbit(v) ? REAL_PARSE_UNDERFLOW_NEG : REAL_PARSE_UNDERFLOW_POS;
    *result = v;
    return REAL_PARSE_OK;
}

bool real_scan_number_in_text(const char *text, int length, CalcReal *result) {
    RealScanCopy copy;
    if (!real_scan_normalise(text, length, &copy)) return false;
    CalcReal v = real_from_string(copy.text);
    if (real_isnan(v)) return false;
    if (real_isinf(v)) v = real_signbit(v) ? REAL_NEG_HUGE : REAL_POS_HUGE;
    *result = v;
    return true;
}

void real_from_double_exact(CalcReal *result, double d) {
    if (d != d || d - d != 0) {  // NaN or an infinity
        BID_UINT128 b = binary64_to_bid128(d);
        std::memcpy(result->w, &b, sizeof b);
        return;
    }
    // 16 significant digits when they read back as the same double, else 17.
    // to_chars and from_chars rather than printf and scanf, whose radix mark
    // follows the process locale.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf - 1, d, std::chars_format::scientific, 15);
    double back = 0;
    auto b = std::from_chars(buf, r.ptr, back);
    if (b.ec != std::errc() || back != d)
        r = std::to_chars(buf, buf + sizeof buf - 1, d, std::chars_format::scientific, 16);
    *r.ptr = 0;
    *result = real_from_string(buf);
}

#endif
