// The cost per call of each real function, through its command: the
// argument (and Y for the two-argument ones) pushed, the command invoked,
// the result dropped.  The decimal build's correctly rounded kernels target
// 10 us a call.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench_host.h"
#include "core/command_numbers.h"
#include "core/exec.h"
#include "memory/flags.h"
#include "numbers/real.h"
#include "memory/stack.h"
#include "numbers/value.h"

namespace {

// One row of the table below. The strings stay text until BM_Function converts them, so a row
// costs nothing at start-up and keeps all its written digits.
struct FunctionCase {
    const char *name;
    int command;
    // Only 'R' is compared for; any other letter runs the case with both angle flags clear, which
    // is degrees.
    char mode;       // R radians, D degrees
    const char *x;
    const char *y;   // nullptr: one argument
};

// Arguments with all the digits a number holds, inside each domain.
const FunctionCase FUNCTION_CASES[] = {
    {"LN", CMD_LN, 'R', "7.389056098930650227230427460575008", nullptr},
    {"LOG", CMD_LOG, 'R', "123.4567890123456789012345678901234", nullptr},
    {"E^X", CMD_E_POW_X, 'R', "2.302585092994045684017991454684364", nullptr},
    {"10^X", CMD_10_POW_X, 'R', "1.234567890123456789012345678901234", nullptr},
    {"LN1+X", CMD_LN1_PLUS_X, 'R', "0.001234567890123456789012345678901234", nullptr},
    {"E^X-1", CMD_E_POW_X_MINUS_1, 'R', "0.001234567890123456789012345678901234", nullptr},
    {"SIN", CMD_SIN, 'R', "0.7853981633974483096156608458198757", nullptr},
    {"COS", CMD_COS, 'R', "0.7853981633974483096156608458198757", nullptr},
    {"TAN", CMD_TAN, 'R', "0.7853981633974483096156608458198757", nullptr},
    {"SIN_1E20", CMD_SIN, 'R', "1.234567890123456789012345678901234E20", nullptr},
    {"SIN_DEG", CMD_SIN, 'D', "33.33333333333333333333333333333333", nullptr},
    {"TAN_DEG", CMD_TAN, 'D', "89.12345678901234567890123456789012", nullptr},
    {"ASIN", CMD_ASIN, 'R', "0.3333333333333333333333333333333333", nullptr},
    {"ACOS", CMD_ACOS, 'R', "0.3333333333333333333333333333333333", nullptr},
    {"ATAN", CMD_ATAN, 'R', "3.333333333333333333333333333333333", nullptr},
    {"ASIN_DEG", CMD_ASIN, 'D', "0.3333333333333333333333333333333333", nullptr},
    {"SINH", CMD_SINH, 'R', "1.234567890123456789012345678901234", nullptr},
    {"COSH", CMD_COSH, 'R', "1.234567890123456789012345678901234", nullptr},
    {"TANH", CMD_TANH, 'R', "0.1234567890123456789012345678901234", nullptr},
    {"ASINH", CMD_ASINH, 'R', "1.234567890123456789012345678901234", nullptr},
    {"ACOSH", CMD_ACOSH, 'R', "1.234567890123456789012345678901234", nullptr},
    {"ATANH", CMD_ATANH, 'R', "0.1234567890123456789012345678901234", nullptr},
    {"GAMMA", CMD_GAMMA, 'R', "12.34567890123456789012345678901234", nullptr},
    {"N!", CMD_N_FACT, 'R', "100", nullptr},
    {"COMB", CMD_COMB, 'R', "56", "112"},
    {"PERM", CMD_PERM, 'R', "20", "112"},
    {"%CH", CMD_PCT_CH, 'R', "123.4567890123456789012345678901234", "98.76543210987654321098765432109876"},
    {"Y^X", CMD_Y_POW_X, 'R', "12.34567890123456789012345678901234", "1.234567890123456789012345678901234"},
    {"Y^X_NEG_INT", CMD_Y_POW_X, 'R', "100001", "-1.0001"},
};

// Times one row. The library may call this several times for a case while it settles the iteration
// count, so the engine start, the angle mode and the parsing of the arguments are repeated on each
// call but stay outside the timed loop.
void BM_Function(benchmark::State &state, const FunctionCase &c) {
    bench_engine_start();
    flag_put(FLAG_RAD, c.mode == 'R');
    flag_clear(FLAG_GRAD);
    const CalcReal x = real_from_string(c.x);
    // With one argument y is just a copy of x to give the constant a value; the loop tests c.y
    // again and never pushes it.
    const CalcReal y = c.y ? real_from_string(c.y) : x;
    CommandArg none = arg_kind(AK_NONE);
    for (auto _ : state) {
        // Y goes in first so that x ends up above it in X: for COMB, 112 is pushed and then 56.
        // Both pushes, with the values they create, are part of the measured time.
        if (c.y && stack_push_quiet(val_new_real(y)) != E_NONE) std::abort();
        if (stack_push_quiet(val_new_real(x)) != E_NONE) std::abort();
        // Anything but E_NONE aborts, E_INTERRUPTIBLE included, so a command that leaves its work
        // to the run loop cannot be a row here.
        if (exec_invoke(c.command, &none) != E_NONE) std::abort();
        // Takes the result off so that the next pass does not pile its arguments on top of it.
        stack_drop_to_lastx();
    }
}

// The int exists only for its initializer, which runs before main and so registers the rows before
// the library looks for benchmarks to run.
const int registered = [] {
    for (const FunctionCase &c : FUNCTION_CASES)
        benchmark::RegisterBenchmark((std::string("BM_Function/") + c.name).c_str(), BM_Function, c);
    return 0;
}();

}  // namespace
