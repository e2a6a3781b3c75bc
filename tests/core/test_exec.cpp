// The checked call of handlers and the handling of their results, with
// handlers bound for the test and the neighbours' stand-ins as controls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "equations/eqn_list.h"
#include "equations/eqn_state.h"
#include "core/command_table.h"
#include "core/exec.h"
#include "core/run_loop.h"
#include "core/reentry_recorder.h"
#include "display/disp_error.h"
#include "equations/eqn_data.h"
#include "numbers/value.h"
#include "program_fixture.h"

namespace {

// The tests cover both sides of running a command. exec_invoke checks the stack depth and the
// kinds of the arguments before it calls a handler, and exec_handle_result turns the returned code
// into a running state, a program position, flags and a message. counting_handler takes the place
// of real handlers and leaves its traces in these globals, which the fixture resets before each
// test. The table tests share one program or stack, so they set the state they depend on again for
// every row. The last tests follow an error into the equation text, the error record and the
// printer.
int handler_calls = 0;
CommandArg *handler_arg = nullptr;
ErrorCode handler_answer = E_NONE;
// Every command bound in a test gets this one function, so the count tells whether a handler ran
// but not which command it was for. The argument is kept as a pointer to the caller's object and
// is of use only while that object lives.
ErrorCode counting_handler(CommandArg *arg) {
    handler_calls++;
    handler_arg = arg;
    return handler_answer;
}

// Looks commands up by name. The invoke test asserts that the number is not negative before it
// binds a handler to it.
int cmd(const char *name) { return key_find_command_by_name(name, static_cast<int>(std::strlen(name))); }

class ExecTest : public ProgramTest {
protected:
    // The base fixture goes first and the executor's own state after it. The handler table, the
    // single-step state and the custom text outlive a test, so they are put back here and not
    // assumed.
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_TRUE(disp_set_size(DISP_DEFAULT_ROWS, DISP_DEFAULT_COLS));
        disp_clear_messages();
        command_reset_handlers();
        eqn_reset();
        exec_set_single_step(false);
        exec_set_step_offset(-1);
        exec_set_custom_text("", 0);
        handler_calls = 0;
        handler_arg = nullptr;
        handler_answer = E_NONE;
    }
    void TearDown() override {
        // Bindings change the shared command table; left in place, they would make later tests
        // call counting_handler instead of the real command.
        command_reset_handlers();
        eqn_reset();
        exec_set_single_step(false);
        disp_clear_messages();
        ProgramTest::TearDown();
    }

    static void bind(int command) {
        CommandBinding b{command, counting_handler};
        ASSERT_TRUE(command_bind_handlers(&b, 1));
    }
    // Gives an empty string for a row without a message, so the tables can compare "nothing shown"
    // like any other text. Both the row count and the vector's size are checked before the access.
    static std::string message(int row) {
        return row < disp_screen().message_rows && row < static_cast<int>(disp_screen().messages.size())
                   ? disp_screen().messages[static_cast<size_t>(row)] : std::string();
    }
};

// ---- exec_invoke ---------------------------------------------------------------------

// What a test stack holds, deepest first.
enum Item { R_, C_, CM, S_, L_, D_ };

// Each call makes a new value, which the test pushes at once and does not free itself. The return
// after the switch is for a value outside the enumeration.
Value *make_item(Item item) {
    switch (item) {
    case R_: return val_new_real(R(1));
    case C_: return val_new_complex(R(1), R(2));
    case CM: return val_new_complex_matrix(1, 1);
    case S_: return val_new_string("A", 1);
    case L_: return val_new_list(0);
    case D_: return val_new_dir_ref(2);
    }
    return nullptr;
}

struct InvokeCase {
    const char *why;
    // When false, the stack has its four levels from the start, so + works with nothing pushed,
    // while $N, which needs six, fails however many are pushed. When true, only what was pushed
    // counts.
    bool dynamic;
    std::vector<Item> items;  // pushed in order: the last is X
    const char *command;
    ErrorCode expected;
};

