// Two small numeric services: the generator behind RAN and the carry repair
// of H.MMSS values.
#pragma once

#include <cstdint>

#include "numbers/real.h"

// The generator's 15-digit state S = high * 10^8 + low.  Both parts 0 means
// not seeded.  SEED writes it, the state file keeps it (low part first),
// memory clear sets both parts to 0.
struct RandomState {
    int64_t low;   // the 8 trailing digits, 0 to 99999999
    int64_t high;  // the 7 leading digits, 0 to 9999999
};

namespace random_detail { extern RandomState seed; }   // written by random_hms.cpp and the state file's reader
inline const RandomState &random_seed() { return random_detail::seed; }
// SEED, memory clear and tests: the generator's next state.
void random_set_seed(RandomState seed);

// Advances the state and returns S / 10^15 cut (not rounded) to 12
// significant digits: a number in [0, 1).
CalcReal real_random_next();

// Repairs a seconds field reading 60 and a minutes field reading 60 of an
// H.MMSS value (hours, point, two digits of minutes, two of seconds), keeping
// its sign.  Values below 0.0059 and values too large for a fraction come
// back unchanged.
CalcReal real_hms_normalize(const CalcReal &x);

#if VORNAK_BINARY
// An H.MMSS double a >= 0 as whole hours (into hours) and its fraction's
// twelve decimals, MMSS and eight decimals of seconds, as one integer (the
// result; 0 for a NaN, whose hours stay NaN).  The
// double nearest a typed H.MMSS lies off it by up to half a unit in its last
// place, which from five digits of hours is more than 10^-12: the fraction
// is rounded at the finest decimal the double still resolves there, so that
// the minute and second digits are read as typed.
int64_t bin_hms_split(double a, double *hours);
#endif
