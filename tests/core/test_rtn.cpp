// The return stack: frames and their word, growth and its limit, returns,
// stop levels and markers.
#include <vector>

#include "core/exec.h"
#include "core/reentry_recorder.h"
#include "run_fixture.h"

// The extremes 0x0FFFFFFF and -0x10000000 are the limits of a signed 29-bit number, so an index of
// that width and the three flags fit in 32 bits together. Negative indexes matter most, because
// their sign bits must survive the flag writes and a marker is told by its sign alone.
TEST(ReturnFrame, WordKeepsTheIndexApartFromItsFlags) {
    for (int index : {0, 1, 7, 0x0FFFFFFF, -1, -2, -5, -0x10000000}) {
        ReturnFrame f{};
        rtn_frame_init(&f, index);
        rtn_frame_set_mat(&f, true);
        rtn_frame_set_stk(&f, true);
        rtn_frame_store_lift(&f, true);
        EXPECT_EQ(rtn_frame_program_index(f), index);
        EXPECT_EQ(rtn_frame_is_marker(f), index < 0);
        EXPECT_TRUE(rtn_frame_has_mat(f) && rtn_frame_has_stk(f) && rtn_frame_saved_lift(f));
        // Clearing one flag must not disturb its neighbour or the index. With -1 as the index, a
        // clear that reached too many bits would show up as a different number.
        rtn_frame_set_stk(&f, false);
        EXPECT_FALSE(rtn_frame_has_stk(f));
        EXPECT_TRUE(rtn_frame_has_mat(f));
        EXPECT_EQ(rtn_frame_program_index(f), index);
    }
}

class RtnTest : public RunTest {};

// After each push the capacity is a multiple of RTN_GROWTH and fewer than RTN_GROWTH slots are
// spare, so a new block is taken just when the old ones are full. With a growth of 16, depth 17
// means capacity 32 and 15 spare slots.
TEST_F(RtnTest, GrowsBySixteenUpToTheLimit) {
    for (int i = 0; i < RTN_MAX_DEPTH; i++) {
        ASSERT_EQ(rtn_push(2, 0, i), E_NONE);
        ASSERT_EQ(rtn_state().return_stack_capacity % RTN_GROWTH, 0);
        ASSERT_LT(rtn_state().return_stack_capacity - rtn_state().return_stack_depth, RTN_GROWTH);
    }
    // The push past the limit is refused with an error of its own, and the depth stays at
    // RTN_MAX_DEPTH.
    EXPECT_EQ(rtn_push(2, 0, 0), E_RTN_STACK_FULL);
    EXPECT_EQ(rtn_depth(), RTN_MAX_DEPTH);
}

TEST_F(RtnTest, FailedGrowthLeavesTheStackAsItWas) {
    for (int i = 0; i < RTN_GROWTH; i++) ASSERT_EQ(rtn_push(2, 0, i), E_NONE);
    // The stack now holds exactly one full block, so the next push has to allocate. An argument of
    // 1 makes the next allocation fail, and 0 turns the failure off again.
    mem_fail_at(1);
    EXPECT_EQ(rtn_push(2, 0, 99), E_INSUFFICIENT_MEMORY);
    mem_fail_at(0);
    EXPECT_EQ(rtn_depth(), RTN_GROWTH);
    ProgramPosition p;
    bool stop;
    rtn_pop(&p, &stop);
    // The frame on top is still the last one pushed before the failure, so its offset is
    // RTN_GROWTH - 1 and not the 99 of the refused push.
    EXPECT_EQ(p.offset, RTN_GROWTH - 1);
}

TEST_F(RtnTest, RtnnoSkipsTheCallersNextLineExceptEnd) {
    ASSERT_TRUE(plain(CMD_COUNT_STEP));   // line 1: the return point
    ASSERT_TRUE(plain(CMD_COUNT_STEP));
    struct Case {
        ErrorCode code;
        int return_line;
        int lands_on_line;
    } cases[] = {{E_NONE, 1, 1}, {E_YES, 1, 1}, {E_NO, 1, 2}, {E_NO, 3, 3}};   // line 3 is END
    for (const Case &c : cases) {
        // The return pops this frame again, so the cases all start from the same depth.
        ASSERT_EQ(rtn_push(2, 0, line(c.return_line)), E_NONE);
        EXPECT_EQ(rtn_return(c.code), E_NONE);
        EXPECT_EQ(prog_state().pos.offset, line(c.lands_on_line)) << c.code << " from line " << c.return_line;
    }
}

