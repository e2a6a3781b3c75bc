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