// Depth is judged before kinds, and X before Y. With a string in Y and a list in X, + answers
// Invalid Type because of X; swapped, the string in X gives Alpha Data Is Invalid. COMPLEX varies
// with X: one real is too few because it needs a partner, while one complex is enough.
TEST_F(ExecTest, InvokeChecksDepthThenKindsXFirst) {
    const InvokeCase cases[] = {
        {"four levels: + on a fresh stack", false, {}, "+", E_NONE},
        {"four levels: COMPLEX", false, {}, "COMPLEX", E_NONE},
        {"four levels: six items never fit", false, {R_, R_, R_, R_}, "$N", E_TOO_FEW_ARGUMENTS},
        {"four levels: kinds still checked", false, {S_}, "SIN", E_ALPHA_DATA_IS_INVALID},
        {"dynamic: + with one item", true, {R_}, "+", E_TOO_FEW_ARGUMENTS},
        {"dynamic: + with two", true, {R_, R_}, "+", E_NONE},
        {"dynamic: $N with five", true, {R_, R_, R_, R_, R_}, "$N", E_TOO_FEW_ARGUMENTS},
        {"dynamic: $N with six", true, {R_, R_, R_, R_, R_, R_}, "$N", E_NONE},
        {"dynamic: COMPLEX on empty", true, {}, "COMPLEX", E_TOO_FEW_ARGUMENTS},
        {"dynamic: COMPLEX of one real", true, {R_}, "COMPLEX", E_TOO_FEW_ARGUMENTS},
        {"dynamic: COMPLEX of one complex", true, {C_}, "COMPLEX", E_NONE},
        {"dynamic: COMPLEX of one complex matrix", true, {CM}, "COMPLEX", E_NONE},
        {"dynamic: COMPLEX of two strings", true, {S_, S_}, "COMPLEX", E_NONE},
        {"dynamic: CLST with nothing", true, {}, "CLST", E_NONE},
        {"SIN of a string", true, {S_}, "SIN", E_ALPHA_DATA_IS_INVALID},
        {"SIN of a list", true, {L_}, "SIN", E_INVALID_TYPE},
        {"SIN of a directory reference", true, {D_}, "SIN", E_INVALID_TYPE},
        {"CLX takes a reference (unchecked)", true, {D_}, "CLX", E_NONE},
        {"+ string in Y, real in X", true, {S_, R_}, "+", E_ALPHA_DATA_IS_INVALID},
        {"+ string in Y, list in X: X decides", true, {S_, L_}, "+", E_INVALID_TYPE},
        {"+ list in Y, string in X: X decides", true, {L_, S_}, "+", E_ALPHA_DATA_IS_INVALID},
        {"X<>Y takes anything", true, {L_, S_}, "X<>Y", E_NONE},
        {"X=0? of a complex", true, {C_}, "X=0?", E_INVALID_TYPE},
        {"X=0? of a string", true, {S_}, "X=0?", E_ALPHA_DATA_IS_INVALID},
        {"only the consumed levels count", true, {L_, R_}, "SIN", E_NONE},
    };
    for (const InvokeCase &c : cases) {
        SCOPED_TRACE(c.why);
        // Set before stack_init, so that the stack is built in the mode the case asks for.
        flag_put(FLAG_DYNAMIC_STACK, c.dynamic);
        ASSERT_EQ(stack_init(), E_NONE);
        for (Item item : c.items) ASSERT_EQ(stack_push_quiet(make_item(item)), E_NONE);
        int n = cmd(c.command);
        ASSERT_GE(n, 0);
        bind(n);
        handler_calls = 0;
        handler_answer = E_NONE;
        CommandArg arg;
        EXPECT_EQ(exec_invoke(n, &arg), c.expected);
        // A refused command must not reach its handler at all; an error code returned after the
        // call would not be enough.
        EXPECT_EQ(handler_calls, c.expected == E_NONE ? 1 : 0);
        command_reset_handlers();
    }
}

