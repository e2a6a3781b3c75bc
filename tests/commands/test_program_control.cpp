// Program control: the loop counters, skipping, calls and their limit,
// functions with their own stack, raised errors, INPUT, VIEW, PROMPT and
// OFF, each through programs pasted and run as the user runs them.
#include "commands/program_control.h"
#include "commands/program_run_fixture.h"
#include "core/eng.h"
#include "commands/program_extensions.h"
#include "core/program_fixture.h"
#include "core/run_loop.h"

namespace {

// ---- ISG and DSE -----------------------------------------------------------------------
struct CounterCase {
    // True steps the counter with ISG, false with DSE.
    bool isg;
    const char *before;
    const char *after;
    // E_YES lets the line after the counter command run, E_NO makes the program skip it.
    ErrorCode answer;
};

// Calls the stepping helper directly, without a program. ISG on 1.00502 adds ii = 2 to the count
// 1, and 3 is not past fff = 5, so the answer is E_YES. DSE on 2.00101 subtracts 1 and lands on 1,
// which is no longer above fff = 1, so the answer is E_NO.
TEST(LoopCounter, StepsAndAnswers) {
    const CounterCase cases[] = {
        {true, "1.00502", "3.00502", E_YES},    // fff 5, ii 2
        {true, "5.00502", "7.00502", E_NO},     // past the final value
        {true, "4.00502", "6.00502", E_NO},     // 6 is past 5
        {true, "3.00502", "5.00502", E_YES},    // reaching the final value goes on
        {true, "-1.00502", "1.00502", E_YES},   // the count crosses zero, the fraction stays
        {true, "-5.00002", "-3.00002", E_YES},
        {true, "0", "1", E_NO},                 // ii 0 counts as 1, fff 0
        {true, "2.005", "3.005", E_YES},        // ii 0 counts as 1
        {true, "5.005", "6.005", E_NO},
        {false, "3.00101", "2.00101", E_YES},
        {false, "2.00101", "1.00101", E_NO},    // reaching the final value skips
        {false, "3.00102", "1.00102", E_NO},
        {false, "1.00002", "-1.00002", E_NO},   // the count crosses zero
        {false, "-1.00001", "-2.00001", E_NO},
        {false, "10", "9", E_YES},
        {false, "1", "0", E_NO},
        // Too large to step: the counter stays.
        {true, "1E40", "1E40", E_NO},
        {false, "1E40", "1E40", E_YES},
        {true, "-1E40", "-1E40", E_YES},
        {false, "-1E40", "-1E40", E_NO},
    };
    for (const CounterCase &c : cases) {
        CalcReal v = real_from_string(c.before);
        EXPECT_EQ(loop_step_counter(&v, c.isg), c.answer) << (c.isg ? "ISG " : "DSE ") << c.before;
        double expected = real_to_double(real_from_string(c.after));
        // The tolerance grows with the value because a binary build cannot hold fractions such as
        // .00502 exactly. Decimal builds must also match digit for digit.
        EXPECT_NEAR(real_to_double(v), expected, 1e-12 * (1 + __builtin_fabs(expected)))
            << (c.isg ? "ISG " : "DSE ") << c.before;
#if !VORNAK_BINARY
        EXPECT_TRUE(real_eq(v, real_from_string(c.after))) << "exact: " << c.before;
#endif
    }
}

using ProgramControl = ProgramRun;

// Runs ISG and DSE on each kind of place a counter can live in: a register, a named variable, an
// indirect register and a stack level. The cases share their registers and variables, so their
// order and number decide the final values checked after the loop.
TEST_F(ProgramControl, CounterPlaces) {
    RealMatrixValue *regs = val_as_real_matrix(var_find_regs());
    ASSERT_NE(regs, nullptr);
    val_matrix_set_number(regs, 3, real_from_string("1.00502"));
    ASSERT_EQ(val_matrix_set_text(regs, 4, "AB", 2), 1);
    store("C", val_new_real(real_from_int(7)));
    store("S", val_new_string("AB", 2));
    struct { const char *listing; ErrorCode error; } cases[] = {
        {"ISG 03", E_NONE},
        {"ISG 04", E_ALPHA_DATA_IS_INVALID},   // a text register
        {"ISG 99", E_SIZE_ERROR},
        {"DSE \"C\"", E_NONE},
        {"DSE \"S\"", E_ALPHA_DATA_IS_INVALID},
        {"DSE \"NONE\"", E_NONEXISTENT},
        {"ISG IND ST X", E_NONE},   // X = 3: register 3
    };
    for (const auto &c : cases) {
        // X must be 3 before each case: the last one reads its register number from there, and the
        // check after the loop expects to find X untouched.
        stack_push(val_new_real(real_from_int(3)));
        // With flag 25 set, an error is recorded in last_error instead of ending the run. An
        // ignored error clears the flag, so it has to be set again for each case.
        flag_set(FLAG_ERROR_IGNORE);
        exec_set_last_error(E_NONE);
        paste_and_run(std::string("LBL \"T\"\n") + c.listing + "\nEND\n");
        // The E_SIZE_ERROR row stands for an error reported as E_CUSTOM: both sides are mapped to
        // -1 for it. The other rows compare the codes themselves.
        EXPECT_EQ(exec_state().last_error == E_CUSTOM ? -1 : exec_state().last_error, c.error == E_SIZE_ERROR ? -1 : c.error) << c.listing;
        flag_clear(FLAG_ERROR_IGNORE);
    }
    // Both ISG 03 and ISG IND ST X reach register 3, so it goes 1.00502, 3.00502, 5.00502.
    EXPECT_NEAR(reg(3), 5.00502, 1e-12) << "stepped twice";
    EXPECT_EQ(x(), 3);
    bool in_scope;
    EXPECT_EQ(real_to_double(val_as_real(var_find("C", 1, &in_scope))->x), 6);
    // ST X on a string
    stack_push(val_new_string("X", 1));
    // Flag 25 is clear by now, so the error ends the run and its text can be read from the
    // display.
    paste_and_run("LBL \"T\"\nISG ST X\nEND\n");
    EXPECT_EQ(message(), "Alpha Data Is Invalid");
}

// ---- skipping, calls, returns -----------------------------------------------------------
TEST_F(ProgramControl, NoSkipsTheNextLineButNeverEnd) {
    // x and y are the levels X and Y after the run; a skipped 2 leaves the 3 directly above the 1.
    // In the last row ISG takes 1.001 to 2, past fff = 1, so GTO 05 is skipped and 7 lands on the
    // 1.001 that STO left in X.
    struct { const char *listing; double x, y; } cases[] = {
        {"LBL \"T\"\n1\nSKIP\n2\n3\nEND\n", 3, 1},
        {"LBL \"T\"\n1\nXEQ \"S\"\n2\n3\nEND\nLBL \"S\"\nSKIP\nEND\n", 3, 2},   // END is not skipped
        {"LBL \"T\"\n1\nXEQ \"N\"\n2\n3\nEND\nLBL \"N\"\nRTNNO\n", 3, 1},
        {"LBL \"T\"\n1\nXEQ \"Y\"\n2\n3\nEND\nLBL \"Y\"\nRTNYES\n", 3, 2},
        {"LBL \"T\"\n1.001\nSTO 00\nLBL 05\nISG 00\nGTO 05\n7\nEND\n", 7, 1.001},
    };
    for (const auto &c : cases) {
        // Gives every listing a fresh engine. googletest has already run SetUp once before the
        // body and runs TearDown once after it, which is why the loop is followed by one more
        // SetUp.
        SetUp();
        paste_and_run(c.listing);
        EXPECT_EQ(message(), "") << c.listing;
        EXPECT_EQ(x(), c.x) << c.listing;
        EXPECT_EQ(x(1), c.y) << c.listing;
        TearDown();
    }
    SetUp();
    // From the keyboard these have no caller to answer.
    const struct { int command, number; } keyboard[] = {
        {CMD_RTNYES, 0}, {CMD_RTNNO, 0}, {CMD_FUNC, 11}, {CMD_RTNERR, 3}};
    for (const auto &k : keyboard) {
        CommandArg arg;
        arg.kind = AK_NUMBER;
        arg.payload.num = k.number;
        EXPECT_EQ(exec_invoke(k.command, &arg), E_RESTRICTED_OPERATION) << k.command;
    }
}

TEST_F(ProgramControl, CallsNestTo1024AndTheFailingCallLeavesNoFrame) {
    paste_and_run("LBL \"R\"\nXEQ \"R\"\nEND\n");
    EXPECT_EQ(message(), "RTN Stack Full");
    EXPECT_EQ(rtn_depth(), RTN_MAX_DEPTH);
    EXPECT_FALSE(exec_program_running());
    EXPECT_EQ(prog_offset_to_line(prog_state().pos.offset), 2) << "the failing XEQ stays the current line";
    // RTN from the keyboard clears the return stack and goes to line 0.
    CommandArg none;
    EXPECT_EQ(exec_invoke(CMD_RTN, &none), E_NONE);
    EXPECT_EQ(rtn_depth(), 0);
    EXPECT_EQ(prog_state().pos.offset, -1);

    // A call to a missing label must not leave a frame behind either.
    paste_and_run("LBL \"Q\"\nXEQ \"NONE\"\nEND\n");
    EXPECT_EQ(message(), "Label Not Found");
    EXPECT_EQ(rtn_depth(), 0);
}

TEST_F(ProgramControl, XeqFromTheKeyboardStartsAtTheLabel) {
    int p = paste("LBL A\n5\nEND\n");
    // A local label is looked for in the current program, so the position has to be in the pasted
    // one first.
    prog_set_position(ProgramPosition{dir_home_dir()->id, p, -1});
    CommandArg a;
    a.kind = AK_LOCAL_LABEL;
    a.payload.letter = 'A';
    // exec_invoke only moves to the label and answers E_RUN. The program starts when that result
    // is handed to exec_handle_result, and drv_run then carries it through.
    EXPECT_EQ(exec_invoke(CMD_XEQ, &a), E_RUN);
    exec_handle_result(E_RUN);
    drv_run();
    EXPECT_EQ(x(), 5);
    a.payload.letter = 'B';
    int before = prog_state().pos.offset;
    EXPECT_EQ(exec_invoke(CMD_XEQ, &a), E_LABEL_NOT_FOUND);
    EXPECT_EQ(prog_state().pos.offset, before);
}

// ---- FUNC --------------------------------------------------------------------------------
TEST_F(ProgramControl, FunctionGivesItsResultOneLevelLower) {
    for (bool dynamic : {false, true}) {
        SetUp();
        flag_put(FLAG_DYNAMIC_STACK, dynamic);
        // The stack is set up again after the flag changes, so that it starts out in the chosen
        // mode.
        stack_init();
        paste_and_run("LBL \"T\"\n1\n2\n4\n5\nXEQ \"F\"\nEND\nLBL \"F\"\nFUNC 21\n+\nRTN\n");
        EXPECT_EQ(message(), "") << dynamic;
        EXPECT_EQ(x(), 9) << dynamic;
        EXPECT_EQ(x(1), 2) << dynamic;
        EXPECT_EQ(x(2), 1) << dynamic;
        EXPECT_EQ(lastx(), 5) << "the first input" << dynamic;
        // The dynamic stack holds just the three items 1, 2 and 9, so its top index is 2. The
        // four-level stack has to fill T with something.
        if (dynamic) EXPECT_EQ(stack_top_index(), 2);
        else EXPECT_EQ(x(3), 1) << "T duplicated on the drop";
        TearDown();
    }
    SetUp();
    paste_and_run("LBL \"T\"\n1\nFUNC 11\nFUNC 11\nEND\n");
    EXPECT_EQ(message(), "Invalid Context");
}

// ---- errors ------------------------------------------------------------------------------
TEST_F(ProgramControl, RaiseFlag25ErrnoAndErrmsg) {
    paste_and_run("LBL \"T\"\nRAISE 3\n1\nEND\n");
    EXPECT_EQ(message(), "Divide by 0");
    EXPECT_NE(x(), 1) << "stopped at the RAISE";

    flag_set(FLAG_ERROR_IGNORE);
    paste_and_run("LBL \"U\"\nRAISE 3\nERRNO\nERRMSG\nEND\n");
    EXPECT_EQ(message(), "");
    // Ignoring one error uses the flag up, so the later cases set it again.
    EXPECT_FALSE(flag_is_set(FLAG_ERROR_IGNORE));
    EXPECT_EQ(x(1), 3);
    EXPECT_EQ(text_of(level(0)), "Divide by 0");

    store("E", val_new_string("BAD INPUT", 9));
    paste_and_run("LBL \"V\"\nRAISE IND \"E\"\nEND\n");
    EXPECT_EQ(message(), "BAD INPUT");
    flag_set(FLAG_ERROR_IGNORE);
    paste_and_run("LBL \"W\"\nRAISE IND \"E\"\nERRMSG\nERRNO\nEND\n");
    EXPECT_EQ(message(), "");
    EXPECT_EQ(text_of(level(0)), "BAD INPUT");
    // For an error raised from a text, ERRNO gives the text too, as there is no number to give.
    EXPECT_EQ(text_of(level(1)), "BAD INPUT");

    paste_and_run("LBL \"X\"\n2\nRAISE 0\n9\nRAISE IND ST X\nEND\n");
    EXPECT_EQ(message(), "Invalid Data");
    // X held 9 when RAISE IND ST X failed. Finding 2 below it shows that the program went past
    // RAISE 0 and pushed the 9.
    EXPECT_EQ(x(1), 2) << "RAISE 0 does nothing";
}

TEST_F(ProgramControl, RtnerrRaisesInTheCaller) {
    paste_and_run("LBL \"T\"\n1\nXEQ \"E\"\n2\nEND\nLBL \"E\"\nRTNERR 5\nEND\n");
    EXPECT_EQ(message(), "Invalid Data");
    EXPECT_EQ(rtn_depth(), 0);
    // The listing pastes two programs, T and then E, so T is the last but one.
    EXPECT_EQ(prog_state().pos.program, dir_home_dir()->program_count - 2) << "the error shows at the caller's line";
    // With flag 25 set, the caller ignores the error that RTNERR raised and goes on: it pushes 2,
    // and ERRNO then puts 5 above it.
    flag_set(FLAG_ERROR_IGNORE);
    paste_and_run("LBL \"U\"\n1\nXEQ \"G\"\n2\nERRNO\nEND\nLBL \"G\"\nRTNERR 5\nEND\n");
    EXPECT_EQ(message(), "");
    EXPECT_EQ(x(), 5);
    EXPECT_EQ(x(1), 2);
}

// ---- INPUT, VIEW, AVIEW, PROMPT -----------------------------------------------------------
TEST_F(ProgramControl, InputStopsAndStoresWhenResumed) {
    paste_and_run("LBL \"T\"\nINPUT \"N\"\nRCL \"N\"\n2\n*\nEND\n");
    EXPECT_FALSE(exec_program_running());
    EXPECT_EQ(x(), 0) << "a missing variable shows 0";
    EXPECT_EQ(screen_row_text(disp_screen().rows - 1), "N?0.0000");
    drv_keys("7 R/S");
    drv_run();
    EXPECT_EQ(x(), 14);
    bool in_scope;
    ASSERT_NE(var_find("N", 1, &in_scope), nullptr);
    EXPECT_EQ(real_to_double(val_as_real(var_find("N", 1, &in_scope))->x), 7);
    EXPECT_EQ(screen_row_text(disp_screen().rows - 1), "x" + std::string("{128}") + "14.0000");
}

TEST_F(ProgramControl, ViewShowsTheValueAndStopsOnlyWhenItCannotPrint) {
    RealMatrixValue *regs = val_as_real_matrix(var_find_regs());
    val_matrix_set_number(regs, 5, real_from_int(2));
    // Of the four flag pairs, just flag 21 set with the printer flag clear stops the program.
    struct { bool f21, f55; bool stops; } cases[] = {
        {false, false, false}, {true, false, true}, {true, true, false}, {false, true, false}};
    for (const auto &c : cases) {
        flag_put(21, c.f21);
        flag_put(FLAG_PRINTER, c.f55);
        host_double_printed.clear();
        // CLST clears the 1 that an earlier run may have left in X; without it a program that
        // stopped at VIEW would look as if it had reached its last line.
        paste_and_run("LBL \"T\"\nCLST\nVIEW 05\n1\nEND\n");
        EXPECT_EQ(message(), "R05=2.0000");
        EXPECT_EQ(x() != 1, c.stops) << c.f21 << c.f55;
        paste_and_run("LBL \"A\"\nCLST\n\"HI\"\nAVIEW\n1\nEND\n");
        EXPECT_EQ(message(), "HI");
        EXPECT_EQ(x() != 1, c.stops) << "AVIEW " << c.f21 << c.f55;
        paste_and_run("LBL \"P\"\nCLST\n\"ASK\"\nPROMPT\n1\nEND\n");
        EXPECT_EQ(message(), "ASK");
        EXPECT_NE(x(), 1) << "PROMPT always stops";
        drv_keys("R/S");
        drv_run();
        EXPECT_EQ(x(), 1) << "and goes on with R/S";
    }
    flag_clear(21); flag_clear(FLAG_PRINTER);
    // A value longer than the display ends in the ellipsis.
    store("LONG", val_new_string("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 26));
    CommandArg a;
    a.kind = AK_NAME;
    a.length = 4;
    // The name is copied without a terminating zero, so length must be set to match it.
    std::memcpy(a.payload.text, "LONG", 4);
    EXPECT_EQ(view_show_value(&a, false), E_NONE);
    ASSERT_EQ(message().size(), static_cast<size_t>(disp_screen().cols));
    EXPECT_EQ(static_cast<unsigned char>(message().back()), 26);
}

TEST_F(ProgramControl, ClearingTheMessageRows) {
    disp_show_message(0, "HELLO", 5, false);
    disp_set_run_col(4);
    CommandArg none;
    EXPECT_EQ(exec_invoke(CMD_CLD, &none), E_NONE);
    EXPECT_EQ(disp_screen().message_rows, 0);
    // ~4 is -5: a negative value marks the pending clear, and complementing it again gives back
    // column 4. A second CLD must therefore not complement it once more.
    EXPECT_EQ(disp_screen().run_col, ~4) << "the run indicator clears row 0 first";
    EXPECT_EQ(exec_invoke(CMD_CLD, &none), E_NONE);
    EXPECT_EQ(disp_screen().run_col, ~4) << "no message rows: left alone";
}

// ---- OFF ---------------------------------------------------------------------------------
TEST_F(ProgramControl, OffRightAfterPowerOnIsRefused) {
    int p = paste("LBL \"T\"\nOFF\nEND\n");
    // The program run at power-on starts from the current position, so it is set before the power
    // cycle.
    prog_set_position(ProgramPosition{dir_home_dir()->id, p, -1});
    flag_set(11);   // run at power-on
    flag_set(FLAG_ERROR_IGNORE);
    if (eng_power_cycle()) drv_run();
    EXPECT_EQ(message(), "Suspicious OFF");
    EXPECT_TRUE(flag_is_set(FLAG_ERROR_IGNORE)) << "not swallowed by flag 25";
    // This must still be false here, or the check after run(p) could not tell that the second OFF
    // asked to quit.
    EXPECT_FALSE(host_double_quit_requested);
    flag_clear(FLAG_ERROR_IGNORE);
    // Started by a key, OFF quits.
    run(p);
    EXPECT_TRUE(host_double_quit_requested);
}

// ---- literals, local variables, keys -------------------------------------------------------
TEST_F(ProgramControl, LiteralNaNsReportTheirError) {
    CommandArg a;
    a.kind = AK_LITERAL;
    a.number = REAL_NAN_TOO_LARGE;
    EXPECT_EQ(cmd_number_literal(&a), E_NUMBER_TOO_LARGE);
    a.number = REAL_NAN_TOO_SMALL;
    EXPECT_EQ(cmd_number_literal(&a), E_NUMBER_TOO_SMALL);
    // 0/0 gives a NaN that carries neither of the two reasons above, so there is no specific error
    // to report.
    a.number = real_div(real_from_int(0), real_from_int(0));
    EXPECT_EQ(cmd_number_literal(&a), E_INTERNAL_ERROR);
}

// S stores 42 in a local L, which goes when S returns, so RCL "L" back in T fails. LASTO and
// LXASTO read the alpha register and must leave it as it was.
TEST_F(ProgramControl, LocalVariablesVanishWithTheirLevel) {
    alpha_clear();
    alpha_append_text("ABCDEFGH", 8, false);
    paste_and_run("LBL \"T\"\nXEQ \"S\"\nRCL \"L\"\nEND\nLBL \"S\"\n42\nLSTO \"L\"\nLASTO \"A\"\nLXASTO \"B\"\n"
                  "RCL \"A\"\nRCL \"B\"\nSTO 10\nX<>Y\nSTO 11\nRTN\n");
    EXPECT_EQ(message(), "Nonexistent") << "the local went with its level";
    EXPECT_EQ(alpha(), "ABCDEFGH");
    Value *cells = var_find_regs();
    (void)cells;
    paste_and_run("LBL \"U\"\n1\nLSTO \"REGS\"\nEND\n");
    EXPECT_EQ(message(), "Restricted Operation");
    paste_and_run("LBL \"W\"\nGETKEYA\nACCEL\nEND\n");
    EXPECT_EQ(x(), 0) << "nothing typed ahead";
    EXPECT_EQ(message(), "Nonexistent");
}

}  // namespace

namespace {

// ---- positioning, pausing, key input, trace mode ------------------------------------------
TEST_F(ProgramControl, GtoDotMovesInProgramModeAndGtoDotDotStartsAProgram) {
    int p = paste("LBL \"G\"\n1\n2\n3\nEND\n");
    prog_set_position(ProgramPosition{dir_home_dir()->id, p, -1});
    CommandArg line;
    line.kind = AK_NUMBER;
    line.payload.num = 3;
    EXPECT_EQ(exec_invoke(CMD_GTO_DOT, &line), E_NONE);
    EXPECT_EQ(prog_offset_to_line(prog_state().pos.offset), 3);
    // Moving to another program first shows that a global label is found from anywhere, not just
    // in its own program.
    prog_set_position(ProgramPosition{dir_home_dir()->id, 0, -1});
    CommandArg name = arg_name("G");
    EXPECT_EQ(exec_invoke(CMD_GTO_DOT, &name), E_NONE);
    EXPECT_EQ(prog_state().pos.program, p);
    CommandArg missing = arg_name("NONE");
    EXPECT_EQ(exec_invoke(CMD_GTO_DOT, &missing), E_LABEL_NOT_FOUND);
    EXPECT_EQ(prog_state().pos.program, p) << "unchanged";
    CommandArg stack;
    stack.kind = AK_STACK;
    stack.payload.letter = 'X';
    EXPECT_EQ(exec_invoke(CMD_GTO_DOT, &stack), E_INVALID_TYPE);
    const int count = dir_home_dir()->program_count;
    CommandArg none;
    EXPECT_EQ(exec_invoke(CMD_GTO_DOT_DOT, &none), E_NONE);
    EXPECT_EQ(dir_home_dir()->program_count, count + 1);
    // Programs count from 0, so the new last one has the old count as its index.
    EXPECT_EQ(prog_state().pos.program, count);
    EXPECT_EQ(exec_invoke(CMD_GTO_DOT_DOT, &none), E_NONE);
    EXPECT_EQ(dir_home_dir()->program_count, count + 1) << "the empty last program is reused";
}

TEST_F(ProgramControl, PauseGoesOnAfterItsSecond) {
    paste_and_run("LBL \"T\"\nCLST\n1\nPSE\n2\nEND\n");
    // PSE ends the run with the pause pending; the program goes on when the 1000 ms timer fires,
    // which drv_advance brings about.
    EXPECT_TRUE(run_state().pse_active);
    EXPECT_EQ(x(), 1);
    EXPECT_EQ(host_double_timeout3_ms, 1000);
    drv_advance(1000);
    EXPECT_FALSE(run_state().pse_active);
    EXPECT_EQ(x(), 2);
    EXPECT_FALSE(exec_program_running());
}

TEST_F(ProgramControl, Getkey1IsNotStoppedByExit) {
    struct { const char *wait; bool stops; } cases[] = {{"GETKEY1", false}, {"GETKEY", true}};
    for (const auto &c : cases) {
        paste_and_run(std::string("LBL \"K\"\nCLST\n") + c.wait + "\n1\nEND\n");
        EXPECT_TRUE(run_state().getkey_waiting) << c.wait;
        drv_keys("EXIT");
        drv_run();
        EXPECT_FALSE(run_state().getkey_waiting) << c.wait;
        // 33 is the key code EXIT gives. After GETKEY1 the program goes on and pushes 1 above it;
        // after GETKEY it stops and 33 stays in X.
        EXPECT_EQ(x(c.stops ? 0 : 1), 33) << c.wait;
        EXPECT_EQ(x() == 1, !c.stops) << c.wait;
    }
}

TEST_F(ProgramControl, StraceSetsBothTraceFlags) {
    CommandArg none;
    EXPECT_EQ(exec_invoke(CMD_STRACE, &none), E_NONE);
    EXPECT_TRUE(flag_is_set(FLAG_PRINT_TRACE) && flag_is_set(FLAG_PRINT_STACK));
}

TEST_F(ProgramControl, LxastoOnAnEmptyStackLeavesItEmpty) {
    flag_set(FLAG_DYNAMIC_STACK);
    stack_init();
    alpha_clear();
    alpha_append_text("HELLO WORLD", 11, false);
    CommandArg s = arg_name("S"), t = arg_name("T");
    EXPECT_EQ(cmd_lxasto(&s), E_NONE);
    EXPECT_EQ(cmd_lasto(&t), E_NONE);
    // Both commands store a value without passing it through the visible stack, so the top index
    // stays at -1, the mark of an empty stack.
    EXPECT_EQ(stack_top_index(), -1);
    bool in_scope;
    EXPECT_EQ(text_of(var_find("S", 1, &in_scope)), "HELLO WORLD");
    // LASTO takes the first six characters, here with the trailing space, while LXASTO takes the
    // whole text.
    EXPECT_EQ(text_of(var_find("T", 1, &in_scope)), "HELLO ");
    EXPECT_EQ(alpha(), "HELLO WORLD");
    flag_clear(FLAG_DYNAMIC_STACK);
    stack_init();
}

// ---- the registers lookup -------------------------------------------------------------------
TEST_F(ProgramControl, RegistersFoundThroughPathAreLookedUpAfresh) {
    CommandArg zero;
    zero.kind = AK_NUMBER;
    zero.payload.num = 0;
    // With no registers left in the home directory, "REGS" can be found only through PATH.
    ASSERT_EQ(exec_invoke(CMD_SIZE, &zero), E_NONE);
    CommandArg p = arg_name("P");
    ASSERT_EQ(exec_invoke(CMD_CRDIR, &p), E_NONE);
    Directory *other = dir_home_dir()->subdirs[0].child;
    dir_set_current(other);
    Value *regs = val_new_real_matrix(3, 1);
    store("REGS", regs);
    dir_set_current(dir_home_dir());
    ListValue *path = val_new_list(1);
    path->body->items[0] = val_new_dir_ref(other->id);
    store("PATH", path);
    // This first lookup also gives any remembered result a chance to form, which the lookup after
    // the list change must not return.
    EXPECT_EQ(var_find_regs(), regs);
    // The list changes in place, as a list command may change it: no
    // variable changed, yet the registers are no longer visible.
    val_free(path->body->items[0]);
    // The count drops to 0 together with the freed item, so that nothing follows the dead pointer.
    path->count = 0;
    EXPECT_EQ(var_find_regs(), nullptr);
    EXPECT_EQ(var_find_regs(), var_find("REGS", 4, nullptr));
}

}  // namespace