TEST_F(RtnTest, ReturnAtTheTopLevelStopsAndShowsYesOrNo) {
    // The position starts past the last line and the return stack is empty, so the return has no
    // caller to go to. It answers E_STOP and rewinds the program to offset -1.
    prog_set_position(ProgramPosition{2, 0, prog_current()->code_length});
    EXPECT_EQ(rtn_return(E_NONE), E_STOP);
    EXPECT_EQ(prog_state().pos.offset, -1) << "past the end goes before line 1";
    EXPECT_EQ(shown_message(), "");
    // This second return starts from the rewound position. It stops as well, but E_YES leaves its
    // text as the message, where the plain return left none.
    EXPECT_EQ(rtn_return(E_YES), E_STOP);
    EXPECT_EQ(shown_message(), error_text(E_YES));
}

TEST_F(RtnTest, StopLevels) {
    // SST→ over a call at depth 1: the return to depth 1 stops
    ASSERT_EQ(rtn_push(2, 0, 0), E_NONE);
    // The stop level is the present depth, 1. The next push goes to depth 2, and the return from
    // there reaches the level and answers E_STOP.
    rtn_set_stop_level_over();
    ASSERT_EQ(rtn_push(2, 0, 0), E_NONE);
    EXPECT_EQ(rtn_return(E_NONE), E_STOP);
    // Reaching the stop level uses it up, and -1 means that none is set. Otherwise later returns
    // to the same depth would stop too.
    EXPECT_EQ(rtn_state().stop_level, -1);
    // SST↑ at depth 2: the return to depth 1 stops, not the one to depth 2
    ASSERT_EQ(rtn_push(2, 0, 0), E_NONE);
    ASSERT_EQ(rtn_push(2, 0, 0), E_NONE);
    // Out aims one level below the depth at which it is called. The extra call pushed next
    // therefore returns with E_NONE, and the return after it stops.
    rtn_set_stop_level_out();
    ASSERT_EQ(rtn_push(2, 0, 0), E_NONE);
    EXPECT_EQ(rtn_return(E_NONE), E_NONE);
    EXPECT_EQ(rtn_return(E_NONE), E_STOP);
    // a stop level above the depth is dropped when SOLVE starts
    rtn_set_stop_level_over();
    // The answer tells whether a level was dropped: true for the one just set, then false because
    // none is left.
    EXPECT_TRUE(rtn_clear_stop_level());
    EXPECT_FALSE(rtn_clear_stop_level());
}

// The two markers are nested, solver below plot, and both count as active although one of them is
// on top. Popping the plot frame clears the plot flag, and popping the solver frame clears the
// solver flag.
TEST_F(RtnTest, MarkerFramesSetTheirFlagsWhileOnTheStack) {
    ASSERT_EQ(rtn_push(0, RTN_MARKER_SOLVER, 0), E_NONE);
    ASSERT_EQ(rtn_push(0, RTN_MARKER_PLOT, 0), E_NONE);
    EXPECT_TRUE(rtn_solver_active());
    EXPECT_TRUE(rtn_solver_or_plot_active());
    EXPECT_FALSE(rtn_integrator_active());
    rtn_discard_frame();
    EXPECT_FALSE(rtn_state().plot_marker_active);
    rtn_discard_frame();
    EXPECT_FALSE(rtn_solver_active());
}

TEST_F(RtnTest, ErrorReturnReportsAtTheCallingLine) {
    ASSERT_TRUE(plain(CMD_COUNT_STEP));
    ASSERT_TRUE(plain(CMD_COUNT_STEP));
    ASSERT_EQ(rtn_push(2, 0, line(2)), E_NONE);   // XEQ on line 1
    prog_set_position(ProgramPosition{2, 0, line(3)});
    EXPECT_EQ(rtn_error_return(E_INVALID_DATA), E_INVALID_DATA);
    EXPECT_EQ(run_state().exec_step_offset, line(1));
    EXPECT_EQ(rtn_depth(), 0);
}

// With an empty stack the flag is saved in lift_flag_level0; with a frame on the stack it goes
// into that frame. The new frame reads false although flag 30 is set, so a push does not save the
// flag by itself and rtn_save_lift_flag must be called at the new level.
TEST_F(RtnTest, SavedLiftFlagPerLevel) {
    flag_set(30);
    rtn_save_lift_flag();
    EXPECT_TRUE(rtn_state().lift_flag_level0);
    ASSERT_EQ(rtn_push(2, 0, 0), E_NONE);
    EXPECT_FALSE(rtn_saved_lift_flag());
    rtn_save_lift_flag();
    EXPECT_TRUE(rtn_saved_lift_flag());
    flag_clear(30);
}

