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
        program = paste_program(LOOP, "T");
        ASSERT_TRUE(host_double_messages.empty()) << host_double_messages[0];
        ASSERT_GE(program, 0);
        run();   // to the STOP: X is 1
        ASSERT_EQ(x(), 1.0);
        run();   // once round the loop, every step decoded: X is 2
        ASSERT_EQ(x(), 2.0);
    }
    void TearDown() override { host_reset_all(); }

    static void run() {
        drv_keys("R/S");
        drv_run();
    }
    static double x() {
        const RealValue *r = val_real(stack_x());
        return r ? real_to_double(r->x) : -1;
    }

    // Replaces the literal on a line of the current program by text, where a
    // user's edit puts it.
    static void put_literal(int line, const char *text) {
        const int at = prog_line_to_offset(line);
        prog_delete_step(at);
        CommandArg arg;
        arg.kind = AK_LITERAL;
        arg.number = real_from_string(text);
        ASSERT_TRUE(prog_store_step(at, CMD_NUMBER, &arg, text));
    }
    // The same on line 6, leaving the position at the STOP's line again.
    static void replace_literal(const char *text) {
        const int stop_line = prog_offset_to_line(prog_state().pos.offset);
        put_literal(LITERAL_LINE, text);
        prog_set_offset(prog_line_to_offset(stop_line));
    }

    // Pastes a listing as a new program (in program mode, the paste becomes
    // one) and goes to its start: the
    // program's index, or -1 when its label is not found.
    static int paste_program(const char *listing, const char *label) {
        drv_keys("S:R/S");
        eng_paste(listing);
        drv_keys("S:R/S");
        ProgramPosition found;
        if (!prog_find_global_label(label, static_cast<int>(std::strlen(label)), &found)) return -1;
        prog_set_position(ProgramPosition{dir_home_dir()->id, found.program, -1});
        return found.program;
    }

    // Whether a program's bytes hold text: read raw, since a fetch to show a
    // literal writes its radix mark itself.
    static bool program_holds(int program_index, const char *text) {
        const ProgramEntry &e = dir_home_dir()->programs[program_index];
        const std::string code(reinterpret_cast<const char *>(e.code), static_cast<size_t>(e.code_length));
        return code.find(text) != std::string::npos;
    }
    bool code_holds(const char *text) const { return program_holds(program, text); }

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

// Within one run: the program changes the radix mark itself, and the next
// pass's literal is written in the new mark.  A command other than the few
// the run loop trusts to leave program memory and the mark alone (RDX, here)
// makes it compare its kept steps again.  Only trusted commands run between
// RDX, and the literal's second pass; the second pass ends in a division by
// zero, which stops the run.
TEST_F(DecodedSteps, ALiteralRunAfterTheProgramChangedTheRadixShowsTheNewMark) {
    const int r = paste_program(
        "LBL \"R\"\nRDX.\n0\nSTO 01\nLBL 02\n7\nRDX,\nRCL 01\n1\n+\nSTO 01\n1\n2\nRCL 01\n-\n\u00f7\nGTO 02\n", "R");
    ASSERT_GE(r, 0);
    // Line 6's 7 becomes 1.50 written as text, in the program's own buffer.
    put_literal(6, "1.50");
    prog_set_offset(-1);
    ASSERT_TRUE(program_holds(r, "1.50"));
    run();
    EXPECT_FALSE(flag_is_set(FLAG_DECIMAL_POINT));
    EXPECT_EQ(x(), 0.0) << "the second pass ran to the division";
    EXPECT_TRUE(program_holds(r, "1,50"));
    EXPECT_FALSE(program_holds(r, "1.50"));
}

TEST_F(DecodedSteps, AnotherProgramInTheSameBufferPlaceRunsItsOwnSteps) {
    // Clearing the program and pasting a new one may hand out the same buffer
    // again: the new steps are decoded, not the old ones.
    ASSERT_GE(paste_program("LBL \"U\"\n40\nSTO 00\nLBL 01\nRCL 00\n2\n+\nSTO 00\nSTOP\nGTO 01\n", "U"), 0);
    run();
    EXPECT_EQ(x(), 42.0);
    run();
    EXPECT_EQ(x(), 44.0);
}

}  // namespace
