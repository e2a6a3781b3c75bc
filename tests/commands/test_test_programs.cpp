// Tests as program steps through the real run loop: Yes goes on with the
// next line, No skips it, unless it is the END.  The programs are keyed in
// program mode and run with R/S, on both stack modes.
#include "stack_table_fixture.h"

#include <initializer_list>

#include "core/command_numbers.h"
#include "core/exec.h"
#include "core/program.h"
#include "display/screen_reader.h"
#include "host/key_driver.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/value.h"

namespace {

struct Program {
    const char *name;
    int flag_01;       // flag 1 before the run
    int test;          // the test step after the number
    const char *arg;   // its argument keys, "" none
    double x, y;       // after the run
};

class TestPrograms : public ::testing::TestWithParam<std::tuple<Program, bool>> {
protected:
    void SetUp() override { stack_table::start_engine(); }
    void TearDown() override { drv_stop(); }
    static double level(int n) {
        RealValue *r = stack_top_index() - n >= 0 ? val_as_real(stack_item(stack_top_index() - n)) : nullptr;
        return r ? real_to_double(r->x) : __builtin_nan("");
    }
};

// The program: 5, the test, +/-, 2.  Yes: X = 2 over -5; No: 2 over 5.
TEST_P(TestPrograms, NoSkipsTheNextLine) {
    const Program &p = std::get<0>(GetParam());
    if (std::get<1>(GetParam())) flag_set(FLAG_DYNAMIC_STACK);
    flag_put(1, static_cast<uint8_t>(p.flag_01));
    drv_keys("S:R/S 5");
    drv_command(p.test);
    if (*p.arg) drv_keys(p.arg);
    drv_keys("CHS 2 S:R/S");   // +/-, 2; out of program mode
    ASSERT_FALSE(flag_is_set(FLAG_PROGRAM_MODE));
    prog_set_offset(-1);
    drv_keys("R/S");
    drv_run();
    EXPECT_FALSE(exec_program_running());
    EXPECT_DOUBLE_EQ(level(0), p.x) << p.name;
    EXPECT_DOUBLE_EQ(level(1), p.y) << p.name;
}

const Program programs[] = {
    {"x_gt_0_yes", 0, CMD_X_GT_0_Q, "", 2, -5},
    {"x_lt_0_no", 0, CMD_X_LT_0_Q, "", 2, 5},
    {"x_ne_0_yes", 0, CMD_X_NE_0_Q, "", 2, -5},
    {"fs_01_set", 1, CMD_FS_Q, "01", 2, -5},
    {"fs_01_clear", 0, CMD_FS_Q, "01", 2, 5},
    {"fc_c_01_set", 1, CMD_FC_Q_C, "01", 2, 5},
    {"real_q", 0, CMD_REAL_Q, "", 2, -5},
    {"str_q", 0, CMD_STR_Q, "", 2, 5},
};

INSTANTIATE_TEST_SUITE_P(BothStackModes, TestPrograms,
                         ::testing::Combine(::testing::ValuesIn(programs), ::testing::Bool()));

// A No before the END does not skip it: the program ends where it should.
TEST(TestProgramsEnd, NoBeforeTheEndStopsAtTheEnd) {
    stack_table::start_engine();
    drv_keys("S:R/S 5");
    drv_command(CMD_X_LT_0_Q);
    drv_keys("S:R/S");
    prog_set_offset(-1);
    drv_keys("R/S");
    drv_run();
    EXPECT_FALSE(exec_program_running());
    RealValue *x = val_as_real(stack_x());
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(real_to_double(x->x), 5);
    EXPECT_EQ(real_to_double(val_as_real(stack_y())->x), 0) << "the program ran once";
    drv_stop();
}

}  // namespace

namespace {

// L4STK and LNSTK in a running program: the function's own stack mode (the
// top four levels of a dynamic caller); a second change is refused.
class LocalStackPrograms : public ::testing::Test {
protected:
    void SetUp() override { stack_table::start_engine(); }
    void TearDown() override { drv_stop(); }
    static void run_program(std::initializer_list<int> steps) {
        drv_keys("S:R/S");
        for (int c : steps) drv_command(c);
        drv_keys("S:R/S");
        prog_set_offset(-1);
        drv_keys("R/S");
        drv_run();
    }
};

TEST_F(LocalStackPrograms, FourLevelsInsideADynamicCaller) {
    stack_table::set_stack("N:");
    drv_keys("1 ENTER 2 ENTER 3 ENTER 4 ENTER 5 ENTER 6");
    ASSERT_EQ(stack_table::stack_text(), "N:1 2 3 4 5 6");
    run_program({CMD_L4STK, CMD_DEPTH});
    EXPECT_FALSE(exec_program_running());
    EXPECT_NE(screen_row_text(0), "Restricted Operation");
    RealValue *x = val_as_real(stack_x());
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(real_to_double(x->x), 4) << "DEPTH saw four levels";
    EXPECT_EQ(real_to_double(val_as_real(stack_y())->x), 6) << "the top of the caller's stack";
}

TEST_F(LocalStackPrograms, ASecondChangeIsRefused) {
    run_program({CMD_LNSTK, CMD_L4STK});
    EXPECT_FALSE(exec_program_running());
    EXPECT_EQ(screen_row_text(0), "Invalid Context");
}

}  // namespace