TEST_F(RtnTest, CalledFromProgramLooksAtTheNearestProgramFrame) {
    // An empty stack counts as called from a program. After that the nearest frame that is no
    // marker decides: an equation's frame gives false even with a marker above it, and a program
    // frame on top gives true.
    EXPECT_TRUE(rtn_called_from_program());
    ASSERT_EQ(rtn_push(DIR_EQUATIONS_ID, 0, 0), E_NONE);
    ASSERT_EQ(rtn_push(0, RTN_MARKER_SOLVER, 0), E_NONE);
    EXPECT_FALSE(rtn_called_from_program()) << "the marker is passed over";
    ASSERT_EQ(rtn_push(2, 0, 0), E_NONE);
    EXPECT_TRUE(rtn_called_from_program());
}

TEST_F(RtnTest, ResumePositionIsWhatTheEmptyStackReturnsTo) {
    prog_set_position(ProgramPosition{2, 0, 0});
    rtn_save_resume_pc();
    ProgramPosition p;
    bool stop;
    // Popping the empty stack hands out the saved position and asks for a stop. The position is
    // used up by this, so the second pop gives RTN_MARKER_END.
    rtn_pop(&p, &stop);
    EXPECT_TRUE(stop);
    EXPECT_EQ(p.program, 0);
    rtn_pop(&p, &stop);
    EXPECT_EQ(p.program, RTN_MARKER_END) << "kept once only";
    prog_set_position(ProgramPosition{DIR_EQUATIONS_ID, 0, 0});
    rtn_save_resume_pc();
    EXPECT_EQ(rtn_state().resume_position.program, -1) << "an equation's own program is not remembered";
}

// ---- the engines behind the markers ---------------------------------------------------------
// Stand-ins for the four engines: each records what it was handed.
struct EngineCall {
    // The counts add up until a test resets them, while the two flags below hold the arguments of
    // the latest resume.
    int resumes = 0, abandons = 0;
    bool failed = false, stop = false;
};
// The slots follow the order of markers in the fixture: 0 solver, 1 integrator, 2 equation editor,
// 3 plot.
EngineCall engine_calls[4];
// The slot is a template argument because a handler receives just failed and stop and could not
// tell otherwise which marker it serves.
template <int Slot>
ErrorCode fake_resume(bool failed, bool stop) {
    engine_calls[Slot].resumes++;
    engine_calls[Slot].failed = failed;
    engine_calls[Slot].stop = stop;
    // E_YES differs from the E_NONE passed to the return, so a test can see that the engine's own
    // answer comes through.
    return E_YES;
}
template <int Slot>
void fake_abandon() { engine_calls[Slot].abandons++; }

class MarkerEngineTest : public RtnTest {
protected:
    static constexpr int markers[4] = {RTN_MARKER_SOLVER, RTN_MARKER_INTEG, RTN_MARKER_EQN_EDITOR, RTN_MARKER_PLOT};
    RtnMarkerHandler saved[4] = {};
    void SetUp() override {
        RtnTest::SetUp();
        // The handlers are copied by value before the fakes replace them. The table outlives a
        // test, so without the copies TearDown could not put the real engines back.
        for (int i = 0; i < 4; i++) saved[i] = *rtn_marker_handler(markers[i]);
        // The integrator and the equation editor have no abandon function, which makes the null
        // entry part of what is tested.
        const RtnMarkerHandler fakes[4] = {{fake_resume<0>, fake_abandon<0>}, {fake_resume<1>, nullptr},
                                           {fake_resume<2>, nullptr}, {fake_resume<3>, fake_abandon<3>}};
        for (int i = 0; i < 4; i++) rtn_set_marker_handler(markers[i], fakes[i]);
        for (EngineCall &c : engine_calls) c = {};
    }
    void TearDown() override {
        for (int i = 0; i < 4; i++) rtn_set_marker_handler(markers[i], saved[i]);
        RtnTest::TearDown();
    }
};

