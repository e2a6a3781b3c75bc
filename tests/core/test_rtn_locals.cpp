// The hidden locals of a return level: FUNC's own stack and its results,
// L4STK and LNSTK, FSTACK, the INDEX state kept in "MAT", and the unwind to
// a solver or plot marker that restores the stack mode.
#include <cstring>
#include <string>
#include <vector>

#include "equations/eqn_list.h"
#include "core/rtn_state_own.h"
#include "matrix/mat_index_own.h"
#include "core/command_table.h"
#include "core/reentry_recorder.h"
#include "memory/stack_own.h"
#include "memory/variables.h"
#include "run_fixture.h"

namespace {

// Commands are looked up by name, so the tests do not depend on their numbers.
int cmd(const char *name) { return key_find_command_by_name(name, static_cast<int>(std::strlen(name))); }

// The levels from X up, as integers; LASTx apart.
std::vector<int> levels() {
    std::vector<int> v;
    // X is the item at the top index, so the loop runs downwards and the first element of the
    // result is X.
    for (int i = stack_top_index(); i >= 0; i--) v.push_back(real_to_int(val_as_real(stack_item(i))->x));
    return v;
}
int lastx() { return real_to_int(val_as_real(stack_lastx_value())->x); }

// Replaces the whole stack by reals given from X up; the mode by flag 80.
void set_stack(std::vector<int> from_x, bool dynamic) {
    stack_discard_all();
    flag_put(FLAG_DYNAMIC_STACK, dynamic ? 1 : 0);
    // A four-level stack must be given exactly four values. A failed ASSERT leaves just this
    // helper, and the calling test goes on.
    ASSERT_TRUE(dynamic || from_x.size() == 4);
    ASSERT_TRUE(stack_ensure_room(static_cast<int>(from_x.size())));
    int n = static_cast<int>(from_x.size());
    // The list starts at X but the array starts at the deepest level, so the order is reversed:
    // for {1, 2, 3, 4} the 1 goes to items[3] and the 4 to items[0]. Room was ensured before,
    // since these writes go past the normal push.
    for (int k = 0; k < n; k++) stack_own().items[n - 1 - k] = val_new_real(real_from_int(from_x[static_cast<size_t>(k)]));
    stack_own().top = n - 1;
}
void set_lastx(int x) {
    stack_set_lastx(val_new_real(real_from_int(x)));
}

// Overwrites every level of the function's stack: level k from X becomes 100 + k.
void compute_results() {
    for (int k = 0; k <= stack_top_index(); k++) {
        // The old value is freed before its slot is overwritten, because a direct write does not
        // release it. Four levels end up as 100, 101, 102, 103 from X, so a result shows which
        // level it came from.
        val_free(stack_item(stack_top_index() - k));
        stack_own().items[stack_top_index() - k] = val_new_real(real_from_int(100 + k));
    }
}

ErrorCode test_func(CommandArg *arg) { return rtn_func(arg->payload.num); }
ErrorCode test_rtn(CommandArg *) {
    // The caller's stack goes back while the function's frame is still there, since the saved copy
    // belongs to that level. If this fails, the frame is not popped.
    ErrorCode e = rtn_restore_func_stack(false);
    return e != E_NONE ? e : rtn_return(E_NONE);
}
ErrorCode test_add(CommandArg *) {
    // Both operands are read before the result is stored, because stack_binary_result takes them
    // off the stack.
    CalcReal sum = val_as_real(stack_x())->x + val_as_real(stack_y())->x;
    return stack_binary_result(val_new_real(sum));
}

}  // namespace

class RtnLocalsTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        // Equations are cleared before and after each test, so none carries over into the next.
        eqn_reset();
        // a program is running one call deep, as after XEQ
        eng_set_running(true);
        // This frame is return_stack[0] in the tests below, the level that the hidden locals and
        // their flags hang on.
        ASSERT_EQ(rtn_push(2, 0, -1), E_NONE);
    }
    void TearDown() override {
        // The frames go first, because popping one that holds a saved index state can bring a path
        // back. The path that is current afterwards is then freed, and the pointer and count are
        // reset so that nothing refers to freed memory.
        dir_clear_return_stack();
        mem_free(mat_index().index_list_path);
        mat_index_own().index_list_path = nullptr;
        mat_index_own().index_list_path_count = 0;
        mat_index_own().index_list_flag = false;
        eqn_reset();
        RunTest::TearDown();
    }
    // FUNC with the caller's stack and LASTx 9, then the function's results.
    void call(int n, std::vector<int> caller, bool dynamic, bool lift_disabled = false) {
        set_stack(caller, dynamic);
        set_lastx(9);
        // The lift flag is stored in the top frame before FUNC runs, because the return uses it to
        // decide whether a result without inputs lifts the stack or replaces X.
        rtn_frame_store_lift(&rtn_state_own().return_stack[rtn_state_own().return_stack_depth - 1], lift_disabled);
        ASSERT_EQ(rtn_func(n), E_NONE);
    }
};

// ---- FUNC and its return ----------------------------------------------------------------
TEST_F(RtnLocalsTest, FuncGivesTheFunctionItsInputsOnAStackOfItsOwn) {
    flag_set(FLAG_ERROR_IGNORE);
    exec_set_last_error(E_OUT_OF_RANGE);
    call(21, {1, 2, 3, 4}, false);
    // In 21 the tens digit is the number of inputs and the units digit the number of results. Two
    // levels are copied and the other two of a four-level stack are zero, as is LASTx.
    EXPECT_EQ(levels(), (std::vector<int>{1, 2, 0, 0}));
    EXPECT_EQ(lastx(), 0);
    // The function also starts without the caller's error state: the ignore flag is off and the
    // last error is cleared.
    EXPECT_FALSE(flag_is_set(FLAG_ERROR_IGNORE));
    EXPECT_EQ(exec_state().last_error, E_NONE);
    EXPECT_TRUE(rtn_frame_has_stk(rtn_state().return_stack[0]));

    // A level takes one FUNC, so the second half needs a new frame.
    dir_clear_return_stack();
    ASSERT_EQ(rtn_push(2, 0, -1), E_NONE);
    call(21, {1, 2, 3, 4}, true);
    EXPECT_EQ(levels(), (std::vector<int>{1, 2})) << "the dynamic stack holds the inputs only";
}

