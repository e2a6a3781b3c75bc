// Resets the storage globals that values, flags and the stack touch, and
// checks at the end that every block handed out was given back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "core/eng.h"
#include "matrix/mat_index_own.h"
#include "core/exec.h"
#include "core/rtn.h"
#include "display/disp_bitmap.h"
#include "display/print_commands.h"
#include "display/catalog.h"
#include "display/menu_levels.h"
#include "equations/eqn_data.h"
#include "matrix/mat_index.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "memory/flags_own.h"
#include "host/host_double.h"
#include "numbers/mem.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "display/menus_own.h"

// Printed text lines that end with a suffix (PRX tags a real or a string
// with "***") or start with a prefix (PRSTK labels its levels).
inline int printed_ending(const std::string &suffix) {
    int n = 0;
    for (const std::string &line : host_double_printed)
        if (line.size() >= suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0) n++;
    return n;
}
inline int printed_starting(const std::string &prefix) {
    int n = 0;
    for (const std::string &line : host_double_printed)
        if (line.compare(0, prefix.size(), prefix) == 0) n++;
    return n;
}
// What the trace printed: X as PRX prints it, the whole stack as PRSTK does.
inline int printed_x_traces() { return printed_ending("***"); }
// PRSTK ends with X: "X=" on four levels, "1=" on the dynamic stack.
inline int printed_stack_traces() {
    return printed_starting("X=") + printed_starting("1=") + printed_starting("<Empty Stack>");
}

inline void storage_reset() {
    mem_fail_at(0);
    stack_free_all();
    dir_free_all();
    val_drain_pools();
    std::memset(flag_register_own().bytes, 0, sizeof flag_register_own().bytes);
    for (int &m : menu_state_own().levels) m = -1;
    varmenu_state_own().role = 0;
    disp_set_message_rows(0);
    host_double_printed.clear();
    host_double_print_records.clear();
    exec_pend_lift_disable(false);
    exec_set_last_error(0);
    eqn_parse_hook = nullptr;
    catalog_state_own().refresh_count = 0;
    catalog_state_own().arg_command = -1;
    catalog_state_own().arg_indirect = false;
    menu_state_own().exit_kind = 0;
    mat_index_own().index_target_mode = 0;
    mat_index_own().index_target_length = 0;
    mat_index_own().index_target_dir = 0;
    mat_index_own().index_row = mat_index_own().index_column = 0;
    eng_set_running(false);
}

class StorageTest : public ::testing::Test {
protected:
    long live_at_start = 0;
    void SetUp() override {
        real_init_constants();
        storage_reset();
        live_at_start = mem_live_blocks();
        // Directory 1 is where equations compile to; teardown frees the table.
        ASSERT_TRUE(dir_register_id(DIR_EQUATIONS_ID, dir_equations_dir()));
    }
    void TearDown() override {
        storage_reset();
        EXPECT_EQ(mem_live_blocks(), live_at_start) << "blocks leaked";
    }
};

inline CalcReal R(int n) { return real_from_int(n); }

// The number of a real value, or NaN for anything else.
inline CalcReal num_of(Value *v) {
    RealValue *r = val_as_real(v);
    return r ? r->x : REAL_NAN;
}
