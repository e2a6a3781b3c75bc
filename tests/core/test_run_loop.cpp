// The run loop and the key-down core: slices, the key queue, EXIT and R/S,
// long operations and PSE.
#include "run_fixture.h"
#include "display/disp_own.h"

// ---- slices and stopping ------------------------------------------------------------------
class LoopTest : public RunTest {
protected:
    // Loads LBL A, a counting step and GTO A: an endless loop, so in these tests a run ends by a
    // key and not by reaching the end of the program.
    void SetUp() override {
        RunTest::SetUp();
        ASSERT_TRUE(local_label(CMD_LBL, 'A'));
        ASSERT_TRUE(plain(CMD_COUNT_STEP));
        ASSERT_TRUE(local_label(CMD_GTO, 'A'));
    }
};

// Each slice of 30 steps makes 10 rounds of the three-line loop, so the count reads 10, 20 and 30
// after the ticks. tick() returns true while there is more to run; after EXIT it returns false and
// the count stays at 30.
TEST_F(LoopTest, TightLoopRunsAcrossSlicesAndExitStopsIt) {
    host_double_slice_steps = 30;   // the slice ends after 30 steps
    start();
    for (int slice = 1; slice <= 3; slice++) {
        EXPECT_TRUE(tick());
        EXPECT_EQ(step_count, 10 * slice) << "three steps a round";
    }
    EXPECT_TRUE(exec_program_running());
    EXPECT_FALSE(key(KEY_EXIT));
    EXPECT_FALSE(exec_program_running());
    EXPECT_EQ(key_pending().command, -2);
    EXPECT_FALSE(tick()) << "the tick no longer runs steps";
    EXPECT_EQ(step_count, 30);
}

// The pixels of text cell (column, 0) that are set.
static int cell_pixels(int column) {
    int n = 0;
    // A cell is 6 pixels wide and its last pixel column is left out: for column 2 this looks at x
    // = 12 to 16.
    for (int x = 6 * column; x < 6 * column + 5; x++)
        for (int y = 0; y < 8; y++) n += disp_get_pixel(x, y);
    return n;
}

// A running program shows the run indicator on row 0: started in column 2
// of a cleared row, one column further at a label every 100 ms or more.
TEST_F(LoopTest, TheRunIndicatorMovesAlongRowZeroAtTheLabels) {
    if (!disp_is_ready()) disp_set_size(2, 22);
    disp_screen_own().message_rows = 0;
    disp_fill_rect(0, 0, disp_screen().width, 8, true);   // the old row 0
    // A leftover value, so that the -2 expected after start() can only come from the start itself.
    disp_screen_own().run_col = 7;
    disp_screen_own().run_last_tick = 0;
    host_double_clock_ms = 100000;
    host_double_slice_steps = 30;
    start();
    EXPECT_EQ(disp_screen().run_col, -2) << "a run starts the indicator afresh";
    // The times add up from the last move: 50 ms is too soon, 50 + 60 = 110 ms moves it to column
    // 3, and exactly 100 ms is enough for column 4. The clock stands still within a tick, so the
    // ten labels passed in one slice move the indicator once at most.
    struct { int64_t advance; int column; } ticks[] = {{0, 2}, {50, 2}, {60, 3}, {100, 4}};
    for (const auto &t : ticks) {
        host_double_clock_ms += t.advance;
        EXPECT_TRUE(tick());
        EXPECT_EQ(disp_screen().run_col, t.column) << "after " << t.advance << " ms";
        EXPECT_GT(cell_pixels(t.column), 0);
        // A move must also erase the cell it leaves. This check relies on row 0 having been
        // cleared before the start.
        for (int c = 0; c < disp_screen().cols; c++)
            if (c != t.column) {
                EXPECT_EQ(cell_pixels(c), 0) << "column " << c;
            }
    }
    EXPECT_FALSE(key(KEY_EXIT));
}

TEST_F(RunTest, StartingARunMovesTheProgramRowDownOne) {
    // The display size outlives this test, so it is kept here and put back at the end; 0 rows
    // means no size was set before, and there is nothing to restore.
    const int rows = disp_screen().rows, cols = disp_screen().cols;
    disp_set_size(8, 22);   // room for the row to move
    disp_screen_own().prgm_row = 0;
    start();
    EXPECT_EQ(disp_screen().prgm_row, 1);
    // The program is already running, so this call is no change from stopped to running and must
    // leave the row at 1.
    eng_set_running(true);
    EXPECT_EQ(disp_screen().prgm_row, 1) << "only a start moves it";
    eng_set_running(false);
    if (rows > 0) disp_set_size(rows, cols);
}