TEST_F(RtnLocalsTest, ResultsReplaceTheInputs) {
    // The inputs are removed, the results go on top and the rest of the caller's stack follows.
    // For 21 on a four-level stack, 1 and 2 give way to 100, then come 3 and 4, and T is repeated:
    // {100, 3, 4, 4}. LASTx becomes the caller's X, 1, when that X was consumed or replaced, and
    // stays 9 otherwise.
    struct Case {
        const char *why;
        int n;
        bool dynamic, lift_disabled;
        std::vector<int> after;   // from X
        int lastx;
    } cases[] = {
        {"21: a drop duplicates T", 21, false, false, {100, 3, 4, 4}, 1},
        {"20: T fills both levels freed", 20, false, false, {3, 4, 4, 4}, 1},
        {"02: a lift loses Z and T", 2, false, false, {100, 101, 1, 2}, 9},
        {"01 lifts", 1, false, false, {100, 1, 2, 3}, 9},
        {"01 after a disabled lift replaces X", 1, false, true, {100, 2, 3, 4}, 1},
        {"11 keeps the depth", 11, false, false, {100, 2, 3, 4}, 1},
        {"44", 44, false, false, {100, 101, 102, 103}, 1},
        {"00", 0, false, false, {1, 2, 3, 4}, 9},
        {"dynamic 21", 21, true, false, {100, 3, 4}, 1},
        {"dynamic 02: zeros for missing results", 2, true, false, {0, 0, 1, 2, 3, 4}, 9},
        {"dynamic 01 after a disabled lift", 1, true, true, {0, 2, 3, 4}, 1},
        {"dynamic 13: zeros below the one result", 13, true, false, {100, 0, 0, 2, 3, 4}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // No new frame is needed per case: the return drops the hidden "STK", which leaves the
        // level free for another FUNC.
        call(c.n, {1, 2, 3, 4}, c.dynamic, c.lift_disabled);
        compute_results();
        EXPECT_EQ(rtn_restore_func_stack(false), E_NONE);
        EXPECT_EQ(levels(), c.after);
        EXPECT_EQ(lastx(), c.lastx);
        EXPECT_EQ(flag_is_set(FLAG_DYNAMIC_STACK), c.dynamic);
        EXPECT_FALSE(rtn_frame_has_stk(rtn_state().return_stack[0]));
        EXPECT_EQ(var_find_local("STK", 3, false), nullptr);
    }
}

TEST_F(RtnLocalsTest, AnErrorReturnGivesBackTheCallersStackUntouched) {
    flag_set(FLAG_ERROR_IGNORE);
    call(21, {1, 2, 3, 4}, false);
    compute_results();
    // With true the results are thrown away and the caller gets everything as it was, including
    // LASTx 9, which a successful 21 would have changed to 1.
    EXPECT_EQ(rtn_restore_func_stack(true), E_NONE);
    EXPECT_EQ(levels(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(lastx(), 9);
    EXPECT_TRUE(flag_is_set(FLAG_ERROR_IGNORE)) << "the caller still ignores the error";
}

TEST_F(RtnLocalsTest, TheCallersErrorStateComesBack) {
    exec_set_custom_text("OOPS", 4);
    exec_set_last_error(E_CUSTOM);
    call(11, {1, 2, 3, 4}, false);
    EXPECT_EQ(exec_state().last_error, E_NONE);
    // The function's own error and the emptied text overwrite the global state, so the caller's
    // E_CUSTOM and "OOPS" can come back from nowhere but the saved copy.
    exec_record_error(E_DIVIDE_BY_0);   // the function swallows an error of its own
    exec_set_custom_text("", 0);
    EXPECT_EQ(rtn_restore_func_stack(false), E_NONE);
    EXPECT_EQ(exec_state().last_error, E_CUSTOM);
    EXPECT_EQ(std::string(exec_state().custom_error_text, static_cast<size_t>(exec_state().custom_error_length)), "OOPS");
}

TEST_F(RtnLocalsTest, FuncRefusals) {
    eng_set_running(false);
    EXPECT_EQ(rtn_func(11), E_RESTRICTED_OPERATION);
    eng_set_running(true);
    set_stack({1}, true);
    // One level is too few for two inputs. The refusal leaves the level unclaimed, which is why
    // FUNC 11 succeeds right after it.
    EXPECT_EQ(rtn_func(21), E_TOO_FEW_ARGUMENTS);
    EXPECT_EQ(rtn_func(11), E_NONE);
    EXPECT_EQ(rtn_func(11), E_INVALID_CONTEXT) << "one FUNC per level";
    // One change of stack mode is allowed inside a FUNC. After it both modes are refused, even the
    // one already in force.
    EXPECT_EQ(rtn_local_stack_mode(false), E_NONE);
    EXPECT_EQ(rtn_local_stack_mode(false), E_INVALID_CONTEXT) << "the mode changes once";
    EXPECT_EQ(rtn_local_stack_mode(true), E_INVALID_CONTEXT);
}

TEST_F(RtnLocalsTest, NoStkNothingToRestoreAndAMissingOneIsInvalidData) {
    set_stack({1, 2, 3, 4}, false);
    EXPECT_EQ(rtn_restore_func_stack(false), E_NONE);
    EXPECT_EQ(levels(), (std::vector<int>{1, 2, 3, 4}));
    ASSERT_EQ(rtn_func(11), E_NONE);
    // The local is removed without telling the frame, whose flag still claims it. The first
    // restore reports this and clears the flag, so the second finds nothing to do.
    val_free(var_remove_local("STK", 3));
    EXPECT_EQ(rtn_restore_func_stack(false), E_INVALID_DATA);
    EXPECT_EQ(rtn_restore_func_stack(false), E_NONE) << "the level no longer claims one";
}

// The hidden "STK" comes back from a state file as any list: a FUNC
// argument below -1 would count levels backwards.
TEST_F(RtnLocalsTest, AnStkWithANegativeFuncArgumentIsRefused) {
    // The values reach from just below -1 to the lowest 32-bit integer and on to -1e15, which fits
    // no 32-bit integer, so the range has to be checked without relying on a narrowing conversion.
    for (double argument : {-2.0, -11.0, -99.0, -2147483648.0, -1e15}) {
        call(22, {1, 2, 3, 4}, false);
        ListValue *stk = val_as_list(var_find_local("STK", 3, false));
        ASSERT_NE(stk, nullptr);
        // The list may be shared, so it gets a body of its own before an element is changed. Item
        // 0 holds the FUNC argument, and the old value is freed before the replacement.
        ASSERT_TRUE(val_unshare(stk));
        val_free(stk->body->items[0]);
        stk->body->items[0] = val_new_real(real_from_double(argument));
        EXPECT_EQ(rtn_restore_func_stack(false), E_INVALID_DATA) << argument;
        Value *v = nullptr;
        EXPECT_EQ(rtn_fstack_item(1, &v), E_INVALID_CONTEXT) << argument;
        val_free(var_remove_local("STK", 3));
        dir_clear_return_stack();
        ASSERT_EQ(rtn_push(2, 0, -1), E_NONE);
    }
}

TEST_F(RtnLocalsTest, FuncAndItsReturnFailCleanlyWhenMemoryRunsOut) {
    for (bool dynamic : {false, true}) {
        ErrorCode e = E_INSUFFICIENT_MEMORY;
        // The failing allocation moves on by one per round until FUNC succeeds, so each of its
        // allocations fails once. A failure must leave the stack, LASTx and the frame's flag as
        // they were; the stack is rebuilt each round all the same.
        for (long n = 1; e == E_INSUFFICIENT_MEMORY; n++) {
            set_stack({1, 2, 3, 4}, dynamic);
            set_lastx(9);
            mem_fail_at(n);
            e = rtn_func(20);
            mem_fail_at(0);
            if (e == E_INSUFFICIENT_MEMORY) {
                EXPECT_EQ(levels(), (std::vector<int>{1, 2, 3, 4})) << n;
                EXPECT_EQ(lastx(), 9);
                EXPECT_FALSE(rtn_frame_has_stk(rtn_state().return_stack[0]));
            }
        }
        ASSERT_EQ(e, E_NONE);
        e = E_INSUFFICIENT_MEMORY;
        // The return is retried on the same level without a new FUNC. That works because a failed
        // restore leaves the function's stack in place: two inputs in dynamic mode, four levels
        // otherwise.
        for (long n = 1; e == E_INSUFFICIENT_MEMORY; n++) {
            mem_fail_at(n);
            e = rtn_restore_func_stack(false);
            mem_fail_at(0);
            if (e == E_INSUFFICIENT_MEMORY) {
                EXPECT_EQ(levels().size(), dynamic ? 2u : 4u) << n;
            }
        }
        ASSERT_EQ(e, E_NONE);
        // FUNC 20 takes 1 and 2 and gives nothing back. The dynamic stack shrinks to {3, 4}, while
        // the four-level one fills up with copies of T.
        EXPECT_EQ(levels(), dynamic ? (std::vector<int>{3, 4}) : (std::vector<int>{3, 4, 4, 4}));
    }
}

// ---- L4STK and LNSTK -----------------------------------------------------------------------
TEST_F(RtnLocalsTest, L4stkWorksOnTheTopFourAndKeepsTheDeeperLevels) {
    set_stack({1, 2, 3, 4, 5, 6}, true);
    ASSERT_EQ(rtn_local_stack_mode(false), E_NONE);
    EXPECT_FALSE(flag_is_set(FLAG_DYNAMIC_STACK));
    // Levels 5 and 6 are out of sight but not lost. On return they are placed below the four
    // levels that the function worked on.
    EXPECT_EQ(levels(), (std::vector<int>{1, 2, 3, 4}));
    int mode = -1;
    rtn_saved_stack_mode(&mode);
    // 1 stands for a dynamic stack, the mode noted before the change.
    EXPECT_EQ(mode, 1);
    compute_results();
    EXPECT_EQ(rtn_restore_func_stack(false), E_NONE);
    EXPECT_TRUE(flag_is_set(FLAG_DYNAMIC_STACK));
    EXPECT_EQ(levels(), (std::vector<int>{100, 101, 102, 103, 5, 6}));

    set_stack({1, 2}, true);
    ASSERT_EQ(rtn_local_stack_mode(false), E_NONE);
    // Two levels are filled up with zeros to make four. The zeros stay after the return, since
    // they are part of the stack the function worked on.
    EXPECT_EQ(levels(), (std::vector<int>{1, 2, 0, 0}));
    EXPECT_EQ(rtn_restore_func_stack(false), E_NONE);
    EXPECT_EQ(levels(), (std::vector<int>{1, 2, 0, 0})) << "a shallow caller gets the four levels";
}

TEST_F(RtnLocalsTest, LnstkOnAFourLevelCallerIsCutBackToFour) {
    set_stack({1, 2, 3, 4}, false);
    ASSERT_EQ(rtn_local_stack_mode(true), E_NONE);
    EXPECT_TRUE(flag_is_set(FLAG_DYNAMIC_STACK));
    // The push makes five levels: 7, 1, 2, 3, 4. The caller has four, so the deepest value, 4, is
    // dropped when its mode comes back.
    ASSERT_EQ(stack_push(val_new_real(real_from_int(7))), E_NONE);
    EXPECT_EQ(rtn_restore_func_stack(false), E_NONE);
    EXPECT_FALSE(flag_is_set(FLAG_DYNAMIC_STACK));
    EXPECT_EQ(levels(), (std::vector<int>{7, 1, 2, 3}));
}

TEST_F(RtnLocalsTest, LnstkInsideFuncKeepsOnlyTheInputs) {
    call(21, {1, 2, 3, 4}, false);
    ASSERT_EQ(rtn_local_stack_mode(true), E_NONE);
    EXPECT_TRUE(flag_is_set(FLAG_DYNAMIC_STACK));
    // The zeros that filled up the four levels were no inputs, so they go when the stack becomes
    // dynamic.
    EXPECT_EQ(levels(), (std::vector<int>{1, 2}));
    EXPECT_EQ(rtn_local_stack_mode(false), E_INVALID_CONTEXT);
    // The two inputs become the single value 50. The return then follows the 21 of the FUNC and
    // the caller's mode, so 50 is placed above 3 and 4, and T is repeated.
    ASSERT_EQ(stack_binary_result(val_new_real(real_from_int(50))), E_NONE);
    EXPECT_EQ(rtn_restore_func_stack(false), E_NONE);
    EXPECT_FALSE(flag_is_set(FLAG_DYNAMIC_STACK));
    EXPECT_EQ(levels(), (std::vector<int>{50, 3, 4, 4}));
}

// ---- FSTACK --------------------------------------------------------------------------------------
TEST_F(RtnLocalsTest, FstackReadsTheCallersStack) {
    Value *v = nullptr;
    EXPECT_EQ(rtn_fstack_item(1, &v), E_INVALID_CONTEXT) << "outside a FUNC";
    call(11, {1, 2, 3, 4}, false);
    ASSERT_EQ(rtn_push(2, 0, -1), E_NONE);   // a subroutine of the function sees it too
    struct {
        int n;
        ErrorCode e;
        int value;
    } cases[] = {{0, E_NONE, 9}, {1, E_NONE, 1}, {4, E_NONE, 4}, {5, E_STACK_DEPTH_ERROR, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(rtn_fstack_item(c.n, &v), c.e) << c.n;
        if (c.e == E_NONE) {
            EXPECT_EQ(real_to_int(val_as_real(v)->x), c.value) << c.n;
            // The value handed out belongs to the receiver, which must free it. On an error there
            // is nothing to free.
            val_free(v);
        }
    }
    // This gives the subroutine's level an "STK" of its own, which hides the one of the FUNC
    // below. The search stops at the nearest one and does not go on to the older.
    ASSERT_EQ(rtn_local_stack_mode(true), E_NONE);
    EXPECT_EQ(rtn_fstack_item(1, &v), E_INVALID_CONTEXT) << "the nearest STK is LNSTK's";
}

// ---- the unwind and the popped STK ----------------------------------------------------------
TEST_F(RtnLocalsTest, UnwindPutsBackTheModeTheLastPoppedStkNoted) {
    for (int marker : {RTN_MARKER_SOLVER, RTN_MARKER_PLOT}) {
        dir_clear_return_stack();
        set_stack({1, 2, 3, 4, 5}, true);
        // The stack is built in layers: a program at depth 1, the marker at 2, the function at 3
        // with the mode change, and a subroutine at 4. The unwind must pop the upper three, marker
        // included, and leave depth 1.
        ASSERT_EQ(rtn_push(2, 0, 4), E_NONE);
        rtn_set_stop_level_over();   // the pop of the marker reaches it
        ASSERT_EQ(rtn_push(0, marker, -1), E_NONE);
        ASSERT_EQ(rtn_push(2, 0, -1), E_NONE);
        ASSERT_EQ(rtn_local_stack_mode(false), E_NONE);
        ASSERT_EQ(rtn_push(2, 0, -1), E_NONE);
        int popped = 0;
        EXPECT_TRUE(rtn_unwind_to_solver(&popped));
        EXPECT_EQ(popped, marker);
        EXPECT_EQ(rtn_depth(), 1);
        EXPECT_TRUE(flag_is_set(FLAG_DYNAMIC_STACK)) << "NSTK again";
        EXPECT_FALSE(rtn_solver_or_plot_active());
    }
}

TEST_F(RtnLocalsTest, ErrorReturnInsideAnEvaluationReentersIt) {
    ASSERT_EQ(rtn_push(0, RTN_MARKER_PLOT, -1), E_NONE);
    ASSERT_EQ(rtn_push(2, 0, -1), E_NONE);
    reentry_recorder.start(E_NONE);
    // E_DIVIDE_BY_0 inside an evaluation goes to the plot as a failed point and not to the user,
    // so the result is the engine's answer. Both the function and the marker are popped, which
    // leaves the frame from SetUp.
    EXPECT_EQ(rtn_error_return(E_DIVIDE_BY_0), E_NONE);
    EXPECT_EQ(reentry_recorder.marker, RTN_MARKER_PLOT);
    EXPECT_TRUE(reentry_recorder.failed);
    EXPECT_EQ(rtn_depth(), 1);

    ASSERT_EQ(rtn_push(0, RTN_MARKER_PLOT, -1), E_NONE);
    ASSERT_EQ(rtn_push(2, 0, -1), E_NONE);
    reentry_recorder.start(E_NONE);
    // This error comes back unchanged and no engine is called. The depth falls from 3 to 2: the
    // function's frame is popped, but the marker stays.
    EXPECT_EQ(rtn_error_return(E_INVALID_TYPE), E_INVALID_TYPE) << "not an error it recovers from";
    EXPECT_EQ(reentry_recorder.marker, 0);
    EXPECT_EQ(rtn_depth(), 2);
}

TEST_F(RtnLocalsTest, ResumeAfterErrorClearsTheStackAndGoesBack) {
    prog_set_position(ProgramPosition{2, 0, 0});
    rtn_save_resume_pc();
    set_stack({1, 2, 3, 4, 5}, true);
    ASSERT_EQ(rtn_local_stack_mode(false), E_NONE);   // noted: dynamic
    // The error happens in an equation called from a level that changed its stack mode. Resuming
    // must pop both frames, take the dynamic mode from the popped "STK" and go to the position
    // saved at the start, which is then used up.
    ASSERT_EQ(rtn_push(DIR_EQUATIONS_ID, 0, -1), E_NONE);
    prog_set_position(ProgramPosition{DIR_EQUATIONS_ID, 0, 2});
    rtn_resume_after_error();
    EXPECT_EQ(rtn_depth(), 0);
    EXPECT_EQ(prog_state().pos.dir, 2);
    EXPECT_EQ(prog_state().pos.offset, 0);
    EXPECT_EQ(rtn_state().resume_position.program, -1);
    EXPECT_TRUE(flag_is_set(FLAG_DYNAMIC_STACK));
}

// ---- "MAT" --------------------------------------------------------------------------------------
namespace {
void set_index(const char *name, int dir, int row, int column, std::vector<int> path) {
    mat_index_own().index_target_mode = 1;
    mat_index_own().index_target_length = static_cast<int32_t>(std::strlen(name));
    // The name is copied without a terminator, so index_target_length is what limits it.
    std::memcpy(mat_index_own().index_target_name, name, static_cast<size_t>(mat_index_own().index_target_length));
    mat_index_own().index_target_dir = dir;
    mat_index_own().index_row = row;
    mat_index_own().index_column = column;
    mat_index_own().index_list_flag = false;
    // The old path is freed before the pointer is replaced, since this function can be called
    // again while a path is still held. An empty path is stored as null with count 0.
    mem_free(mat_index().index_list_path);
    mat_index_own().index_list_path = nullptr;
    mat_index_own().index_list_path_count = static_cast<int32_t>(path.size());
    if (!path.empty()) {
        mat_index_own().index_list_path = static_cast<IndexPathStep *>(mem_alloc(sizeof(IndexPathStep) * path.size()));
        for (size_t i = 0; i < path.size(); i++) mat_index_own().index_list_path[i] = IndexPathStep{path[i], -1};
    }
}
}  // namespace

// The low 32 bits hold the first number and the upper part the difference second - first. For (5,
// -1) that is -6, and for (3, 10) it is 7. The difference is kept in 16 bits: for (40000, -1) it
// is -40001, which wraps to 25535.
TEST(MatPathStep, PackedIntoOneIntegerAndBack) {
    struct {
        int32_t first, second;
        int64_t packed;
    } cases[] = {{5, -1, 5 - 6 * (int64_t{1} << 32)}, {0, -1, -(int64_t{1} << 32)}, {7, 7, 7},
                 {3, 10, 3 + 7 * (int64_t{1} << 32)}, {40000, -1, 40000 + int64_t{-40001 + 65536} * (int64_t{1} << 32)}};
    for (const auto &c : cases) {
        EXPECT_EQ(rtn_pack_path_step(c.first, c.second), c.packed) << c.first << "," << c.second;
        int32_t a, b;
        rtn_unpack_path_step(c.packed, &a, &b);
        EXPECT_EQ(a, c.first);
        // At 40000 the wrapped difference no longer leads back to -1, so the second number is
        // checked just for the smaller cases.
        if (c.first < 32768) {
            EXPECT_EQ(b, c.second) << "the difference fits 16 bits";
        }
    }
}

TEST_F(RtnLocalsTest, TheCallersIndexStateComesBackOnReturn) {
    set_index("M", 2, 3, 4, {5, 0});
    ASSERT_EQ(rtn_save_matrix_edit(), E_NONE);
    EXPECT_EQ(mat_index().index_target_mode, 0) << "closed for the callee";
    EXPECT_EQ(mat_index().index_list_path_count, 0);
    EXPECT_TRUE(rtn_frame_has_mat(rtn_state().return_stack[0]));
    set_index("N", -1, 0, 0, {});
    // The level already holds the state of M. The second call succeeds without saving again,
    // because storing N over it would lose what the caller needs.
    EXPECT_EQ(rtn_save_matrix_edit(), E_NONE) << "saved once per level";
    // Dropping the frame is enough to bring M back with its row, column and path, and the hidden
    // "MAT" is removed with it.
    rtn_discard_frame();
    EXPECT_EQ(mat_index().index_target_mode, 1);
    EXPECT_EQ(std::string(mat_index().index_target_name, static_cast<size_t>(mat_index().index_target_length)), "M");
    EXPECT_EQ(mat_index().index_target_dir, 2);
    EXPECT_EQ(mat_index().index_row, 3);
    EXPECT_EQ(mat_index().index_column, 4);
    ASSERT_EQ(mat_index().index_list_path_count, 2);
    EXPECT_EQ(mat_index().index_list_path[0].position, 5);
    EXPECT_EQ(mat_index().index_list_path[1].position, 0);
    EXPECT_EQ(mat_index().index_list_path[1].top_row, -1);
    EXPECT_EQ(var_find_local("MAT", 3, true), nullptr);
}

TEST_F(RtnLocalsTest, AListTargetAndNoTargetComeBackToo) {
    set_index("L", 2, 6, 0, {});
    mat_index_own().index_list_flag = true;
    ASSERT_EQ(rtn_save_matrix_edit(), E_NONE);
    rtn_discard_frame();
    EXPECT_TRUE(mat_index().index_list_flag);
    EXPECT_EQ(mat_index().index_column, 0);
    EXPECT_EQ(mat_index().index_row, 6);

    // The discard above removed the last frame, and the second half needs a level to save into.
    ASSERT_EQ(rtn_push(2, 0, -1), E_NONE);
    // Having no target is a state that must be saved too. Otherwise the callee's N and its path
    // would still be open after the return.
    mat_index_own().index_target_mode = 0;
    ASSERT_EQ(rtn_save_matrix_edit(), E_NONE);
    set_index("N", 2, 1, 1, {1});
    rtn_discard_frame();
    EXPECT_EQ(mat_index().index_target_mode, 0);
    EXPECT_EQ(mat_index().index_list_path_count, 0);
}

TEST_F(RtnLocalsTest, DeletingTheCalleesIndexVariableBringsBackTheCallers) {
    set_index("M", 2, 3, 4, {});
    ASSERT_EQ(rtn_save_matrix_edit(), E_NONE);
    set_index("N", 2, 1, 1, {});
    // The name must match the current target. X does not, so N stays; with N the saved state of M
    // comes back early and the frame's flag is cleared, so that the return does not restore it a
    // second time.
    rtn_restore_matrix_edit_for("X", 1);
    EXPECT_EQ(mat_index().index_target_name[0], 'N') << "another variable";
    rtn_restore_matrix_edit_for("N", 1);
    EXPECT_EQ(mat_index().index_target_name[0], 'M');
    EXPECT_EQ(mat_index().index_row, 3);
    EXPECT_FALSE(rtn_frame_has_mat(rtn_state().return_stack[0]));
}

TEST_F(RtnLocalsTest, SavingTheIndexStateFailsCleanly) {
    ErrorCode e = E_INSUFFICIENT_MEMORY;
    for (long n = 1; e == E_INSUFFICIENT_MEMORY; n++) {
        // The state is set before the failure is armed, so its own allocation for the path is not
        // counted. After a failed save the caller's index must still be open and the frame must
        // not claim a "MAT".
        set_index("M", 2, 3, 4, {1, 2});
        mem_fail_at(n);
        e = rtn_save_matrix_edit();
        mem_fail_at(0);
        if (e == E_INSUFFICIENT_MEMORY) {
            EXPECT_EQ(mat_index().index_target_mode, 1) << n;
            EXPECT_FALSE(rtn_frame_has_mat(rtn_state().return_stack[0]));
        }
    }
    EXPECT_EQ(e, E_NONE);
}

// ---- through the run loop ------------------------------------------------------------------------
TEST_F(RtnLocalsTest, AFuncSubroutineRunsAndReturnsItsResult) {
    // The program starts at the top level here, so the frame from SetUp has to go.
    dir_clear_return_stack();
    // RTN gives the stack back first, as the command set's RTN will
    command_reset_handlers();
    const CommandBinding bindings[] = {{cmd("FUNC"), test_func}, {CMD_RTN, test_rtn}, {cmd("+"), test_add}};
    ASSERT_TRUE(command_bind_handlers(bindings, 3));
    command_bind_handlers(program_control_bindings, program_control_binding_count);   // all but RTN
    ASSERT_TRUE(local_label(CMD_XEQ, 'A'));
    ASSERT_TRUE(plain(CMD_STOP));
    ASSERT_TRUE(local_label(CMD_LBL, 'A'));
    ASSERT_TRUE(append(cmd("FUNC"), arg_num(21)));
    ASSERT_TRUE(plain(cmd("+")));
    ASSERT_TRUE(plain(CMD_RTN));
    set_stack({1, 2, 3, 4}, false);
    set_lastx(9);
    start();
    EXPECT_FALSE(tick());
    EXPECT_EQ(disp_screen().message_rows, 0) << (disp_screen().message_rows ? disp_screen().messages[0] : "");
    EXPECT_EQ(prog_state().pos.offset, line(3)) << "stopped after the STOP";
    // The function adds its inputs, 1 + 2 = 3. The 3 replaces both of them above the caller's 3
    // and 4, T is repeated, and LASTx is the caller's old X, 1.
    EXPECT_EQ(levels(), (std::vector<int>{3, 3, 4, 4}));
    EXPECT_EQ(lastx(), 1);
    // The return must also have removed the hidden "STK", so no local is left behind.
    EXPECT_EQ(local_var_count(), 0);
}
