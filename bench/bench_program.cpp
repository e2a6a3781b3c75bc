// Program memory: inserting and deleting one step at the start, middle and
// end of a long program, the global label search among many programs, and
// filling memory in bulk: a 2 MB raw program file imported and a listing of
// 1,000,000 lines pasted.
// Each figure is given at two sizes so the growth shows: an edit moves the
// bytes after it (linear in program size), a label search walks one table
// (linear in the number of labels).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_host.h"
#include "commands/stack_commands.h"
#include "commands/storage_commands.h"
#include "core/listing_import.h"
#include "core/program.h"
#include "core/rawprog.h"
#include "memory/directory.h"

// A new program of the current directory of `steps` steps (END included):
// a repeated 1, +, STO 00.
static void fill_program(int steps) {
    if (!prog_goto_new_program(true)) std::abort();
    CommandArg one = arg_kind(AK_LITERAL);
    one.number = real_from_int(1);
    CommandArg none = arg_kind(AK_NONE);
    CommandArg reg = arg_kind(AK_NUMBER);
    reg.payload.num = 0;
    prog_set_loading(true);
    int offset = -1;
    for (int i = 0; i < steps - 1; i++) {
        bool ok;
        switch (i % 3) {
        case 0: ok = prog_insert_step_after(&offset, CMD_NUMBER, &one, "1"); break;
        case 1: ok = prog_insert_step_after(&offset, CMD_PLUS, &none, nullptr); break;
        default: ok = prog_insert_step_after(&offset, CMD_STO, &reg, nullptr); break;
        }
        if (!ok) std::abort();
    }
    prog_set_loading(false);
}

enum Where { AT_START, AT_MIDDLE, AT_END };

// One step (+) inserted, then deleted again, at the place; the program keeps
// its size from one iteration to the next.
static void BM_InsertDeleteStep(benchmark::State &state) {
    int steps = static_cast<int>(state.range(0));
    int where = static_cast<int>(state.range(1));
    bench_engine_start();
    fill_program(steps);
    int offset = 0;
    if (where == AT_MIDDLE) offset = prog_line_to_offset(steps / 2);
    if (where == AT_END) offset = prog_current()->code_length - 2;   // in front of END
    prog_set_offset(offset);
    CommandArg none = arg_kind(AK_NONE);
    for (auto _ : state) {
        if (!prog_store_step(offset, CMD_PLUS, &none, nullptr)) std::abort();
        prog_delete_step(offset);
    }
    state.SetLabel(where == AT_START ? "start" : where == AT_MIDDLE ? "middle" : "end");
    state.counters["bytes"] = static_cast<double>(prog_current()->code_length);
    eng_quit();
}
BENCHMARK(BM_InsertDeleteStep)
    ->ArgNames({"steps", "at"})
    ->ArgsProduct({{10000, 100000}, {AT_START, AT_MIDDLE, AT_END}})
    ->Unit(benchmark::kMicrosecond);

// `programs` programs in HOME, each LBL "Pnnnn" and END; the search looks
// for the first (the table is walked from its end: the longest search), the
// middle one and a name nobody holds.
static void BM_GlobalLabelSearch(benchmark::State &state) {
    int programs = static_cast<int>(state.range(0));
    int which = static_cast<int>(state.range(1));
    bench_engine_start();
    prog_set_defer_labels(true);
    prog_set_loading(true);
    for (int i = 0; i < programs; i++) {
        if (!prog_goto_new_program(true)) std::abort();
        CommandArg label = arg_kind(AK_NAME);
        label.length = static_cast<uint16_t>(std::snprintf(label.payload.text, sizeof label.payload.text, "P%04d", i));
        int offset = -1;
        if (!prog_insert_step_after(&offset, CMD_LBL, &label, nullptr)) std::abort();
    }
    prog_set_loading(false);
    prog_set_defer_labels(false);
    prog_rebuild_labels();
    char name[16];
    int length = which == 0   ? std::snprintf(name, sizeof name, "P%04d", 0)
                 : which == 1 ? std::snprintf(name, sizeof name, "P%04d", programs / 2)
                              : std::snprintf(name, sizeof name, "NONE");
    ProgramPosition found;
    for (auto _ : state) {
        bool ok = prog_find_global_label(name, length, &found);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(which == 0 ? "first" : which == 1 ? "middle" : "missing");
    eng_quit();
}
BENCHMARK(BM_GlobalLabelSearch)
    ->ArgNames({"programs", "which"})
    ->ArgsProduct({{1000, 10000}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

// A raw program file of at least `bytes` bytes (the steps of fill_program),
// imported into a fresh engine each iteration; the start is not timed.
static void BM_ImportRawProgram(benchmark::State &state) {
    const int bytes = static_cast<int>(state.range(0));
    const char *tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vornak-bench-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) std::abort();
    close(fd);
    bench_engine_start();
    fill_program(3001);
    const double per_step = rawprog_program_size(prog_state().pos.program) / 3000.0;
    fill_program(static_cast<int>(bytes / per_step) + 1);
    const int index = prog_state().pos.program;
    const double size = rawprog_program_size(index);
    if (!rawprog_export(1, &index, path.c_str())) std::abort();
    eng_quit();
    for (auto _ : state) {
        state.PauseTiming();
        bench_engine_start();
        state.ResumeTiming();
        rawprog_import(0, path.c_str());
        state.PauseTiming();
        if (prog_current() == nullptr || prog_current()->code_length < bytes) std::abort();
        eng_quit();
        state.ResumeTiming();
    }
    std::remove(path.c_str());
    state.counters["file_MB"] = size / 1e6;
}
BENCHMARK(BM_ImportRawProgram)->ArgNames({"bytes"})->Arg(500000)->Arg(2000000)->Iterations(3)->Unit(benchmark::kMillisecond);

// A listing of `lines` numbered lines (1, +, STO 00 repeated) pasted into a
// fresh engine each iteration.
static void BM_PasteListing(benchmark::State &state) {
    const int lines = static_cast<int>(state.range(0));
    std::string text;
    static const char *const steps[] = {"1", "+", "STO 00"};
    char line[32];
    for (int i = 0; i < lines; i++) {
        std::snprintf(line, sizeof line, "%02d %s\n", i + 1, steps[i % 3]);
        text += line;
    }
    for (auto _ : state) {
        state.PauseTiming();
        bench_engine_start();
        state.ResumeTiming();
        clip_parse_program_listing(text.c_str());
        state.PauseTiming();
        if (prog_current() == nullptr || prog_current()->code_length < lines) std::abort();
        eng_quit();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PasteListing)->ArgNames({"lines"})->Arg(250000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
