// A 100 x 100 linear system solved by the ÷ command through the run loop
// (the job installed as the Continuation, one call of at most 1000 steps
// per runner tick, the ticks back to back), and the same Crout LU with
// partial pivoting and row scaling written as a plain C++ loop over the
// same numbers.  tools/bench.sh times Python's decimal (and numpy in the
// binary build's row) on the same system.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench_host.h"
#include "core/command_numbers.h"
#include "core/continuation.h"
#include "core/exec.h"
#include "numbers/real.h"
#include "memory/stack.h"
#include "numbers/value.h"

constexpr int SYSTEM_ORDER = 100;

// The system's cells, integers -9..9 with 10 added on A's diagonal, from
// the generator tools/bench_linalg_python.py uses too.
static std::vector<int> system_cells(int rows, int columns, int64_t seed, bool diagonal) {
    std::vector<int> out;
    int64_t x = seed;
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < columns; j++) {
            x = (x * 1103515245 + 12345) % (INT64_C(1) << 31);
            int v = static_cast<int>((x >> 16) % 19) - 9;
            out.push_back(diagonal && i == j ? v + 10 : v);
        }
    return out;
}

static RealMatrixValue *matrix_of(const std::vector<int> &cells, int rows, int columns) {
    RealMatrixValue *m = val_new_real_matrix(rows, columns);
    if (m == nullptr) std::abort();
    for (size_t i = 0; i < cells.size(); i++) m->body->cells[i].number = real_from_int(cells[i]);
    return m;
}

static void BM_MatSolveCommand(benchmark::State &state) {
    const int n = SYSTEM_ORDER;
    bench_engine_start();
    RealMatrixValue *a = matrix_of(system_cells(n, n, 1, true), n, n);
    RealMatrixValue *b = matrix_of(system_cells(n, 1, 2, false), n, 1);
    int64_t ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (stack_push(val_duplicate(b)) != E_NONE || stack_push(val_duplicate(a)) != E_NONE) std::abort();
        state.ResumeTiming();
        CommandArg none = arg_kind(AK_NONE);
        // As the key path does before each command: an ENTER of an earlier
        // benchmark must not leave its lift state to this one's result.
        exec_pend_lift_disable(false);
        if (exec_invoke(CMD_DIV, &none) != E_INTERRUPTIBLE) std::abort();
        while (continuation_job() != nullptr) {
            bench_tick();
            ticks++;
        }
        state.PauseTiming();
        if (val_as_real_matrix(stack_x()) == nullptr) std::abort();
        if (stack_drop_to_lastx() != E_NONE) std::abort();
        state.ResumeTiming();
    }
    state.counters["ticks_per_solve"] = static_cast<double>(ticks) / static_cast<double>(state.iterations());
    val_free(a);
    val_free(b);
}
BENCHMARK(BM_MatSolveCommand)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Crout LU with partial pivoting and implicit row scaling, then the two
// substitutions, on plain arrays.
static void plain_solve(std::vector<CalcReal> &a, std::vector<CalcReal> &b, int n) {
    std::vector<CalcReal> scale(n);
    std::vector<int> pivots(n);
    const CalcReal zero = real_from_int(0), one = real_from_int(1);
    for (int i = 0; i < n; i++) {
        CalcReal big = zero;
        for (int j = 0; j < n; j++) {
            CalcReal t = real_abs(a[i * n + j]);
            if (t > big) big = t;
        }
        scale[i] = big;
    }
    for (int j = 0; j < n; j++) {
        for (int i = 0; i < j; i++) {
            CalcReal sum = a[i * n + j];
            for (int k = 0; k < i; k++) sum = sum - a[i * n + k] * a[k * n + j];
            a[i * n + j] = sum;
        }
        CalcReal big = zero;
        int imax = j;
        for (int i = j; i < n; i++) {
            CalcReal sum = a[i * n + j];
            for (int k = 0; k < j; k++) sum = sum - a[i * n + k] * a[k * n + j];
            a[i * n + j] = sum;
            CalcReal dum = real_abs(sum) / scale[i];
            if (dum > big) {
                big = dum;
                imax = i;
            }
        }
        if (imax != j) {
            for (int k = 0; k < n; k++) std::swap(a[imax * n + k], a[j * n + k]);
            scale[imax] = scale[j];
        }
        pivots[j] = imax;
        CalcReal dum = one / a[j * n + j];
        for (int i = j + 1; i < n; i++) a[i * n + j] = a[i * n + j] * dum;
    }
    int ii = -1;
    for (int i = 0; i < n; i++) {
        int ip = pivots[i];
        CalcReal sum = b[ip];
        b[ip] = b[i];
        if (ii != -1)
            for (int k = ii; k < i; k++) sum = sum - a[i * n + k] * b[k];
        else if (!real_iszero(sum))
            ii = i;
        b[i] = sum;
    }
    for (int i = n - 1; i >= 0; i--) {
        CalcReal sum = b[i];
        for (int k = i + 1; k < n; k++) sum = sum - a[i * n + k] * b[k];
        b[i] = sum / a[i * n + i];
    }
}

static void BM_MatSolvePlainLoop(benchmark::State &state) {
    const int n = SYSTEM_ORDER;
    bench_engine_start();   // the constants the numbers need
    std::vector<CalcReal> a0, b0;
    for (int v : system_cells(n, n, 1, true)) a0.push_back(real_from_int(v));
    for (int v : system_cells(n, 1, 2, false)) b0.push_back(real_from_int(v));
    for (auto _ : state) {
        std::vector<CalcReal> a = a0, b = b0;
        plain_solve(a, b, n);
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_MatSolvePlainLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
