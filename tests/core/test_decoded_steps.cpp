// The run loop's decoded steps: a program changed while it is stopped inside
// a loop runs its new steps, never a step decoded before the change, however
// the change keeps the buffer, the offsets or the lengths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/clipboard.h"
#include "core/command_numbers.h"
#include "core/program.h"
#include "host/host_double.h"
#include "host/host_reset.h"
#include "host/key_driver.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "vornak_engine.h"

namespace {

// Line 6 is the literal the tests change; line 9 the STOP the run waits at.
const char *const LOOP =
    "LBL \"T\"\n"   // 1
    "0\n"           // 2
    "STO 00\n"      // 3
    "LBL 01\n"      // 4
    "RCL 00\n"      // 5
    "1\n"           // 6
    "+\n"           // 7
    "STO 00\n"      // 8
    "STOP\n"        // 9
    "GTO 01\n";     // 10
constexpr int LITERAL_LINE = 6;

class DecodedSteps : public ::testing::Test {
protected:
    void SetUp() override {
        host_reset_all();
        drv_start();
        drv_keys("S:R/S");   // program mode: the paste becomes a program
        eng_paste(LOOP);
        drv_keys("S:R/S");
        ASSERT_TRUE(host_double_messages.empty()) << host_double_messages[0];
        program = find_program();
        ASSERT_GE(program, 0);
        prog_set_position(ProgramPosition{dir_home_dir()->id, program, -1});
        run();   // to the STOP: X is 1
        ASSERT_EQ(x(), 1.0);
        run();   // once round the loop, every step decoded: X is 2
        ASSERT_EQ(x(), 2.0);
    }
    void TearDown() override { host_reset_all(); }

    static int find_program() {
        ProgramPosition found;
        return prog_find_global_label("T", 1, &found) ? found.program : -1;
    }
    static void run() {
        drv_keys("R/S");
        drv_run();
    }
    static double x() {
        const RealValue *r = val_real(stack_x());
        return r ? real_to_double(r->x) : -1;
    }

    // Replaces the literal on line 6 by text, where a user's edit puts it,
    // and leaves the position at the STOP's line again.
    static void replace_literal(const char *text) {
        const int stop_line = prog_offset_to_line(prog_state().pos.offset);
        const int at = prog_line_to_offset(LITERAL_LINE);
        prog_delete_step(at);
        CommandArg arg;
        arg.kind = AK_LITERAL;
        arg.number = real_from_string(text);
        ASSERT_TRUE(prog_store_step(at, CMD_NUMBER, &arg, text));
        prog_set_offset(prog_line_to_offset(stop_line));
    }

    // Whether the program's bytes hold text: read raw, since a fetch to show
    // a literal writes its radix mark itself.
    bool code_holds(const char *text) const {
        const ProgramEntry &e = dir_home_dir()->programs[program];
        const std::string code(reinterpret_cast<const char *>(e.code), static_cast<size_t>(e.code_length));
        return code.find(text) != std::string::npos;
    }

    int program = -1;
};

TEST_F(DecodedSteps, AStepOfTheSameLengthInTheSamePlaceIsRunAsChanged) {
    const uint8_t *before = dir_home_dir()->programs[program].code;
    replace_literal("5");
    // Nothing about the step's place tells the change: only its bytes do.
    ASSERT_EQ(dir_home_dir()->programs[program].code, before);
    run();
    EXPECT_EQ(x(), 7.0);
}

TEST_F(DecodedSteps, LongerAndShorterStepsMoveTheLoopAndAreRun) {
    replace_literal("12.5");
    run();
    EXPECT_EQ(x(), 14.5);
    replace_literal("3");
    run();
    EXPECT_EQ(x(), 17.5);
}

TEST_F(DecodedSteps, AStepDeletedFromTheLoopIsNotRunAgain) {
    const int stop_line = prog_offset_to_line(prog_state().pos.offset);
    prog_delete_step(prog_line_to_offset(LITERAL_LINE));   // RCL 00, + adds X to R00's copy
    prog_set_offset(prog_line_to_offset(stop_line - 1));
    run();
    EXPECT_EQ(x(), 4.0) << "2 + 2: the 1 is gone";
}

TEST_F(DecodedSteps, ALiteralRunAfterTheRadixChangesShowsTheNewMark) {
    replace_literal("1.50");   // a text kept because it is not the number's own
    run();
    EXPECT_EQ(x(), 3.5);
    EXPECT_TRUE(code_holds("1.50"));
    flag_clear(FLAG_DECIMAL_POINT);
    run();
    EXPECT_EQ(x(), 5.0);
    // Running the step writes its text in the mark of the day, as before it
    // was ever kept decoded.
    EXPECT_TRUE(code_holds("1,50"));
}

TEST_F(DecodedSteps, AnotherProgramInTheSameBufferPlaceRunsItsOwnSteps) {
    // Clearing the program and pasting a new one may hand out the same buffer
    // again: the new steps are decoded, not the old ones.
    drv_keys("S:R/S");
    eng_paste("LBL \"U\"\n40\nSTO 00\nLBL 01\nRCL 00\n2\n+\nSTO 00\nSTOP\nGTO 01\n");
    drv_keys("S:R/S");
    ProgramPosition found;
    ASSERT_TRUE(prog_find_global_label("U", 1, &found));
    prog_set_position(ProgramPosition{dir_home_dir()->id, found.program, -1});
    run();
    EXPECT_EQ(x(), 42.0);
    run();
    EXPECT_EQ(x(), 44.0);
}

}  // namespace