// No tick is made here: the key handler alone stops the run, empties the queue of key 7 and
// redraws once.
TEST_F(LoopTest, RunStopEndsTheRunAndDropsQueuedKeys) {
    host_double_slice_steps = 5;
    start();
    EXPECT_TRUE(key(7));
    EXPECT_FALSE(key(KEY_RUN_STOP));
    EXPECT_FALSE(exec_program_running());
    EXPECT_TRUE(key_queue_empty());
    EXPECT_EQ(redraws(), 1);
}

// SHIFT only sets the flag and takes no place in the queue. The next key uses the flag up and is
// stored as shifted, so the first key read back is R/S and not SHIFT.
TEST_F(LoopTest, ShiftedRunStopIsQueuedAndTheProgramGoesOn) {
    host_double_slice_steps = 5;
    start();
    EXPECT_TRUE(key(KEY_SHIFT));
    EXPECT_TRUE(key_flags().shift);
    EXPECT_TRUE(key(KEY_RUN_STOP));
    EXPECT_TRUE(exec_program_running());
    EXPECT_FALSE(key_flags().shift);
    EXPECT_EQ(key_next_queued(), KEY_RUN_STOP + 37) << "GETKEYA sees a shifted key as 37 + k";
}

TEST_F(RunTest, FifteenKeysWaitAndRunInOrderTheSixteenthIsLost) {
    // count to 40 then stop: 2 steps a round, 4 steps a slice
    ASSERT_TRUE(local_label(CMD_LBL, 'A'));
    ASSERT_TRUE(plain(CMD_COUNT_STOP));
    ASSERT_TRUE(local_label(CMD_GTO, 'A'));
    count_limit = 40;
    host_double_slice_steps = 4;
    start();
    for (int k = 1; k <= 14; k++) EXPECT_TRUE(key(k));
    // SHIFT fills no place, so the 14 keys before it and the shifted 15 make exactly 15.
    EXPECT_TRUE(key(KEY_SHIFT));
    EXPECT_TRUE(key(15));          // queued negated: shifted
    // The lost key still returns true, as the program is running; the loss shows only in the
    // dispatch count of 15 below.
    EXPECT_TRUE(key(16));          // the queue is full
    EXPECT_TRUE(exec_program_running());
    // The limit of 100 ticks makes a run that never ends fail instead of hanging the test.
    int ticks = 0;
    while (tick()) ASSERT_LT(++ticks, 100);
    EXPECT_FALSE(exec_program_running());
    EXPECT_EQ(step_count, 40);
    ASSERT_EQ(run_stub_dispatch_count, 15);
    for (int k = 1; k <= 14; k++) EXPECT_EQ(run_stub_dispatched[k - 1], k);
    EXPECT_EQ(run_stub_dispatched[14], -15) << "dispatched with SHIFT";
}

TEST_F(RunTest, StopEndsTheRunAfterTheStopLine) {
    ASSERT_TRUE(plain(CMD_COUNT_STEP));
    ASSERT_TRUE(plain(CMD_STOP));
    ASSERT_TRUE(plain(CMD_COUNT_STEP));
    start();
    EXPECT_FALSE(tick());
    EXPECT_FALSE(exec_program_running());
    EXPECT_EQ(step_count, 1);
    EXPECT_EQ(prog_state().pos.offset, line(3)) << "R/S goes on after STOP";
    EXPECT_EQ(redraws(), 1) << "the display is redrawn when the run stops";
}

TEST_F(RunTest, EndOfTheProgramStopsQuietlyBeforeLineOne) {
    ASSERT_TRUE(plain(CMD_COUNT_STEP));
    start();
    EXPECT_FALSE(tick());
    EXPECT_FALSE(exec_program_running());
    // The first line is at offset 0, so -1 stands before it.
    EXPECT_EQ(prog_state().pos.offset, -1);
    EXPECT_EQ(shown_message(), "");
}

TEST_F(RunTest, AnErrorLeavesThePositionOnTheFailingStep) {
    ASSERT_TRUE(plain(CMD_COUNT_STEP));
    ASSERT_TRUE(local_label(CMD_GTO, 'Q'));   // no such label
    start();
    EXPECT_FALSE(tick());
    ASSERT_GE(disp_screen().message_rows, 1);
    EXPECT_EQ(disp_screen().messages[0], "Label Not Found");
    EXPECT_EQ(prog_state().pos.offset, line(2));
}