TEST_F(ExecTest, InvokeHandsOverTheArgumentAndTheHandlersResult) {
    ASSERT_EQ(stack_init(), E_NONE);
    bind(CMD_GTO);
    CommandArg arg = arg_num(7);
    // A code that the checks in front of the handler have no reason to give, so seeing it come
    // back shows that the handler's own result is passed on.
    handler_answer = E_LABEL_NOT_FOUND;
    EXPECT_EQ(exec_invoke(CMD_GTO, &arg), E_LABEL_NOT_FOUND);
    // The address is compared, not the content: the handler must get the caller's argument itself
    // and not a copy.
    EXPECT_EQ(handler_arg, &arg);
}

TEST_F(ExecTest, InvokeRefusesWhatHasNoHandler) {
    ASSERT_EQ(stack_init(), E_NONE);
    CommandArg arg;
    // The last three are outside the table: one below, the first past the end, and one far beyond.
    // They must be refused before the number is used as an index. The others are valid numbers
    // without a handler.
    for (int n : {151, 226, 332, 333, 10, 11, 163, -1, CMD_COUNT, 1 << 20})
        EXPECT_EQ(exec_invoke(n, &arg), E_INTERNAL_ERROR) << n;
}

TEST_F(ExecTest, CommandNumbersAKeyCodeMayStart) {
    // -1 and CMD_COUNT are outside the table; the other five are commands in it that a key code
    // must not start.
    for (int n : {-1, CMD_COUNT, 10, 11, 163, 202, 371}) EXPECT_FALSE(exec_command_number_is_invocable(n)) << n;
    // Being allowed here does not mean having a handler: 151, 226 and 333 are accepted, yet
    // exec_invoke refuses them in the test above.
    for (int n : {0, 69, 114, 150, 151, 162, 226, 305, 333, 569}) EXPECT_TRUE(exec_command_number_is_invocable(n)) << n;
    // Every handler-less command is either started by the key paths or a
    // state only they set: nothing is left unclassified.
    int states = 0;
    for (int n = 0; n < CMD_COUNT; n++)
        if (!command_table[n].handler && !exec_command_number_is_invocable(n)) states++;
    // Equals the number of in-range commands refused at the top of this test. A new command
    // without a handler that is not allowed to start from a key raises the count and has to be
    // classified.
    EXPECT_EQ(states, 5);
}

// ---- exec_handle_result ----------------------------------------------------------------

enum Context { RUN, SST, KEY };

// One row holds the situation before the call, then the expected state after it. The context is
// expressed through the running and single-step states; KEY means neither is set.
struct ResultCase {
    const char *why;
    Context context;
    ErrorCode code;
    bool flag25;
    int marker;            // solver or plot marker on the return stack, 0 none
    // Handed to the recorder, which answers with it in place of the solver or the plot. It matters
    // only in rows where the error is passed on to an evaluation.
    ErrorCode reentry;     // what the solver or renderer answers
    int pos;               // -2: the step after; else the position given
    // expected
    int ret;
    int pos_after;         // -2: unchanged
    bool running_after;
    // Each row starts with the flag clear and the pending state true, so a set flag afterwards
    // means that the pending state was taken over.
    bool lifted;           // flag 30 took lift_disable_pending
    bool flag25_after;
    const char *shown;     // top-row message, none for nothing
    // Small codes are kept as their number. Others give -1, and their text is then found in the
    // custom error text.
    int last_error_after;
    const char *kept_text; // custom_error_text afterwards, none: not checked
};

// The program: CLX at 0, ENTER at 2, END at 4; the step at 0 was executed.
constexpr int STEP = 0, NEXT = 2, END_AT = 4, PAST = 6;