TEST_F(MarkerEngineTest, AReturnToAMarkerReachesItsEngine) {
    for (int i = 0; i < 4; i++) {
        ASSERT_EQ(rtn_push(0, markers[i], 0), E_NONE);
        // The return pops the marker and passes control to its engine with failed false, and the
        // engine's E_YES becomes the result of the return.
        EXPECT_EQ(rtn_return(E_NONE), E_YES) << "marker " << markers[i];
        EXPECT_EQ(engine_calls[i].resumes, 1) << "marker " << markers[i];
        EXPECT_FALSE(engine_calls[i].failed);
        EXPECT_EQ(rtn_depth(), 0);
    }
}

TEST_F(MarkerEngineTest, AFailedEvaluationReentersTheNearestSolverOrPlot) {
    struct Case {
        std::vector<int> frames;   // pushed bottom first
        int slot;                  // the engine re-entered
    };
    // The topmost solver or plot marker wins: with a plot above a solver it is slot 3. An
    // integrator or equation editor marker is passed over, so an editor frame above a plot still
    // leads to slot 3.
    const Case cases[] = {
        {{RTN_MARKER_SOLVER}, 0},
        {{RTN_MARKER_PLOT}, 3},
        {{RTN_MARKER_SOLVER, RTN_MARKER_PLOT}, 3},
        {{RTN_MARKER_PLOT, RTN_MARKER_INTEG, RTN_MARKER_SOLVER}, 0},
        {{RTN_MARKER_PLOT, RTN_MARKER_EQN_EDITOR}, 3},
    };
    for (const Case &c : cases) {
        for (EngineCall &e : engine_calls) e = {};
        for (int marker : c.frames) ASSERT_EQ(rtn_push(0, marker, 0), E_NONE);
        ASSERT_EQ(rtn_push(2, 0, 0), E_NONE);   // the function's own call
        EXPECT_EQ(exec_reenter_failed_evaluation(), E_YES);
        // Exactly one engine is resumed, and the others must not hear of the failure.
        for (int i = 0; i < 4; i++) EXPECT_EQ(engine_calls[i].resumes, i == c.slot ? 1 : 0) << c.slot << " " << i;
        EXPECT_TRUE(engine_calls[c.slot].failed);
        while (rtn_depth() > 0) rtn_discard_frame();
    }
}

TEST_F(MarkerEngineTest, TheTestHookStandsInForTheEngine) {
    ReentryRecorder &r = reentry_recorder;
    r.start(E_STOP);
    // While the recorder is active it answers with the E_STOP given to start, and the plot engine
    // is not reached. Once the hook is null, the same call goes to the registered handler.
    EXPECT_EQ(exec_reenter_marker(RTN_MARKER_PLOT, false, true), E_STOP);
    EXPECT_EQ(r.marker, RTN_MARKER_PLOT);
    EXPECT_TRUE(r.stop);
    EXPECT_EQ(engine_calls[3].resumes, 0);
    exec_reentry_hook = nullptr;
    EXPECT_EQ(exec_reenter_marker(RTN_MARKER_PLOT, true, false), E_YES);
    EXPECT_EQ(engine_calls[3].resumes, 1);
    EXPECT_TRUE(engine_calls[3].failed);
}

TEST_F(MarkerEngineTest, AbandonCallsEachEngineThatKeepsAChain) {
    // No marker is on the stack here, so the abandon calls come from the handler table and not
    // from the frames. The null entries of slots 1 and 2 must be skipped.
    rtn_abandon_marker_chains();
    EXPECT_EQ(engine_calls[0].abandons, 1);
    EXPECT_EQ(engine_calls[3].abandons, 1);
}

TEST_F(MarkerEngineTest, MarkersWithoutAnEngineAnswerInternalError) {
    // Outside the markers: nothing is kept, and a return there is an internal fault.
    for (int marker : {RTN_MARKER_END, RTN_MARKER_PLOT - 1, 0, 3}) {
        rtn_set_marker_handler(marker, RtnMarkerHandler{fake_resume<0>, nullptr});
        EXPECT_EQ(rtn_marker_handler(marker), nullptr) << marker;
        EXPECT_EQ(rtn_marker_return(marker, false, false), E_INTERNAL_ERROR) << marker;
    }
    EXPECT_EQ(engine_calls[0].resumes, 0);
    // For a valid marker an empty handler takes the engine away. The return then finds nothing to
    // resume and answers the same internal error.
    rtn_set_marker_handler(RTN_MARKER_INTEG, RtnMarkerHandler{});
    ASSERT_EQ(rtn_push(0, RTN_MARKER_INTEG, 0), E_NONE);
    EXPECT_EQ(rtn_return(E_NONE), E_INTERNAL_ERROR);
    EXPECT_EQ(engine_calls[1].resumes, 0);
}
