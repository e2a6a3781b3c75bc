// Cost per call of the complex functions at an ordinary argument,
// 0.75 - 2.5i (the kernels and formulas the commands call, without the
// stack around them).
#include <benchmark/benchmark.h>

#include "numbers/complex_fn.h"
#include "numbers/complex_formula.h"

namespace {

using Kernel = ErrorCode (*)(const CalcReal &, const CalcReal &, CalcReal *, CalcReal *);

struct ComplexBench {
    const char *name;
    Kernel kernel;            // or
    ComplexFormula formula;   // when kernel is null
};

// keep in step with the rows of tools/bench_summary.py
const ComplexBench complex_benches[] = {
    {"SQRT", real_complex_sqrt, CF_SQRT},   {"1/X", real_complex_inverse, CF_INVERSE},
    {"LN", real_complex_ln, CF_LN},         {"ASINH", real_complex_asinh, CF_ASINH},
    {"ACOSH", real_complex_acosh, CF_ACOSH}, {"ATANH", real_complex_atanh, CF_ATANH},
    {"X^2", nullptr, CF_SQUARE},            {"LOG", nullptr, CF_LOG10},
    {"E^X", nullptr, CF_EXP},               {"10^X", nullptr, CF_EXP10},
    {"SIN", nullptr, CF_SIN},               {"TAN", nullptr, CF_TAN},
    {"C.LN1+X", nullptr, CF_LN1P},          {"C.E^X-1", nullptr, CF_EXPM1},
};
constexpr int COMPLEX_BENCHES = static_cast<int>(sizeof complex_benches / sizeof complex_benches[0]);

void BM_ComplexFunction(benchmark::State &state) {
    real_init_constants();
    const ComplexBench &b = complex_benches[state.range(0)];
    state.SetLabel(b.name);
    CalcReal a = real_from_string("0.75"), c = real_from_string("-2.5"), re, im;
    for (auto _ : state) {
        if (b.kernel) b.kernel(a, c, &re, &im);
        else real_complex_formula(b.formula, a, c, &re, &im);
        benchmark::DoNotOptimize(re);
        benchmark::DoNotOptimize(im);
    }
}
BENCHMARK(BM_ComplexFunction)->DenseRange(0, COMPLEX_BENCHES - 1);

// Y^X: a fractional power of a negative base, a whole power (by squaring) and
// a complex power.
void BM_ComplexPower(benchmark::State &state) {
    real_init_constants();
    const int kind = static_cast<int>(state.range(0));
    state.SetLabel(kind == 0 ? "(-2)^0.3" : kind == 1 ? "(0.75-2.5i)^7" : "(0.75-2.5i)^(0.5+i)");
    CalcReal a = real_from_string("0.75"), c = real_from_string("-2.5"), re, im;
    CalcReal minus2 = real_from_string("-2"), zero = real_from_int(0), x = real_from_string("0.3");
    CalcReal half = real_from_string("0.5"), one = real_from_int(1);
    for (auto _ : state) {
        if (kind == 0) real_complex_power(minus2, zero, x, &re, &im);
        else if (kind == 1) real_complex_power_int(a, c, 7, &re, &im);
        else real_complex_power_complex(a, c, half, one, &re, &im);
        benchmark::DoNotOptimize(re);
        benchmark::DoNotOptimize(im);
    }
}
BENCHMARK(BM_ComplexPower)->DenseRange(0, 2);

}  // namespace