// Examples from the table: code 13 in a run at offset 2 skips ENTER and lands on 4, but at 4 it
// stays, since END is not skipped. From the keyboard the same code only shows "No". Error 3 in a
// run returns to offset 0 and stops; with flag 25 set, the run goes on from offset 2, the flag is
// cleared and last_error becomes 3.
TEST_F(ExecTest, ResultDecisions) {
    const ResultCase cases[] = {
        // running
        {"run 0 goes on", RUN, 0, false, 0, 0, NEXT, 1, -2, true, true, false, nullptr, 0, nullptr},
        {"run 12 goes on", RUN, 12, false, 0, 0, NEXT, 1, -2, true, true, false, nullptr, 0, nullptr},
        {"run 29 counts as 0", RUN, 29, false, 0, 0, NEXT, 1, -2, true, true, false, nullptr, 0, nullptr},
        {"run 13 skips the next step", RUN, 13, false, 0, 0, NEXT, 1, END_AT, true, true, false, nullptr, 0, nullptr},
        {"run 13 does not skip END", RUN, 13, false, 0, 0, END_AT, 1, END_AT, true, true, false, nullptr, 0, nullptr},
        {"run 14 stops quietly", RUN, 14, false, 0, 0, NEXT, 0, -2, false, true, false, nullptr, 0, nullptr},
        {"run 14 past the end: line 0", RUN, 14, false, 0, 0, PAST, 0, -1, false, true, false, nullptr, 0, nullptr},
        {"run 32 decides nothing", RUN, 32, true, 0, 0, NEXT, 0, -2, true, false, true, nullptr, 0, nullptr},
        {"run error stops on the failing line", RUN, 3, false, 0, 0, NEXT, 0, STEP, false, false, false, "Divide by 0", 0, nullptr},
        {"run flag 25 swallows one error", RUN, 3, true, 0, 0, NEXT, 1, -2, true, false, false, nullptr, 3, nullptr},
        {"run flag 25 keeps a long code's text", RUN, 15, true, 0, 0, NEXT, 1, -2, true, false, false, nullptr, -1, "Label Not Found"},
        {"run flag 25 keeps a custom error", RUN, -1, true, 0, 0, NEXT, 1, -2, true, false, false, nullptr, -1, "MINE"},
        {"run flag 25 leaves 37", RUN, 37, true, 0, 0, NEXT, 0, STEP, false, false, true, "Suspicious OFF", 0, nullptr},
        {"run flag 25 leaves 39", RUN, 39, true, 0, 0, NEXT, 0, STEP, false, false, true, "Number Too Large", 0, nullptr},
        {"run flag 25 leaves 40", RUN, 40, true, 0, 0, NEXT, 0, STEP, false, false, true, "Number Too Small", 0, nullptr},
        {"run custom error shown", RUN, -1, false, 0, 0, NEXT, 0, STEP, false, false, false, "MINE", 0, nullptr},
        {"run evaluation recovers", RUN, 3, false, -5, 0, NEXT, 0, -2, true, false, false, nullptr, 0, nullptr},
        {"run evaluation goes on (29)", RUN, 24, false, -5, 29, NEXT, 0, -2, true, false, false, nullptr, 0, nullptr},
        {"run plot done (14)", RUN, 25, false, -5, 14, NEXT, 0, -2, false, false, false, nullptr, 0, nullptr},
        {"run evaluation gives up", RUN, 5, false, -5, 51, NEXT, 0, -2, false, false, false, "No Solution Found", 0, nullptr},
        {"run evaluation cannot absorb 4", RUN, 4, false, -5, 0, NEXT, 0, STEP, false, false, false, "Invalid Type", 0, nullptr},
        {"run evaluation cannot absorb 39", RUN, 39, false, -5, 0, NEXT, 0, STEP, false, false, false, "Number Too Large", 0, nullptr},
        {"run flag 25 before the evaluation", RUN, 2, true, -5, 0, NEXT, 1, -2, true, false, false, nullptr, 2, nullptr},
        // single step by hand
        {"sst 0", SST, 0, false, 0, 0, NEXT, 0, -2, false, true, false, nullptr, 0, nullptr},
        {"sst 12 shows nothing", SST, 12, false, 0, 0, NEXT, 0, -2, false, true, false, nullptr, 0, nullptr},
        {"sst 13 skips", SST, 13, false, 0, 0, NEXT, 0, END_AT, false, true, false, nullptr, 0, nullptr},
        {"sst 13 on END", SST, 13, false, 0, 0, END_AT, 0, END_AT, false, true, false, nullptr, 0, nullptr},
        {"sst 0 past the end: line 0", SST, 0, false, 0, 0, PAST, 0, -1, false, true, false, nullptr, 0, nullptr},
        {"sst 14 past the end: line 0", SST, 14, false, 0, 0, PAST, 0, -1, false, true, false, nullptr, 0, nullptr},
        {"sst error", SST, 2, false, 0, 0, NEXT, 0, STEP, false, false, false, "Out of Range", 0, nullptr},
        {"sst flag 25 swallows 37", SST, 37, true, 0, 0, NEXT, 0, -2, false, false, false, nullptr, -1, "Suspicious OFF"},
        {"sst flag 25 leaves 40", SST, 40, true, 0, 0, NEXT, 0, STEP, false, false, true, "Number Too Small", 0, nullptr},
        {"sst evaluation recovers", SST, 5, false, -5, 29, NEXT, 0, -2, false, false, false, nullptr, 0, nullptr},
        {"sst evaluation gives up", SST, 5, false, -5, 51, NEXT, 0, -2, false, false, false, "No Solution Found", 0, nullptr},
        // keyboard
        {"key 0", KEY, 0, false, 0, 0, NEXT, 0, -2, false, true, false, nullptr, 0, nullptr},
        {"key 29 starts running", KEY, 29, false, 0, 0, NEXT, 0, -2, true, true, false, nullptr, 0, nullptr},
        {"key Yes is shown", KEY, 12, false, 0, 0, NEXT, 0, -2, false, true, false, "Yes", 0, nullptr},
        {"key No is shown", KEY, 13, false, 0, 0, NEXT, 0, -2, false, true, false, "No", 0, nullptr},
        {"key 14 shows nothing", KEY, 14, false, 0, 0, NEXT, 0, -2, false, true, false, nullptr, 0, nullptr},
        {"key 32 shows nothing", KEY, 32, false, 0, 0, NEXT, 0, -2, false, false, false, nullptr, 0, nullptr},
        {"key error keeps the position", KEY, 2, false, 0, 0, NEXT, 0, -2, false, false, false, "Out of Range", 0, nullptr},
        {"key flag 25 swallows 39", KEY, 39, true, 0, 0, NEXT, 0, -2, false, false, false, nullptr, -1, "Number Too Large"},
        {"key flag 25 swallows 37", KEY, 37, true, 0, 0, NEXT, 0, -2, false, false, false, nullptr, -1, "Suspicious OFF"},
        {"key flag 25 and a Yes", KEY, 12, true, 0, 0, NEXT, 0, -2, false, true, true, "Yes", 0, nullptr},
        {"key errors never reach the evaluation", KEY, 3, false, -5, 0, NEXT, 0, -2, false, false, false, "Divide by 0", 0, nullptr},
    };
    append(cmd("CLX"), arg_none());
    append(1, arg_none());         // ENTER
    // The offsets in the table rest on this layout: two steps of 2 and an END of 2 make 6. If the
    // encoding changes, the test stops here and not in dozens of rows.
    ASSERT_EQ(prog_current()->code_length, PAST);
    for (const ResultCase &c : cases) {
        SCOPED_TRACE(c.why);
        disp_clear_messages();
        eqn_reset();
        if (c.marker) {
            // Pushed in the place of a program number, where the negative value identifies an
            // evaluation and not a program to return to.
            ASSERT_EQ(rtn_push(0, c.marker, -1), E_NONE);
        }
        // Started anew for each row, so that the marker and the failed flag checked further down
        // belong to this row.
        reentry_recorder.start(c.reentry);   // the decision alone, no function run
        // Gives rows with code -1 a text to show or keep, and lets the others reveal whether the
        // text was replaced.
        exec_set_custom_text("MINE", 4);
        exec_set_last_error(0);
        flag_put(FLAG_ERROR_IGNORE, c.flag25);
        flag_clear(FLAG_LIFT_DISABLED);
        // Opposite to the flag cleared just above; with equal values, a transfer could not be told
        // from no transfer.
        exec_pend_lift_disable(true);
        eng_set_running(c.context == RUN);
        exec_set_single_step(c.context == SST);
        // The line that was executed, and the one an error returns to. The position set next has
        // already moved on, as it has when a handler returns.
        exec_set_step_offset(STEP);
        prog_set_offset(c.pos);

        EXPECT_EQ(exec_handle_result(c.code), c.ret);
        EXPECT_EQ(prog_state().pos.offset, c.pos_after == -2 ? c.pos : c.pos_after);
        EXPECT_EQ(exec_program_running(), c.running_after);
        EXPECT_EQ(flag_byte(FLAG_LIFT_DISABLED), c.lifted ? 1 : 0);
        EXPECT_EQ(flag_is_set(FLAG_ERROR_IGNORE), c.flag25_after);
        EXPECT_EQ(message(0), c.shown ? c.shown : "");
        EXPECT_EQ(exec_state().last_error, c.last_error_after);
        if (c.kept_text) {
            EXPECT_EQ(std::string(exec_state().custom_error_text, static_cast<size_t>(exec_state().custom_error_length)), c.kept_text);
        }
        // An evaluation absorbs an error only in a run or a single step, with its marker on the
        // stack and flag 25 off, and only for these five codes. The rows with codes 4 and 39 show
        // errors that it cannot absorb.
        bool recovers = c.context != KEY && c.marker && !c.flag25 &&
                        (c.code == 2 || c.code == 3 || c.code == 5 || c.code == 24 || c.code == 25);
        // A run that stops with an error a plot cannot absorb ends the plot's chain.
        const bool abandoned = c.context == RUN && c.marker == -5 && !recovers && !c.flag25;
        // The marker is gone when the evaluation took the error or the plot's chain was ended. It
        // stays when flag 25 swallowed the error first, and for errors from the keyboard.
        EXPECT_EQ(rtn_depth(), c.marker && !recovers && !abandoned ? 1 : 0) << "the unwind pops the marker";
        if (recovers) {
            EXPECT_EQ(reentry_recorder.marker, c.marker);
            // The evaluation has to learn that its function failed at this point and did not
            // deliver a value.
            EXPECT_TRUE(reentry_recorder.failed);
        }
        // Some rows leave their marker behind, and it would change the next row's outcome and
        // depth.
        dir_clear_return_stack();
    }
}

