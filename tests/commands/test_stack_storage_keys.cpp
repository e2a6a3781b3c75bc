// The first commands a user reaches, typed on the keys through the headless
// host in both stack modes, and the same keys recorded and run as a program.
#include <gtest/gtest.h>

#include <string>

#include "core/keys.h"
#include "core/program.h"
#include "host/host_double.h"
#include "host/key_driver.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/value.h"

namespace {

struct Script {
    const char *keys;
    double x, y;
};

class StackKeys : public ::testing::TestWithParam<std::tuple<Script, bool>> {
protected:
    void SetUp() override { drv_start(); }
    void TearDown() override { drv_stop(); }
    static double level(int n) {
        if (stack_top_index() - n < 0) return __builtin_nan("");
        RealValue *r = val_as_real(stack_item(stack_top_index() - n));
        return r ? real_to_double(r->x) : __builtin_nan("");
    }
};

TEST_P(StackKeys, TypedAndRunAsAProgram) {
    const Script &s = std::get<0>(GetParam());
    const bool dynamic = std::get<1>(GetParam());
    if (dynamic) flag_set(FLAG_DYNAMIC_STACK);
    drv_keys(s.keys);   // a number still being typed stands in X
    EXPECT_DOUBLE_EQ(level(0), s.x) << s.keys;
    if (!__builtin_isnan(s.y)) {
        EXPECT_DOUBLE_EQ(level(1), s.y) << s.keys;
    }

    // The same keys as program lines, run from the top with R/S.
    drv_stop();
    drv_start();
    if (dynamic) flag_set(FLAG_DYNAMIC_STACK);
    drv_keys("S:R/S");
    ASSERT_TRUE(flag_is_set(FLAG_PROGRAM_MODE));
    drv_keys(s.keys);
    drv_keys("S:R/S");
    ASSERT_FALSE(flag_is_set(FLAG_PROGRAM_MODE));
    prog_set_offset(-1);   // back to the top, as the RTN key takes it
    drv_keys("R/S");
    drv_run();
    EXPECT_DOUBLE_EQ(level(0), s.x) << "as a program: " << s.keys;
    if (!__builtin_isnan(s.y)) {
        EXPECT_DOUBLE_EQ(level(1), s.y) << "as a program: " << s.keys;
    }
}

const double NONE = __builtin_nan("");

INSTANTIATE_TEST_SUITE_P(
    BothStackModes, StackKeys,
    ::testing::Combine(::testing::Values(Script{"3 ENTER 4 +", 7, NONE}, Script{"10 ENTER 4 -", 6, NONE},
                                         Script{"6 ENTER 7 *", 42, NONE}, Script{"1 ENTER 8 /", 0.125, NONE},
                                         Script{"5 CHS", -5, NONE}, Script{"1 ENTER 2 K14", 1, 2},
                                         Script{"1 ENTER 2 ENTER 3 K9", 2, 1}),
                       ::testing::Bool()));

}  // namespace
