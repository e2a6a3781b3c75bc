// The TVM worksheet through the headless host: TVM, the store-then-solve
// keys of its menu, the payment settings and their status line, read back
// from the display as a user sees it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/command_numbers.h"
#include "core/exec.h"
#include "core/keys.h"
#include "display/disp_bitmap.h"
#include "display/disp_toggles.h"
#include "display/menus.h"
#include "display/screen_reader.h"
#include "host/host_double.h"
#include "host/key_driver.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "memory/variables.h"
#include "display/disp_own.h"

namespace {

class TvmKeys : public ::testing::Test {
protected:
    // Without the header row the payment settings show as a message.
    void SetUp() override {
        drv_start();
        disp_modes_own().header_on = false;
    }
    void TearDown() override {
        disp_modes_own().header_on = true;
        drv_stop();
    }
    static std::string screen() {
        std::string all;
        for (int row = 0; row < disp_screen().rows; row++) all += screen_row_text(row) + "\n";
        return all;
    }
    static Value *var(const char *name) {
        return var_find(name, static_cast<int>(std::strlen(name)), nullptr);
    }
    static double var_num(const char *name) {
        Value *v = var(name);
        EXPECT_NE(v, nullptr) << name;
        if (!v || v->kind != VK_REAL) return -1e300;
        return real_to_double(val_as_real(v)->x);
    }
    static double x() { return real_to_double(val_as_real(stack_x())->x); }
    static bool shown(const std::string &text) { return screen().find(text) != std::string::npos; }
};

TEST_F(TvmKeys, TvmMakesTheVariablesOnceAndShowsTheStatus) {
    drv_command(CMD_TVM);
    const char *names[] = {"N", "I%YR", "PV", "PMT", "FV", "P/YR", "BEGIN"};
    const double values[] = {0, 0, 0, 0, 0, 12, 0};
    for (int k = 0; k < 7; k++) EXPECT_EQ(var_num(names[k]), values[k]) << names[k];
    EXPECT_TRUE(shown("P/YR: 12 END")) << screen();
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_TVM_APP1);
    drv_keys("5 F1");   // stores N
    drv_command(CMD_TVM);
    EXPECT_EQ(var_num("N"), 5);
    EXPECT_EQ(var_num("P/YR"), 12);
}

// The mortgage: each value key stores the number just keyed, the bare key
// solves.
TEST_F(TvmKeys, StoreStoreStoreThenSolve) {
    drv_command(CMD_TVM);
    drv_keys("360 F1");
    EXPECT_TRUE(shown("N=360")) << screen();
    drv_keys("6 F2 100000 F3 0 F5");
    EXPECT_EQ(var_num("N"), 360);
    EXPECT_EQ(var_num("I%YR"), 6);
    EXPECT_EQ(var_num("PV"), 100000);
    EXPECT_EQ(var_num("FV"), 0);
    drv_keys("F4");     // no number keyed since the last store: solve
    EXPECT_NEAR(var_num("PMT"), -599.5505251527524, 1e-9);
    EXPECT_NEAR(x(), -599.5505251527524, 1e-9);
    EXPECT_TRUE(shown("PMT=-599.5505")) << screen();
    drv_keys("F4");     // still armed: solves again
    EXPECT_NEAR(var_num("PMT"), -599.5505251527524, 1e-9);
    drv_keys("700 CHS F4");   // a new number re-arms storing
    EXPECT_EQ(var_num("PMT"), -700);
    drv_keys("F1");     // solves N for the new payment
    EXPECT_LT(var_num("N"), 360);
    EXPECT_TRUE(shown("N=")) << screen();
}

TEST_F(TvmKeys, BeginModeAndThePaymentsPerYear) {
    drv_command(CMD_TVM);
    drv_keys("DOWN F2");   // BEGIN on the second page
    EXPECT_EQ(var_num("BEGIN"), 1);
    EXPECT_TRUE(shown("P/YR: 12 BEGIN")) << screen();
    struct Case { const char *keys; double p_yr; bool error; };
    const Case cases[] = {
        {"999 F1", 999, false}, {"12.5 F1", 999, true}, {"0 F1", 999, true},
        {"1000 F1", 999, true}, {"1 CHS F1", 999, true}, {"4 F1", 4, false},
    };
    for (const Case &c : cases) {
        drv_keys(c.keys);
        EXPECT_EQ(var_num("P/YR"), c.p_yr) << c.keys;
        EXPECT_EQ(shown("Invalid Data"), c.error) << c.keys << "\n" << screen();
        if (c.error) drv_keys("BSP");
    }
    drv_keys("F3");        // END
    EXPECT_EQ(var_num("BEGIN"), 0);
    EXPECT_TRUE(shown("P/YR: 4 END")) << screen();
}

TEST_F(TvmKeys, ClearAndResetTouchTheirOwnVariables) {
    drv_command(CMD_TVM);
    drv_keys("7 F1 8 F3 DOWN 4 F1 F2");   // N, PV, then P/YR 4 and BEGIN
    drv_keys("UP F6");                    // CLEAR
    EXPECT_EQ(var_num("N"), 0);
    EXPECT_EQ(var_num("PV"), 0);
    EXPECT_EQ(var_num("P/YR"), 4);
    EXPECT_EQ(var_num("BEGIN"), 1);
    drv_keys("3 F1 DOWN F4");             // N 3, then RESET
    EXPECT_EQ(var_num("P/YR"), 12);
    EXPECT_EQ(var_num("BEGIN"), 0);
    EXPECT_EQ(var_num("N"), 3);
}

TEST_F(TvmKeys, SolveWithABadOrMissingInput) {
    drv_command(CMD_TVM);
    Value *s = val_new_string("AB", 2);
    ASSERT_EQ(var_store("PV", 2, s, false, true), E_NONE);
    drv_command(CMD_TVM_FIRST + 3);
    EXPECT_TRUE(shown("Invalid Type")) << screen();
    EXPECT_TRUE(key_flags().var_menu_last_key);   // set even by a failed solve
    EXPECT_EQ(var_purge("PV", 2, false, true, false), 1);
    EXPECT_EQ(var("PV"), nullptr);
    CommandArg none{};
    EXPECT_EQ(exec_invoke(CMD_TVM_FIRST + 4, &none), E_NONEXISTENT);
}

// In program mode TVM only opens the programming menu: nothing is created.
TEST_F(TvmKeys, ProgramModeShowsTheProgrammingMenuOnly) {
    flag_set(FLAG_PROGRAM_MODE);
    CommandArg none{};
    EXPECT_EQ(exec_invoke(CMD_TVM, &none), E_NONE);
    flag_clear(FLAG_PROGRAM_MODE);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_MAIN], MENUID_TVM_PRGM1);
    EXPECT_EQ(var("N"), nullptr);
    EXPECT_EQ(var("P/YR"), nullptr);
}

// With the header row on a tall display the header carries the settings:
// no message covers the stack.
TEST_F(TvmKeys, NoStatusMessageUnderTheHeaderRow) {
    disp_modes_own().header_on = true;
    ASSERT_GE(disp_screen().rows, 4);
    drv_command(CMD_TVM);
    drv_keys("DOWN F2");
    EXPECT_FALSE(shown("P/YR: 12")) << screen();
}

}  // namespace
