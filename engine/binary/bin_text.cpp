// Number text of the binary build: typed numbers and display text of doubles
// with at most 17 significant digits.  The steps are those of the decimal
// build (real_parse.cpp, real_format.cpp); only the digit limit, the reading
// of the normalised text and the digit split differ.
#include <charconv>
#include <cmath>
#include <cstring>

#include "binary/bin_backend.h"
#include "numbers/real_format.h"
#include "numbers/real_parse.h"

namespace {

constexpr int BIN_DIGITS = 17;

void split_binary(const CalcReal &value, RealDigits *out) {
    // "-d.ddddddddddddddde+ddd": 16 significant digits when they read back as
    // the value (0.1 stays 0.1), else 17 (0.30000000000000004)
    char text[40];
    auto r = std::to_chars(text, text + sizeof text - 1, value.v, std::chars_format::scientific,
                           BIN_DIGITS - 2);
    double back = 0;
    auto b = std::from_chars(text, r.ptr, back);
    if (b.ec != std::errc() || back != value.v)
        r = std::to_chars(text, text + sizeof text - 1, value.v, std::chars_format::scientific,
                          BIN_DIGITS - 1);
    *r.ptr = 0;
    const char *s = text;
    out->negative = *s == '-';
    if (*s == '-') s++;
    std::memset(out->digit, '0', sizeof out->digit);
    int n = 0;
    for (; *s && *s != 'e'; s++)
        if (*s >= '0' && *s <= '9' && n < 34) out->digit[n++] = *s;
    out->exponent = *s == 'e' ? real_format_read_exponent(s + 1) : 0;
}

}  // namespace

double bin_text_to_double(const char *text) {
    const char *s = text;
    if (*s == '+') s++;
    const char *end = s + std::strlen(s);
    double d = 0;
    auto r = std::from_chars(s, end, d);
    if (r.ec == std::errc::result_out_of_range && r.ptr == end) {
        // overflow or underflow: the decimal reading gives the infinity or
        // zero of the right sign (the text is short enough to be exact there)
        return real_from_string(text).v;
    }
    if (r.ec != std::errc() || r.ptr != end || s == end) return std::nan("");
    return d;
}

int bin_parse_real(const char *text, int length, double *result) {
    RealParseCopy copy;
    int status = real_parse_normalise(text, length, BIN_DIGITS, &copy);
    if (status != REAL_PARSE_OK) return status;
    double v = bin_text_to_double(copy.text);
    if (bin_is_inf(v)) return std::signbit(v) ? REAL_PARSE_OVERFLOW_NEG : REAL_PARSE_OVERFLOW_POS;
    if (copy.some_digit_nonzero && v == 0)
        return std::signbit(v) ? REAL_PARSE_UNDERFLOW_NEG : REAL_PARSE_UNDERFLOW_POS;
    if (v == 0) v = 0;   // "-0" is plain zero
    *result = v;
    return REAL_PARSE_OK;
}

int bin_format_real(double value, char *buffer, int size, int base_mode, int digits,
                    int display_format, bool grouping, int significant_digits,
                    const char *separators) {
    return real_format_with(CalcReal{value}, BIN_DIGITS, split_binary, buffer, size, base_mode,
                            digits, display_format, grouping, significant_digits, separators);
}
