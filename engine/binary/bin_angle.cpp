// The binary build's tangent in degrees and grads, on doubles.
//
// The reduction by fmod is exact, so odd multiples of a quarter turn are
// caught before any rounding; near the pole the reciprocal of the tangent of
// the complement keeps the digits that the conversion to radians would lose.
#include <cmath>

#include "binary/bin_backend.h"
#include "core/errors.h"
#include "numbers/flags.h"
#include "numbers/real.h"

int bin_tan_angle_mode(double *result, bool force_radians, double angle) {
    double t;
    if (force_radians || flag_is_set(FLAG_RAD)) {
        t = std::tan(angle);
    } else {
        const bool grads = flag_is_set(FLAG_GRAD);
        const double quarter = grads ? 100 : 90;
        const double per_rad = grads ? 63.66197723675813 : 57.29577951308232;
        const double complement_from = grads ? 89 : 80;  // 80.1 and 80 degrees
        double a = std::fabs(angle);
        bool negate = angle < 0;
        a = bin_fmod_int(2 * static_cast<int>(quarter), a);
        if (a == quarter) goto range;
        if (a > quarter) {
            a = 2 * quarter - a;
            negate = !negate;
        }
        t = a > complement_from ? 1 / std::tan((quarter - a) / per_rad) : std::tan(a / per_rad);
        if (negate) t = -t;
    }
    if (!bin_is_nan(t) && !bin_is_inf(t)) {
        *result = t;
        return E_NONE;
    }
range:
    if (flag_is_set(FLAG_RANGE_IGNORE)) {
        *result = REAL_POS_HUGE.v;
        return E_NONE;
    }
    return E_OUT_OF_RANGE;
}