TEST_F(ExecTest, FailingCommandKeepsTheLiftState) {
    // A set flag 30 survives an error with the pending state clear, in every context.
    for (Context context : {RUN, SST, KEY}) {
        // The flag is set and the pending state is clear. The error must leave the flag at 1; the
        // successful result that follows takes the pending state over and brings it to 0.
        flag_set(FLAG_LIFT_DISABLED);
        exec_pend_lift_disable(false);
        eng_set_running(context == RUN);
        exec_set_single_step(context == SST);
        exec_handle_result(E_INVALID_TYPE);
        EXPECT_EQ(flag_byte(FLAG_LIFT_DISABLED), 1) << context;
        exec_handle_result(E_NONE);   // from the keyboard now, or on SST
        EXPECT_EQ(flag_byte(FLAG_LIFT_DISABLED), 0) << context;
    }
}

// Flag 25 covers one error. The first, in the step at 0, is swallowed and the run goes on from
// offset 2. The second, in the step at 2, finds the flag used up, so the run stops, the position
// goes back from 4 to 2 and the message appears.
TEST_F(ExecTest, SecondErrorAfterFlag25StopsTheProgram) {
    append(cmd("CLX"), arg_none());
    eng_set_running(true);
    flag_set(FLAG_ERROR_IGNORE);
    exec_set_step_offset(0);
    prog_set_offset(2);
    EXPECT_EQ(exec_handle_result(E_DIVIDE_BY_0), 1);
    EXPECT_EQ(message(0), "");
    exec_set_step_offset(2);
    prog_set_offset(4);
    EXPECT_EQ(exec_handle_result(E_DIVIDE_BY_0), 0);
    EXPECT_FALSE(exec_program_running());
    EXPECT_EQ(prog_state().pos.offset, 2);
    EXPECT_EQ(message(0), "Divide by 0");
}

