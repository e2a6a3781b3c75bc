// Key scripts through the headless host: the engine starts with a memory
// clear, and small doubles stand in for the stack commands the keys end in
// (ENTER, CLX, DROP, DUP) and for SIN, which only counts.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/command_table.h"
#include "core/entry.h"
#include "core/exec.h"
#include "core/keys.h"
#include "display/disp_bitmap.h"
#include "display/screen_reader.h"
#include "host/host_double.h"
#include "host/key_driver.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/value.h"

inline int sin_calls = 0;

inline ErrorCode test_enter(CommandArg *) {
    exec_pend_lift_disable(true);
    return stack_push(val_duplicate(stack_x()));
}
inline ErrorCode test_clx(CommandArg *) {
    stack_replace_x(val_new_real(real_from_int(0)));
    exec_pend_lift_disable(true);
    return E_NONE;
}
inline ErrorCode test_drop(CommandArg *) {
    if (stack_top_index() < 0) return E_TOO_FEW_ARGUMENTS;
    stack_discard_x();
    return E_NONE;
}
inline ErrorCode test_drop_clear_22(CommandArg *arg) {
    flag_clear(22);
    return test_drop(arg);
}
inline ErrorCode test_sin(CommandArg *) {
    sin_calls++;
    return E_NONE;
}

class KeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        drv_start();
        command_reset_handlers();
        const CommandBinding doubles[] = {{CMD_ENTER, test_enter},  {CMD_DUP, test_enter},
                                          {CMD_CLX, test_clx},      {CMD_DROP, test_drop},
                                          {CMD_DROP_CLEAR_22, test_drop_clear_22},
                                          {12, test_sin}};
        ASSERT_TRUE(command_bind_handlers(doubles, 6));
        sin_calls = 0;
    }
    void TearDown() override {
        drv_stop();
        command_reset_handlers();
    }

    static double x() { return level(0); }
    // Level n from X (0) up, as a double; NaN for a missing or non-real level.
    static double level(int n) {
        if (stack_top_index() - n < 0) return __builtin_nan("");
        RealValue *r = val_as_real(stack_item(stack_top_index() - n));
        return r ? real_to_double(r->x) : __builtin_nan("");
    }
    static int depth() { return stack_top_index() + 1; }
    static std::string entry_text() { return std::string(number_entry().buffer, static_cast<size_t>(number_entry().length)); }
    static std::string bottom_row() { return screen_row_text(disp_screen().rows - 1); }
};
