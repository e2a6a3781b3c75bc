/*
 * Keeps one integration variable name of up to 7 bytes, unterminated; setting clamps the length to
 * 0 to 7, and getting copies just that many bytes.
 */
#include "matrix/solve_links.h"

#include <cstring>

static char integ_variable[7];
static int integ_variable_length = 0;

void integ_set_variable(const char *name, int length) {
    if (length < 0) length = 0;
    if (length > 7) length = 7;
    std::memcpy(integ_variable, name, static_cast<size_t>(length));
    integ_variable_length = length;
}

void integ_get_variable(char *name, int *length) {
    std::memcpy(name, integ_variable, static_cast<size_t>(integ_variable_length));
    *length = integ_variable_length;
}