// ---- subroutines ------------------------------------------------------------------------------
TEST_F(RunTest, XeqRunsTheSubroutineAndRtnComesBack) {
    ASSERT_TRUE(local_label(CMD_XEQ, 'B'));
    ASSERT_TRUE(plain(CMD_STOP));
    ASSERT_TRUE(local_label(CMD_LBL, 'B'));
    ASSERT_TRUE(plain(CMD_COUNT_STEP));
    ASSERT_TRUE(plain(CMD_RTN));
    start();
    EXPECT_FALSE(tick());
    EXPECT_EQ(step_count, 1);
    EXPECT_EQ(rtn_depth(), 0);
    EXPECT_EQ(prog_state().pos.offset, line(3));
}

TEST_F(RunTest, XeqOfAGlobalLabelInAnotherProgramReturnsAtItsEnd) {
    ASSERT_TRUE(append(CMD_XEQ, arg_name("SUB")));
    ASSERT_TRUE(plain(CMD_COUNT_STEP));
    // Lines appended from here on go into the new program. It has no RTN, so its end has to do the
    // return.
    const int sub = new_program();
    ASSERT_TRUE(append(CMD_LBL, arg_name("SUB")));
    ASSERT_TRUE(plain(CMD_COUNT_STEP));
    start();
    EXPECT_FALSE(tick());
    EXPECT_EQ(step_count, 2) << "the subroutine, then the caller's line";
    EXPECT_NE(sub, 0);
    EXPECT_EQ(prog_state().pos.program, 0);
    EXPECT_EQ(prog_state().pos.offset, -1) << "the caller's END ended the run";
}

// The subroutine calls itself and never returns, so each round leaves one more return point. The
// call that finds the stack full adds nothing, and the depth stays at RTN_MAX_DEPTH.
TEST_F(RunTest, The1025thNestedXeqFailsWithRtnStackFull) {
    ASSERT_TRUE(local_label(CMD_LBL, 'A'));
    ASSERT_TRUE(local_label(CMD_XEQ, 'A'));
    start();
    EXPECT_FALSE(tick());
    ASSERT_GE(disp_screen().message_rows, 1);
    EXPECT_EQ(disp_screen().messages[0], "RTN Stack Full");
    EXPECT_EQ(rtn_depth(), RTN_MAX_DEPTH);
    EXPECT_EQ(prog_state().pos.offset, line(2)) << "stopped on the XEQ that failed";
    EXPECT_STREQ(error_table[E_RTN_STACK_FULL].text, "RTN Stack Full");
}

TEST_F(RunTest, XeqFromTheKeyboardClearsTheStackAndStartsTheRun) {
    ASSERT_TRUE(local_label(CMD_LBL, 'C'));
    // A leftover return point that the XEQ must discard; otherwise a later RTN would go back to
    // it.
    ASSERT_EQ(rtn_push(2, 0, 0), E_NONE);
    prog_set_position(ProgramPosition{2, 0, -1});
    CommandArg c = arg_letter('C', AK_LOCAL_LABEL);
    // The command does not run the steps itself: it sets the position to the label and returns
    // E_RUN to ask for the run.
    EXPECT_EQ(cmd_xeq(&c), E_RUN);
    EXPECT_EQ(rtn_depth(), 0);
    EXPECT_EQ(prog_state().pos.offset, 0);
}

// ---- long operations ------------------------------------------------------------------------------
TEST_F(RunTest, ContinuationIsCalledOncePerTickUntilItFinishes) {
    continuation_begin(long_op);
    chunks_left = 3;
    EXPECT_TRUE(tick());
    EXPECT_TRUE(tick());
    EXPECT_EQ(long_op_calls, 2);
    EXPECT_FALSE(tick()) << "finished, no program: the runner stops";
    EXPECT_EQ(long_op_calls, 3);
    EXPECT_EQ(continuation_job(), nullptr);
    EXPECT_EQ(redraws(), 1);
}

// The long operation ends the first slice early, so the counting step has to wait. The tick of the
// last chunk returns true here, because a program is still to be continued; without one it returns
// false.
TEST_F(RunTest, ProgramGoesOnAfterItsLongOperation) {
    ASSERT_TRUE(plain(CMD_LONG_OP));
    ASSERT_TRUE(plain(CMD_COUNT_STEP));
    chunks_left = 2;
    start();
    EXPECT_TRUE(tick()) << "the step returned 32";
    EXPECT_EQ(continuation_job(), long_op);
    EXPECT_EQ(step_count, 0);
    EXPECT_TRUE(tick()) << "chunk 1 of 2";
    EXPECT_TRUE(tick()) << "chunk 2: done, the program runs on";
    EXPECT_EQ(continuation_job(), nullptr);
    EXPECT_FALSE(tick());
    EXPECT_EQ(step_count, 1);
}

