// The binary build's own number back end: what takes the place of the
// decimal library where the engine needs text conversion, constants and the
// complex kernels.
#pragma once

#include <cstddef>
#include <cstdint>

void bin_init_constants();
bool bin_is_nan(double x);
bool bin_is_inf(double x);
// The nearest double of a decimal-build number given as its 16 bytes.
double bin_decimal128_to_double(const uint8_t bytes[16]);

// ---- number text (the binary build's real_parse and real_format) -------------
// real_parse with at most 17 mantissa digits; *result written only with status 0.
int bin_parse_real(const char *text, int length, double *result);
// real_format with at most 17 significant digits.
int bin_format_real(double value, char *buffer, int size, int base_mode, int digits,
                    int display_format, bool grouping, int significant_digits,
                    const char *separators);
// A normalised number text ("-1.5e+3", "0.25") read exactly as the C
// library's reading would, independent of the process locale; a NaN when the
// whole text is not a number.
double bin_text_to_double(const char *text);
