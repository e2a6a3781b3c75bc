// The binary build's tangent in degrees and grads, on doubles.
//
// The reduction by fmod is exact, so odd multiples of a quarter turn are
// caught before any rounding; the folded angle's tangent is then the
// accurate kernel's, rounded once (a rounded conversion to radians costs
// units of the double, and near the pole many).
#include <cmath>

#include "binary/bin_backend.h"
#include "numbers/errors.h"
#include "numbers/number_flags.h"
#include "numbers/real.h"
#include "numbers/real_mpfr.h"

int bin_tan_angle_mode(double *result, bool force_radians, double angle) {
    double t;
    if (force_radians || number_flag_is_set(FLAG_RAD)) {
        t = std::tan(angle);
    } else {
        const bool grads = number_flag_is_set(FLAG_GRAD);
        const double quarter = grads ? 100 : 90;
        double a = std::fabs(angle);
        bool negate = angle < 0;
        a = bin_fmod_int(2 * static_cast<int>(quarter), a);
        if (a == quarter) goto range;
        if (a > quarter) {
            a = 2 * quarter - a;
            negate = !negate;
        }
        t = real_mpfr_angle(MPFR_FN_TAN, real_from_double(a), 2 * static_cast<int>(quarter)).v;
        if (negate) t = -t;
    }
    if (!bin_is_nan(t) && !bin_is_inf(t)) {
        *result = t;
        return E_NONE;
    }
range:
    if (number_flag_is_set(FLAG_RANGE_IGNORE)) {
        *result = REAL_POS_HUGE.v;
        return E_NONE;
    }
    return E_OUT_OF_RANGE;
}