// The program line of a compiled equation whose text position is pos.
static int line_at_text_pos(const EqnRecord *r, int pos) {
    // Searches from the text position back to a program line, the reverse of what the map offers.
    // The first match wins. The limit of 199 lines is ample for the short equation used here, and
    // the caller asserts that the result is not -1.
    for (int line = 1; line < 200; line++)
        if (eqn_find_text_pos(r->line_map, line) == pos) return line;
    return -1;
}

TEST_F(ExecTest, ErrorInAnEquationShowsWhereInItsText) {
    const std::string text = "SIN(X)+COS(Y)*TAN(Z)+LN(W)";
    int error_pos;
    EquationValue *eq = val_new_equation(text.data(), static_cast<int>(text.size()), false, &error_pos);
    ASSERT_NE(eq, nullptr);
    const int slot = eq->eqn->slot;
    // Position 11 is the Y in COS(Y): SIN(X)+ takes 0 to 6 and COS( takes 7 to 10.
    const int line = line_at_text_pos(eq->eqn, 11);
    ASSERT_GT(line, 0) << "RCL Y, COS's argument";
    // EVAL ran the equation from line 0 of HOME's program, one call deep
    prog_set_position(ProgramPosition{2, 0, -1});
    // Comes after the position in HOME has been set, because this is the place the error must lead
    // back to. The entry pushed next stands for the call into the equation.
    rtn_save_resume_pc();
    ASSERT_EQ(rtn_push(2, 0, -1), E_NONE);
    eng_set_running(true);
    prog_set_position(ProgramPosition{DIR_EQUATIONS_ID, slot, 9});
    // The failing line comes from this step offset and not from the 9 in the position above, which
    // only places execution inside the equation.
    exec_set_step_offset(prog_line_to_offset_in(DIR_EQUATIONS_ID, slot, line));
    EXPECT_EQ(exec_handle_result(E_INVALID_TYPE), 0);
    EXPECT_EQ(message(0), "Invalid Type");
    // The row is 22 characters wide: the 8 before the error, "(X)+COS(", then the marker
    // character, then 13 from position 11 on.
    EXPECT_EQ(message(1), text.substr(3, 8) + '\6' + text.substr(11, 13));
    EXPECT_EQ(eqn_catalog_state().error_equation, slot);
    EXPECT_EQ(eqn_catalog_state().error_position, 11);
    EXPECT_EQ(rtn_depth(), 0) << "the return stack is cleared";
    EXPECT_EQ(prog_state().pos.dir, 2) << "back where the evaluation began";
    EXPECT_EQ(prog_state().pos.program, 0);
    // The saved position is used up by the return; -1 means that nothing is left to resume.
    EXPECT_EQ(rtn_state().resume_position.program, -1);
    EXPECT_FALSE(exec_program_running());
    prog_set_position(ProgramPosition{2, 0, -1});
    val_free(eq);
}