TEST_F(RunTest, ExitAbortsTheLongOperation) {
    continuation_begin(long_op);
    // No tick is made, so the operation cannot finish by itself and only EXIT can end it. EXIT
    // also drops the waiting key 5.
    chunks_left = 100;
    EXPECT_TRUE(key(5));
    EXPECT_FALSE(key(KEY_EXIT));
    EXPECT_TRUE(long_op_interrupted);
    EXPECT_EQ(continuation_job(), nullptr);
    EXPECT_TRUE(key_queue_empty());
}

TEST_F(RunTest, RunStopAbortsOnlyWhereTheOperationAllowsIt) {
    struct Case {
        bool rs_abort;
        bool aborted;
    } cases[] = {{true, true}, {false, false}};   // a printout; an LU decomposition
    for (const Case &c : cases) {
        // Without this the interrupted mark and the queue of the first case would carry over into
        // the second.
        reset_run_state();
        continuation_begin(long_op);
        continuation_set_rs_abort(c.rs_abort);
        chunks_left = 100;
        key(KEY_RUN_STOP);
        EXPECT_EQ(long_op_interrupted, c.aborted);
        EXPECT_EQ(key_queue_empty(), c.aborted) << "otherwise R/S waits in the queue";
    }
}

// ---- PSE ------------------------------------------------------------------------------------------------
TEST_F(RunTest, PauseWaitsForTimeout3AndAKeyEndsIt) {
    ASSERT_TRUE(plain(CMD_LONG_OP));
    ASSERT_TRUE(plain(CMD_COUNT_STEP));
    // Makes the CMD_LONG_OP line start a pause instead of a long operation.
    pause_step = true;
    start();
    // False here does not mean the program has ended: it still counts as running, but ticks have
    // nothing to do during the pause.
    EXPECT_FALSE(tick());
    EXPECT_EQ(host_double_timeout3_ms, 1000);
    EXPECT_TRUE(exec_program_running());
    EXPECT_FALSE(tick()) << "the tick does not end the pause";
    EXPECT_EQ(step_count, 0);
    // The key ends both the pause and the run, and is dispatched at once instead of being queued.
    // The counting step is never reached.
    key(9);
    EXPECT_FALSE(run_state().pse_active);
    EXPECT_FALSE(exec_program_running());
    ASSERT_EQ(run_stub_dispatch_count, 1) << "the key then acts as typed";
    EXPECT_EQ(run_stub_dispatched[0], 9);
}

// The pause is set up directly, without a program. EXIT is used up by ending it, whereas another
// key would also be dispatched.
TEST_F(RunTest, ExitDuringAPauseOnlyRedraws) {
    run_start_pause();
    eng_set_running(true);
    EXPECT_FALSE(key(KEY_EXIT));
    EXPECT_FALSE(exec_program_running());
    EXPECT_EQ(run_stub_dispatch_count, 0);
    EXPECT_EQ(redraws(), 1);
}

// ---- GETKEYA ----------------------------------------------------------------------------------------------
TEST_F(RunTest, NextQueuedKeyForGetkeya) {
    flag_set(FLAG_SOUND);
    EXPECT_EQ(key_next_queued(), 0) << "empty";
    key_queue_push(12, false);
    key_queue_push(12, true);
    key_queue_push(KEY_COMMAND_BASE + 99, false);    // XEQ: key 6
    key_queue_push(KEY_COMMAND_BASE + 300, false);   // no keypad key carries it
    EXPECT_EQ(key_next_queued(), 12);
    // The shifted key 12 reads as 37 + 12 = 49.
    EXPECT_EQ(key_next_queued(), 49);
    EXPECT_EQ(key_next_queued(), 6);
    EXPECT_EQ(key_next_queued(), 0);
    // Two of the reads gave 0, one for the empty queue and one for the code without a key, yet
    // there is one beep in all.
    EXPECT_EQ(beeps(), 1);
}

TEST(KeyQueue, HoldsFifteenKeysAcrossTheWrap) {
    // This test has no fixture to reset the shared queue, so it empties it first.
    key_queue_clear();
    for (int round = 0; round < 3; round++) {
        for (int k = 1; k <= 15; k++) EXPECT_TRUE(key_queue_push(k, false));
        // The refused key must not overwrite a waiting one: the pops below still give 1 to 15 in
        // order.
        EXPECT_FALSE(key_queue_push(16, false));
        int k;
        for (int want = 1; want <= 15; want++) {
            ASSERT_TRUE(key_queue_pop(&k));
            EXPECT_EQ(k, want);
        }
        EXPECT_FALSE(key_queue_pop(&k));
        key_queue_push(1, false);   // moves the indexes round the ring
        key_queue_pop(&k);
    }
}
