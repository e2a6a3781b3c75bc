// Program execution: a keystroke loop run through the real run loop in 10 ms
// slices, and the same loop as a bare C++ loop over the same operations.
//
// The register loop is LBL A, RCL 01, +, STO 00, GTO A with 1 in R01: a
// recall, an addition, a store to a numbered register and a branch with a
// cached target.  The counter loop is LBL A, 1, +, ISG 00, GTO A: a number
// literal, an addition, a loop counter stepped in its register and the
// branch; R00 starts at -999999999.00001, so that it runs for a billion
// passes.  Neither ends by itself: the benchmark stops it.
#include <benchmark/benchmark.h>
#include <algorithm>

#include "bench_host.h"
#include "commands/stack_commands.h"
#include "commands/program_control.h"
#include "commands/storage_commands.h"
#include "core/eng.h"
#include "core/exec.h"
#include "core/program.h"
#include "memory/directory.h"
#include "memory/stack.h"
#include "numbers/value.h"

constexpr int LOOP_STEPS = 5;   // steps of one pass, LBL included

// Puts 1 in R01 and fills a new program of the current directory with the
// loop; the position names its line 0.
static void store_loop() {
    CommandArg r01 = arg_kind(AK_NUMBER);
    r01.payload.num = 1;
    if (stack_push(val_new_real(real_from_int(1))) != E_NONE || exec_invoke(CMD_STO, &r01) != E_NONE)
        std::abort();
    if (!prog_goto_new_program(true)) std::abort();
    CommandArg label = arg_kind(AK_LOCAL_LABEL);
    label.payload.letter = 'A';
    CommandArg none = arg_kind(AK_NONE);
    CommandArg reg = arg_kind(AK_NUMBER);
    reg.payload.num = 0;
    int offset = -1;
    bool ok = prog_insert_step_after(&offset, CMD_LBL, &label, nullptr) &&
              prog_insert_step_after(&offset, CMD_RCL, &r01, nullptr) &&
              prog_insert_step_after(&offset, CMD_PLUS, &none, nullptr) &&
              prog_insert_step_after(&offset, CMD_STO, &reg, nullptr) &&
              prog_insert_step_after(&offset, CMD_GTO, &label, nullptr);
    if (!ok) std::abort();
    prog_set_offset(-1);
}

// The counter loop, with its counter in R00.
static const char *const ISG_COUNTER = "-999999999.00001";

static void store_isg_loop() {
    CommandArg r00 = arg_kind(AK_NUMBER);
    r00.payload.num = 0;
    if (stack_push(val_new_real(real_from_string(ISG_COUNTER))) != E_NONE || exec_invoke(CMD_STO, &r00) != E_NONE)
        std::abort();
    if (stack_push(val_new_real(real_from_int(0))) != E_NONE) std::abort();
    if (!prog_goto_new_program(true)) std::abort();
    CommandArg label = arg_kind(AK_LOCAL_LABEL);
    label.payload.letter = 'A';
    CommandArg none = arg_kind(AK_NONE);
    CommandArg one = arg_kind(AK_LITERAL);
    one.number = real_from_int(1);
    int offset = -1;
    bool ok = prog_insert_step_after(&offset, CMD_LBL, &label, nullptr) &&
              prog_insert_step_after(&offset, CMD_NUMBER, &one, "1") &&
              prog_insert_step_after(&offset, CMD_PLUS, &none, nullptr) &&
              prog_insert_step_after(&offset, CMD_ISG, &r00, nullptr) &&
              prog_insert_step_after(&offset, CMD_GTO, &label, nullptr);
    if (!ok) std::abort();
    prog_set_offset(-1);
}

