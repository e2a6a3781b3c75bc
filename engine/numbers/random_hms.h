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
extern RandomState RanSeed;

// Advances the state and returns S / 10^15 cut (not rounded) to 12
// significant digits: a number in [0, 1).
CalcReal real_random_next();

// Repairs a seconds field reading 60 and a minutes field reading 60 of an
// H.MMSS value (hours, point, two digits of minutes, two of seconds), keeping
// its sign.  Values below 0.0059 and values too large for a fraction come
// back unchanged.
CalcReal real_hms_normalize(const CalcReal &x);
