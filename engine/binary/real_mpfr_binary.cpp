// The MPFR kernels of the binary build: a double argument is exact in MPFR,
// the function is worked with 128 bits, and the result is rounded to the
// nearest double once (within half a unit and a hair of the true value).
#include <mpfr.h>

#include "numbers/mpfr_eval.h"
#include "numbers/real_mpfr.h"

namespace {

constexpr mpfr_prec_t WORK_BITS = 128;

struct Work {
    mpfr_t x, y, r;
    Work() {
        mpfr_inits2(WORK_BITS, x, y, r, static_cast<mpfr_ptr>(nullptr));
    }
    ~Work() {
        mpfr_clears(x, y, r, static_cast<mpfr_ptr>(nullptr));
        mpfr_free_cache();
    }
};

Work &work() {
    static Work w;
    return w;
}

// The argument held exactly (a double has 53 bits).
mpfr_ptr exactly(mpfr_ptr v, const CalcReal &a) {
    mpfr_set_d(v, a.v, MPFR_RNDN);
    return v;
}

CalcReal nearest_double(mpfr_srcptr v) { return CalcReal{mpfr_get_d(v, MPFR_RNDN)}; }

}  // namespace

CalcReal real_mpfr_unary(MpfrFunction f, const CalcReal &x) {
    Work &w = work();
    mpfr_eval_unary(f, w.r, exactly(w.x, x));
    return nearest_double(w.r);
}

CalcReal real_mpfr_angle(MpfrFunction f, const CalcReal &x, int half_turn) {
    Work &w = work();
    CalcReal a = x;
    if (f == MPFR_FN_TAN && 4 * x.v > half_turn) {
        // the complement is exact here (the two are within a factor 2)
        a.v = half_turn / 2 - x.v;
        f = MPFR_FN_COT;
    }
    mpfr_eval_angle(f, w.r, exactly(w.x, a), half_turn);
    return nearest_double(w.r);
}

CalcReal real_mpfr_count(const CalcReal &n, const CalcReal &k, bool comb) {
    Work &w = work();
    mpfr_eval_count(w.r, exactly(w.x, n), static_cast<unsigned long>(k.v), comb);
    return nearest_double(w.r);
}

CalcReal real_mpfr_percent_change(const CalcReal &y, const CalcReal &x) {
    Work &w = work();
    mpfr_eval_percent_change(w.r, exactly(w.y, y), exactly(w.x, x));
    return nearest_double(w.r);
}
