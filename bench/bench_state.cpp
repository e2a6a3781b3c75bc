// The state file: save and load of a state of about 100 MB (large real
// matrices with a text cell in each row, a complex matrix, a list of reals,
// 100,000 numbered registers and 1,000 programs) through the front end's entry
// points, eng_save_state and eng_init with load code 1, to a file in a
// temporary folder.  Reported as time per save or load and as MB/s of the file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "bench_host.h"
#include "commands/storage_commands.h"
#include "core/program.h"
#include "numbers/value.h"
#include "memory/variables.h"

constexpr int BENCH_REGISTERS = 100000;
constexpr int BENCH_PROGRAMS = 1000;
// A million cells each: 17 MB in the decimal file, 9 MB in the binary one, so
// the binary state takes twice as many to come to about 100 MB as well.
constexpr int BENCH_MATRIX_SIDE = 1000;
constexpr int BENCH_MATRICES = sizeof(CalcReal) == 16 ? 5 : 10;
constexpr int BENCH_LIST_ITEMS = 100000;

static void store(const char *name, Value *v) {
    if (v == nullptr || var_store(name, static_cast<int>(std::strlen(name)), v, false, false) != E_NONE) std::abort();
}

// "M0", "M1", ...: cell (r, c) holds r + c / 1000, column 0 the text "Rr";
// "Z" a complex matrix of half as many cells, "L" a list of reals.
static void fill_values() {
    const CalcReal thousand = real_from_int(BENCH_MATRIX_SIDE);
    for (int k = 0; k < BENCH_MATRICES; k++) {
        RealMatrixValue *m = val_new_real_matrix(BENCH_MATRIX_SIDE, BENCH_MATRIX_SIDE);
        if (m == nullptr) std::abort();
        for (int r = 0; r < BENCH_MATRIX_SIDE; r++) {
            char text[16];
            const int length = std::snprintf(text, sizeof text, "R%d", r);
            if (val_matrix_set_text(m, r * BENCH_MATRIX_SIDE, text, length) == 0) std::abort();
            for (int c = 1; c < BENCH_MATRIX_SIDE; c++)
                val_matrix_set_number(m, r * BENCH_MATRIX_SIDE + c,
                                      real_add(real_from_int(r + k), real_div(real_from_int(c), thousand)));
        }
        char name[8];
        std::snprintf(name, sizeof name, "M%d", k);
        store(name, m);
    }
    ComplexMatrixValue *z = val_new_complex_matrix(BENCH_MATRIX_SIDE / 2, BENCH_MATRIX_SIDE);
    if (z == nullptr) std::abort();
    for (int i = 0; i < BENCH_MATRIX_SIDE * BENCH_MATRIX_SIDE; i++) z->body->cells[i] = real_from_int(i);
    store("Z", z);
    ListValue *l = val_new_list(BENCH_LIST_ITEMS);
    if (l == nullptr) std::abort();
    for (int i = 0; i < BENCH_LIST_ITEMS; i++) {
        l->body->items[i] = val_new_real(real_from_int(i));
        if (l->body->items[i] == nullptr) std::abort();
    }
    store("L", l);
}

// Registers 0..n-1 hold i + 0.5 (no cell is a plain zero), and each program
// is LBL "Pnnnn", 1, +, STO nnn repeated, END: about 40 steps.
static void fill_state() {
    CommandArg size = arg_kind(AK_NUMBER);
    size.payload.num = BENCH_REGISTERS;
    if (cmd_size(&size) != E_NONE) std::abort();
    auto *regs = val_real_matrix(var_value_of_handle(var_resolve("REGS", 4, false, false)));
    if (regs == nullptr) std::abort();
    CalcReal half = real_div(real_from_int(1), real_from_int(2));
    for (int i = 0; i < BENCH_REGISTERS; i++) val_matrix_set_number(regs, i, real_add(real_from_int(i), half));

    prog_set_defer_labels(true);
    prog_set_loading(true);
    CommandArg one = arg_kind(AK_LITERAL);
    one.number = real_from_int(1);
    CommandArg none = arg_kind(AK_NONE);
    for (int p = 0; p < BENCH_PROGRAMS; p++) {
        if (!prog_goto_new_program(true)) std::abort();
        CommandArg label = arg_kind(AK_NAME);
        label.length = static_cast<uint16_t>(std::snprintf(label.payload.text, sizeof label.payload.text, "P%04d", p));
        int offset = -1;
        if (!prog_insert_step_after(&offset, CMD_LBL, &label, nullptr)) std::abort();
        CommandArg reg = arg_kind(AK_NUMBER);
        for (int i = 0; i < 13; i++) {
            reg.payload.num = (p * 13 + i) % BENCH_REGISTERS;
            if (!prog_insert_step_after(&offset, CMD_NUMBER, &one, "1") ||
                !prog_insert_step_after(&offset, CMD_PLUS, &none, nullptr) ||
                !prog_insert_step_after(&offset, CMD_STO, &reg, nullptr))
                std::abort();
        }
    }
    prog_set_loading(false);
    prog_set_defer_labels(false);
    prog_rebuild_labels();
    fill_values();
}

// A temporary folder holding "state", removed with the file at the end.
struct BenchStateFile {
    std::string folder, path;
    BenchStateFile() {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vornak-bench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        folder = pattern;
        path = folder + "/state";
    }
    ~BenchStateFile() {
        std::remove(path.c_str());
        rmdir(folder.c_str());
    }
    double bytes() const {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) : 0.0;
    }
};

static void report(benchmark::State &state, double bytes) {
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["MB_per_s"] = benchmark::Counter(bytes * static_cast<double>(state.iterations()) / 1e6,
                                                    benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}

// Each iteration writes the whole file anew (and renames it into place).
static void BM_StateSave(benchmark::State &state) {
    BenchStateFile file;
    bench_engine_start();
    fill_state();
    for (auto _ : state) eng_save_state(file.path.c_str());
    double bytes = file.bytes();
    if (bytes == 0) state.SkipWithError("the state file was not written");
    report(state, bytes);
    eng_quit();
}
BENCHMARK(BM_StateSave)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration starts the engine from the file; the quit before it (which
// frees the loaded state) is not timed.
static void BM_StateLoad(benchmark::State &state) {
    BenchStateFile file;
    bench_engine_start();
    fill_state();
    eng_save_state(file.path.c_str());
    eng_quit();
    double bytes = file.bytes();
    int rows = 0, cols = 0;
    for (auto _ : state) {
        eng_init(&rows, &cols, 1, file.path.c_str());
        state.PauseTiming();
        DirSlot h = var_resolve("REGS", 4, false, false);
        auto *regs = val_real_matrix(var_value_of_handle(h));
        if (regs == nullptr || regs->rows != BENCH_REGISTERS) {
            state.SkipWithError("the state file did not load");
            break;
        }
        eng_quit();
        state.ResumeTiming();
    }
    report(state, bytes);
}
BENCHMARK(BM_StateLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
