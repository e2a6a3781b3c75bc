// Keys: a press and release of a digit and of ENTER, each with the full
// redisplay, as the front end sends them.
#include <benchmark/benchmark.h>

#include "bench_host.h"
#include "vornak_keys.h"

constexpr int KEY_DIGIT_1 = KEY_1;

// Typing 1 over and over would make one ever-longer entry; ENTER between
// the digits ends it, so each pair is a digit then ENTER: the digit starts
// a new entry and ENTER lifts it.  Digit and ENTER are timed apart.
// Out of line and named so that an instruction count can be taken of the
// digit key alone: valgrind --tool=callgrind --toggle-collect='*bench_digit_tap*'.
[[gnu::noinline]] static void bench_digit_tap() { bench_tap(KEY_DIGIT_1); }

static void BM_KeyDigit(benchmark::State &state) {
    bench_engine_start();
    for (auto _ : state) {
        bench_digit_tap();
        state.PauseTiming();
        bench_tap(KEY_ENTER);
        state.ResumeTiming();
    }
    eng_quit();
}
BENCHMARK(BM_KeyDigit)->Unit(benchmark::kMicrosecond);

static void BM_KeyEnter(benchmark::State &state) {
    bench_engine_start();
    for (auto _ : state) {
        state.PauseTiming();
        bench_tap(KEY_DIGIT_1);
        state.ResumeTiming();
        bench_tap(KEY_ENTER);
    }
    eng_quit();
}
BENCHMARK(BM_KeyEnter)->Unit(benchmark::kMicrosecond);

// Both keys timed together, without the pause and resume overhead.
static void BM_KeyDigitEnterPair(benchmark::State &state) {
    bench_engine_start();
    for (auto _ : state) {
        bench_tap(KEY_DIGIT_1);
        bench_tap(KEY_ENTER);
    }
    state.counters["us_per_key"] =
        benchmark::Counter(2.0 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    eng_quit();
}
BENCHMARK(BM_KeyDigitEnterPair)->Unit(benchmark::kMicrosecond);
