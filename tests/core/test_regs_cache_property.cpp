// The run loop's cached "REGS" lookup against a plain search: random
// programs that change directories, make and drop locals and replace
// "REGS" between their register steps, run one step a slice.  After every
// step the cached answer must be the searched one, and a whole run with
// the cache must end where the same run without it ends.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/clipboard.h"
#include "core/eng.h"
#include "core/exec.h"
#include "core/program.h"
#include "host/host_double.h"
#include "host/key_driver.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "memory/variables.h"
#include "vornak_engine.h"

namespace {

const char *const STEPS[] = {
    "CRDIR \"D\"", "CHDIR \"D\"", "UPDIR",     "HOME",        "RCL \"M\"", "STO \"REGS\"",
    "LSTO \"REGS\"", "LCLV \"REGS\"", "CLV \"REGS\"", "XEQ \"S\"", "7",         "1.5",
    "STO 00",      "STO 01",      "RCL 00",    "RCL 01",      "STO+ 02",   "ISG 00",
    "SIZE 0030",   "CLRG",        "+",         "RCL \"N\"",   "STO 02",
};
constexpr int STEP_KINDS = sizeof STEPS / sizeof STEPS[0];

// A subroutine whose level holds a local "REGS" of its own.
const char *const SUBROUTINE = "LBL \"S\"\nRCL \"N\"\nLSTO \"REGS\"\n5\nSTO 01\nRCL 01\nSTO+ 00\nRTN\n";

std::string random_program(std::mt19937 &rng, int steps) {
    std::string text = "LBL \"T\"\n";
    std::uniform_int_distribution<int> pick(0, STEP_KINDS - 1);
    for (int i = 0; i < steps; i++) text += std::string(STEPS[pick(rng)]) + "\n";
    return text + "END\n" + SUBROUTINE;
}

Value *matrix(int rows, int first) {
    RealMatrixValue *m = val_new_real_matrix(rows, 1);
    for (int i = 0; i < rows; i++) val_matrix_set_number(m, i, real_from_int(first + i));
    return m;
}

void append_value(std::string *out, const Value *v) {
    if (v == nullptr) {
        *out += "none";
        return;
    }
    *out += std::to_string(v->kind) + ":";
    if (const RealValue *r = v->kind == VK_REAL ? val_real(v) : nullptr) {
        *out += std::to_string(real_to_double(r->x));
    } else if (v->kind == VK_REAL_MATRIX) {
        const RealMatrixValue *m = val_real_matrix(v);
        for (int i = 0; i < m->rows * m->columns; i++)
            *out += (m->body->kinds[i] == CK_NUMBER ? std::to_string(real_to_double(m->body->cells[i].number))
                                                      : std::string("t")) + ",";
    }
}

void append_dir(std::string *out, const Directory *d) {
    *out += "[" + std::to_string(d->id) + " ";
    for (int i = 0; i < d->variable_count; i++) {
        *out += std::string(d->variables[i].name, d->variables[i].length) + "=";
        append_value(out, d->variables[i].value);
        *out += " ";
    }
    for (int i = 0; i < d->subdir_count; i++) append_dir(out, d->subdirs[i].child);
    *out += "]";
}

// Everything the program can have changed.
std::string fingerprint() {
    std::string out = "dir " + std::to_string(dir_current() ? dir_current()->id : -1) + " stack ";
    for (int i = 0; i <= stack_top_index(); i++) {
        append_value(&out, stack_item(i));
        out += " ";
    }
    out += "locals " + std::to_string(local_var_count()) + " ";
    append_dir(&out, dir_home_dir());
    return out;
}

// Runs the program one step a slice, errors swallowed, checking the cached
// lookup after every step; the state it ends in.
std::string run_checked(const std::string &listing, bool cached, int *steps_run) {
    drv_start();
    var_set_regs_cache_enabled(cached);
    EXPECT_EQ(var_store("M", 1, matrix(3, 1), false, false), E_NONE);
    EXPECT_EQ(var_store("N", 1, matrix(6, 10), false, false), E_NONE);
    const int program = dir_home_dir()->program_count - 1;   // the empty program memory clear made
    flag_set(FLAG_PROGRAM_MODE);
    clip_paste(listing.c_str());
    flag_clear(FLAG_PROGRAM_MODE);
    prog_set_position(ProgramPosition{dir_home_dir()->id, program, -1});
    host_double_slice_steps = 1;
    eng_set_running(true);
    *steps_run = 0;
    bool enqueued;
    int repeat;
    for (int guard = 0; guard < 10000 && exec_program_running(); guard++) {
        flag_set(FLAG_ERROR_IGNORE);
        eng_keydown(0, &enqueued, &repeat);
        (*steps_run)++;
        var_set_regs_cache_enabled(true);
        Value *from_cache = var_find_regs();
        Value *searched = var_find("REGS", 4, nullptr);
        var_set_regs_cache_enabled(cached);
        EXPECT_EQ(from_cache, searched) << "after step " << *steps_run << " of\n" << listing;
        if (from_cache != searched) break;
    }
    EXPECT_FALSE(exec_program_running());
    std::string state = fingerprint();
    var_set_regs_cache_enabled(true);
    drv_stop();
    return state;
}

TEST(RegsCacheProperty, NeverStaleAndSameAsAnUncachedRun) {
    std::mt19937 rng(20261226);
    for (int n = 0; n < 200; n++) {
        const std::string listing = random_program(rng, 40);
        int cached_steps = 0, plain_steps = 0;
        std::string with_cache = run_checked(listing, true, &cached_steps);
        std::string without = run_checked(listing, false, &plain_steps);
        EXPECT_EQ(with_cache, without) << listing;
        EXPECT_EQ(cached_steps, plain_steps) << listing;
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