TEST_F(ExecTest, NoEquationLineOutsideDirectoryOneOrWithoutMap) {
    int error_pos;
    EquationValue *eq = val_new_equation("X+1", 3, false, &error_pos);
    ASSERT_NE(eq, nullptr);
    EqnRecord *r = eq->eqn;
    eng_set_running(true);
    exec_set_step_offset(0);
    prog_set_offset(2);
    ASSERT_EQ(rtn_push(2, 0, -1), E_NONE);
    // HOME's program is not an equation, so there is one message row and the pushed level stays.
    // An error inside an equation would have cleared the return stack.
    exec_handle_result(E_INVALID_TYPE);   // a program of HOME
    EXPECT_EQ(disp_screen().message_rows, 1);
    EXPECT_EQ(rtn_depth(), 1) << "no resume after an error outside an equation";
    dir_clear_return_stack();

    // an equation whose map was lost when it was made
    EqnLineMap *map = r->line_map;
    // Takes the map away but keeps its address, so the equation can be run without one. The error
    // must then show its message and no second row.
    r->line_map = nullptr;
    eng_set_running(true);
    prog_set_position(ProgramPosition{DIR_EQUATIONS_ID, r->slot, 2});
    exec_set_step_offset(2);
    disp_clear_messages();
    exec_handle_result(E_INVALID_TYPE);
    EXPECT_EQ(disp_screen().message_rows, 1);
    // Put back before val_free, so that the map is released along with its record.
    r->line_map = map;
    // Moves the position out of the equation's program before that equation is freed.
    prog_set_position(ProgramPosition{2, 0, -1});
    val_free(eq);
}