// Runs the stored loop in the runner's slices until the benchmark stops it,
// then checks that the passes counted on the stack (in X, or in Y while a
// 1 is in X; starting from first_count) match the steps run.
static void run_stored_loop(benchmark::State &state, void (*store)(), int64_t first_count) {
    bench_engine_start();
    store();
    eng_set_running(true);
    int64_t polls_before = bench_cpu_polls;
    for (auto _ : state) {
        if (!bench_tick()) {
            state.SkipWithError("the program stopped");
            break;
        }
    }
    int64_t steps = bench_cpu_polls - polls_before;
    eng_set_running(false);
    int64_t count = -1;
    for (int level = 0; level < 2; level++) {
        const Value *v = stack_item(stack_top_index() - level);
        if (v->kind == VK_REAL) count = std::max(count, real_to_int64(val_real(v)->x));
    }
    int64_t passes = count - first_count;
    if (passes < steps / LOOP_STEPS - 1 || passes > steps / LOOP_STEPS + 1)
        state.SkipWithError("the count does not match the steps");
    const double n = static_cast<double>(steps);
    const auto per = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
    state.counters["steps_per_s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.counters["ns_per_step"] = benchmark::Counter(n, per);
    state.counters["ns_per_pass"] = benchmark::Counter(n / LOOP_STEPS, per);
    eng_quit();
}

// Argument 0: the host's timer ends the slice; 1: host_wants_cpu reads the
// clock at every step (what that costs shows as the difference).
static void BM_RunLoop(benchmark::State &state) {
    bench_slice_by_clock = state.range(0) != 0;
    run_stored_loop(state, store_loop, 1);
    bench_slice_by_clock = false;
}
BENCHMARK(BM_RunLoop)->ArgName("clock_poll")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

static void BM_IsgLoop(benchmark::State &state) { run_stored_loop(state, store_isg_loop, 0); }
BENCHMARK(BM_IsgLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The same work without the interpreter: the recall, the addition and the
// store are the same real operations on numbers kept in plain variables.
static void BM_BareLoop(benchmark::State &state) {
    CalcReal x = real_from_int(0);
    CalcReal reg = real_from_int(0);
    CalcReal r01 = real_from_int(1);
    benchmark::DoNotOptimize(r01);
    int64_t passes = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100000; i++) {
            CalcReal y = real_copy(r01);   // RCL 01
            x = real_add(x, y);            // +
            real_assign(reg, x);           // STO 00
            benchmark::DoNotOptimize(reg);
        }
        passes += 100000;
    }
    double steps = static_cast<double>(passes) * LOOP_STEPS;
    state.counters["steps_per_s"] = benchmark::Counter(steps, benchmark::Counter::kIsRate);
    state.counters["ns_per_step"] = benchmark::Counter(steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// The counter loop without the interpreter: the literal, the addition and
// the counter step on plain variables.
static void bare_isg_loop(benchmark::State &state, ErrorCode (*step)(CalcReal *, bool)) {
    CalcReal x = real_from_int(0);
    CalcReal counter = real_from_string(ISG_COUNTER);
    const CalcReal one = real_from_int(1);
    int64_t passes = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100000; i++) {
            CalcReal literal = real_copy(one);                   // 1
            x = real_add(x, literal);                            // +
            if (step(&counter, true) != E_YES)                   // ISG 00
                std::abort();
            benchmark::DoNotOptimize(x);
        }
        passes += 100000;
    }
    double steps = static_cast<double>(passes) * LOOP_STEPS;
    state.counters["steps_per_s"] = benchmark::Counter(steps, benchmark::Counter::kIsRate);
    state.counters["ns_per_step"] = benchmark::Counter(steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
static void BM_BareIsgLoop(benchmark::State &state) { bare_isg_loop(state, loop_step_counter); }
BENCHMARK(BM_BareIsgLoop)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
// The same with the counter stepped in the calculator's arithmetic only: the
// integer path's gain is the difference of the two.
static void BM_BareIsgLoopGeneral(benchmark::State &state) { bare_isg_loop(state, loop_step_counter_general); }
BENCHMARK(BM_BareIsgLoopGeneral)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
