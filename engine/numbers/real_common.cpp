// CalcReal helpers that are the same in both builds.
#include <cmath>

#include "numbers/real.h"

double real_dpow(double base, double exponent) { return std::pow(base, exponent); }
double real_dpow_ints(int base, int exponent) {
    return real_dpow(static_cast<double>(base), static_cast<double>(exponent));
}