TEST(DispErrorLine, BlanksBeforeTheStartAndPastTheEnd) {
    char line[22];
    // There are 8 places before the marker in a row of 22. Only "A" lies before position 1, so 7
    // blanks fill the rest; the 13 places after it hold "+B" and 11 blanks. The line has no
    // terminator, which is why the string is built with its length.
    disp_error_equation_line("A+B", 3, 1, 22, line);
    EXPECT_EQ(std::string(line, 22), std::string("       A") + '\6' + "+B" + std::string(11, ' '));
    char narrow[7];   // k = 3
    // With 3 places before the marker, the row shows positions 2 to 4, "CDE", then the marker,
    // then "FGH" from position 5. Text beyond either edge is cut without a sign.
    disp_error_equation_line("ABCDEFGHIJ", 10, 5, 7, narrow);
    EXPECT_EQ(std::string(narrow, 7), std::string("CDE") + '\6' + "FGH");
}

// The rows 8 and 9 stand on either side of the limit: 8 is kept as a number and the custom text
// stays, while 9 is recorded as -1 with its message copied into the custom text. Code -1 already
// means a custom error, so its text must survive.
TEST_F(ExecTest, RecordErrorKeepsSmallCodesByNumberOthersByText) {
    struct { ErrorCode code; int kept; const char *text; } cases[] = {
        {1, 1, "MINE"}, {8, 8, "MINE"}, {-1, -1, "MINE"},
        {9, -1, "Size Error"}, {25, -1, "Invalid Forecast Model"}, {53, -1, "Next Program Locked"},
    };
    for (const auto &c : cases) {
        // Set again for each row, because a code kept by its text overwrites it.
        exec_set_custom_text("MINE", 4);
        exec_record_error(c.code);
        EXPECT_EQ(exec_state().last_error, c.kept) << c.code;
        EXPECT_EQ(std::string(exec_state().custom_error_text, static_cast<size_t>(exec_state().custom_error_length)), c.text);
    }
}

TEST_F(ExecTest, ErrorMessageIsPrintedWhileTracing) {
    flag_set(FLAG_PRINT_TRACE);
    flag_set(FLAG_PRINTER);
    disp_show_error(E_SIZE_ERROR);
    ASSERT_EQ(host_double_printed.size(), 1u);
    EXPECT_EQ(host_double_printed[0], "Size Error");
    // Program mode suppresses the printing even though both flags are set. Clearing the printer
    // flag further down does so too, so three calls leave a single printed line.
    flag_set(FLAG_PROGRAM_MODE);
    disp_show_error(E_SIZE_ERROR);
    flag_clear(FLAG_PROGRAM_MODE);
    flag_clear(FLAG_PRINTER);
    disp_show_error(E_SIZE_ERROR);
    EXPECT_EQ(host_double_printed.size(), 1u);
    // The printer conditions do not affect the display: the message appears there whether it is
    // printed or not.
    EXPECT_EQ(message(0), "Size Error");
    disp_show_error(999);   // no such code
    EXPECT_EQ(message(0), "Internal Error");
}

} // namespace
