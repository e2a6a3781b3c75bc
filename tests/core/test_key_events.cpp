// Key-up and held-key paths as key scripts: SST over and into a call, the
// program line under a held step key, INPUT resumed by R/S, trace printing,
// the catalogue rings, unit entry, and the menu key an arrow key presses.
#include <cmath>

#include "commands/program_control.h"
#include "core/key_state_own.h"
#include "core/eng.h"
#include "core/program.h"
#include "core/program_watch.h"
#include "core/rtn.h"
#include "display/catalog.h"
#include "display/menu_keys.h"
#include "display/menus.h"
#include "display/print_commands.h"
#include "key_fixture.h"
#include "memory/reg_access.h"
#include "numbers/unit_expr.h"
#include "vornak_engine.h"
#include "display/menus_own.h"

namespace {

// The command number that step() sends to run a called subroutine to its end in a single step.
constexpr int SST_OVER = 333;

// Builds small programs step by step and runs them with the real program control handlers. Command
// 12 is bound to a test function, so that sin_calls tells how many SIN lines were run.
class KeyEventTest : public KeyTest {
protected:
    void SetUp() override {
        KeyTest::SetUp();
        ASSERT_TRUE(command_bind_handlers(program_control_bindings, program_control_binding_count));
        const CommandBinding sin[] = {{12, test_sin}};
        ASSERT_TRUE(command_bind_handlers(sin, 1));
        host_double_printed.clear();
        program_watch_reset();
    }
    void TearDown() override {
        host_double_printed.clear();
        KeyTest::TearDown();
    }
    // Adds a step after the current position and then moves the position onto it, so that
    // successive calls build the program in order. The function returns void because ASSERT_TRUE
    // cannot be used in one that returns a value.
    static void append(int command, CommandArg arg = CommandArg{}) {
        int offset = prog_state().pos.offset;
        ASSERT_TRUE(prog_insert_step_after(&offset, command, &arg, nullptr));
        prog_set_offset(offset);
    }
    static CommandArg number(int n) {
        CommandArg a;
        a.kind = AK_NUMBER;
        a.payload.num = n;
        return a;
    }
    // SIN, XEQ 01, SIN, STOP, LBL 01, SIN, SIN, RTN; the position on line 0.
    static void program_with_a_call() {
        append(12);
        append(CMD_XEQ, number(1));
        append(12);
        append(CMD_STOP);
        append(CMD_LBL, number(1));
        append(12);
        append(12);
        append(CMD_RTN);
        prog_set_offset(-1);
    }
    // The line that runs next.
    static int line() { return prog_offset_to_line(prog_state().pos.offset); }
    // Sends the command and then lets the engine run until it stops, so the position and the
    // counters can be checked right afterwards.
    static void step(int command) {
        drv_command(command);
        drv_run();
    }
};

// ---- SST and SST-> -----------------------------------------------------------------------------
TEST_F(KeyEventTest, SstStepsIntoACallAndSstOverRunsIt) {
    program_with_a_call();
    step(CMD_SST);
    EXPECT_EQ(sin_calls, 1);
    EXPECT_EQ(line(), 2);
    step(CMD_SST);   // XEQ 01: into the subroutine
    EXPECT_EQ(line(), 5) << "on LBL 01";
    EXPECT_EQ(rtn_depth(), 1);
    EXPECT_FALSE(exec_program_running());

    dir_clear_return_stack();
    prog_set_offset(prog_line_to_offset(2));
    sin_calls = 0;
    step(SST_OVER);
    EXPECT_EQ(sin_calls, 2) << "the whole subroutine ran";
    EXPECT_EQ(line(), 3) << "stopped on the line after the call";
    EXPECT_EQ(rtn_depth(), 0);
    EXPECT_FALSE(exec_program_running());
    step(SST_OVER);   // not a call: one step
    EXPECT_EQ(sin_calls, 3);
    EXPECT_EQ(line(), 4);
}

TEST_F(KeyEventTest, HoldingAStepKeyShowsTheProgramLineItWillRun) {
    program_with_a_call();
    drv_keys("7");   // the stack view shows the 7
    drv_tap(drv_key_code("SHIFT"));
    drv_press(drv_key_code("DOWN"));
    ASSERT_EQ(key_pending().command, CMD_SST);
    // The two bottom rows are saved before the hold timeout, as the reference for what the display
    // looks like without the program line.
    std::string stack_view = screen_row_text(disp_screen().rows - 1) + screen_row_text(disp_screen().rows - 2);
    // Holding past the timeout draws the program view, for which program mode and the position
    // change for a moment. Both must be back afterwards, since the step has not run yet.
    drv_hold(300);
    EXPECT_EQ(key_pending().command, CMD_SST) << "the step still runs on key up";
    EXPECT_FALSE(flag_is_set(FLAG_PROGRAM_MODE)) << "program mode is put back";
    EXPECT_EQ(prog_state().pos.offset, -1) << "the position is put back";
    std::string held = screen_row_text(disp_screen().rows - 1) + screen_row_text(disp_screen().rows - 2);
    EXPECT_NE(held, stack_view) << "the program view was drawn";
    drv_release();
    EXPECT_EQ(sin_calls, 1);
}

// ---- INPUT ---------------------------------------------------------------------------------------
TEST_F(KeyEventTest, RunWhileInputWaitsStoresXAndContinues) {
    append(CMD_STOP);
    prog_set_offset(-1);
    eng_input_begin(number(5), "", 0);
    // The 42 is still being typed when RUN arrives, so the entry has to be finished before X is
    // stored in register 5.
    drv_keys("42");
    step(CMD_RUN);
    EXPECT_EQ(input_prompt().active, 0);
    CommandArg reg = number(5);
    Value *v = nullptr;
    ASSERT_EQ(val_recall_by_arg(&reg, &v, false), E_NONE);
    EXPECT_DOUBLE_EQ(real_to_double(val_as_real(v)->x), 42);
    // The recall hands out a value that the test has to free.
    val_free(v);
    EXPECT_EQ(line(), 2) << "the program went on and stopped at STOP";
}

TEST_F(KeyEventTest, AFailedInputStoreShowsItsErrorAndDoesNotRun) {
    append(12);
    prog_set_offset(-1);
    eng_input_begin(number(99), "", 0);   // beyond the 25 registers
    drv_keys("1");
    step(CMD_SST);
    // The prompt ends even though the store failed, so a second SST would step the program and not
    // try the store again.
    EXPECT_EQ(input_prompt().active, 0);
    EXPECT_EQ(sin_calls, 0) << "nothing was stepped";
    EXPECT_GT(disp_screen().message_rows, 0);
}

TEST_F(KeyEventTest, AnEmptyStackStoresZeroIntoInputsVariable) {
    flag_set(FLAG_DYNAMIC_STACK);
    stack_discard_all();
    CommandArg reg = number(3);
    // Puts a 7 into the register first, so that the 0 found at the end must come from INPUT and
    // cannot be a value that was there from the start.
    Value *seven = val_new_real(real_from_int(7));
    ASSERT_EQ(stack_push_quiet(seven), E_NONE);
    ASSERT_EQ(var_store_by_arg(&reg, STO_OP_NONE), E_NONE);
    stack_discard_x();
    append(CMD_STOP);
    prog_set_offset(-1);
    eng_input_begin(reg, "", 0);
    step(CMD_RUN);
    Value *v = nullptr;
    ASSERT_EQ(val_recall_by_arg(&reg, &v, false), E_NONE);
    EXPECT_DOUBLE_EQ(real_to_double(val_as_real(v)->x), 0);
    val_free(v);
    EXPECT_EQ(depth(), 0) << "the stack stays empty";
}

// ---- trace printing --------------------------------------------------------------------------------
class TraceTest : public KeyEventTest {
protected:
    // Both flags are needed for output: one selects tracing, the other turns the printer on.
    void SetUp() override {
        KeyEventTest::SetUp();
        flag_set(FLAG_PRINT_TRACE);
        flag_set(FLAG_PRINTER);
    }
};

TEST_F(TraceTest, ATypedNumberIsPrintedWithTheCommandThatEndedIt) {
    drv_keys("5 SIN");
    ASSERT_EQ(host_double_printed.size(), 1u);
    // The line is 24 characters wide: 11 blanks, six for the number, four blanks and three for
    // SIN. The SIN printed alone later fills the same width with 21 blanks.
    EXPECT_EQ(host_double_printed[0], std::string(11, ' ') + "5.0000    SIN")
        << "FIX 4 digits, the name in the tag field at the right margin";
    EXPECT_FALSE(key_flags().trace_number_pending);
    drv_keys("SIN");
    ASSERT_EQ(host_double_printed.size(), 2u);
    EXPECT_EQ(host_double_printed[1], std::string(21, ' ') + "SIN");
}

TEST_F(TraceTest, ANumberEndedByAnotherNumberIsPrintedAlone) {
    drv_keys("1.5 ENTER");
    // Drops the lines printed for the first number, so that the count below covers only the second
    // number and PRGM.
    host_double_printed.clear();
    flag_clear(FLAG_PRINT_TRACE);
    flag_set(FLAG_PRINT_STACK);   // flag 16 traces as well
    drv_keys("2 E 3 S:R/S");   // PRGM ends the entry: the number alone, then PRGM
    ASSERT_EQ(host_double_printed.size(), 2u);
    // 14 blanks, three characters of number and a tag field of seven blanks make 24 again. The
    // number keeps the form in which it was typed.
    EXPECT_EQ(host_double_printed[0], std::string(14, ' ') + "2\x18" "3" + std::string(7, ' '))
        << "no FIX completion with an exponent; an empty tag field after it";
    EXPECT_EQ(host_double_printed[1], std::string(20, ' ') + "PRGM");
}

TEST_F(TraceTest, SstPrintsTheProgramLineAndAnEmptyLineBeforeALabel) {
    append(CMD_LBL, number(1));
    append(12);
    prog_set_offset(-1);
    host_double_printed.clear();   // lines stored while tracing print too
    step(CMD_SST);
    ASSERT_EQ(host_double_printed.size(), 2u);
    EXPECT_EQ(host_double_printed[0], "") << "the empty line before LBL";
    // 13 blanks, the two-digit line number, one separating character and a field of eight for the
    // step fill the 24 columns. "LBL 01" needs two blanks of padding and SIN needs five.
    EXPECT_EQ(host_double_printed[1], std::string(13, ' ') + "01\x06LBL 01  ");
    step(CMD_SST);
    ASSERT_EQ(host_double_printed.size(), 3u);
    EXPECT_EQ(host_double_printed[2], std::string(13, ' ') + "02 SIN     ") << "padded to the number and 9";
}

// With the printer off, the typed number must not stay marked as waiting either, or it could be
// printed later with an unrelated command.
TEST_F(TraceTest, NothingIsPrintedWithThePrinterOff) {
    flag_clear(FLAG_PRINTER);
    drv_keys("5 SIN S:R/S S:R/S");
    EXPECT_TRUE(host_double_printed.empty());
    EXPECT_FALSE(key_flags().trace_number_pending);
}

// ---- the program-mode toggle while a unit is typed ----------------------------------------------------
TEST_F(KeyEventTest, ProgramModeCannotBeToggledWhileAUnitIsTyped) {
    drv_keys("5 S:.");
    // The position is an index into the command line: the unit part starts after the single
    // character 5.
    ASSERT_EQ(number_entry().unit_pos, 1);
    ASSERT_EQ(menu_top_id(), MENUID_ALPHA1);
    // Cleared so that a tone found afterwards can only come from the refused toggle.
    host_double_tones.clear();
    drv_keys("S:R/S");
    EXPECT_FALSE(flag_is_set(FLAG_PROGRAM_MODE));
    EXPECT_NE(number_entry().mode, 0);
    EXPECT_FALSE(host_double_tones.empty()) << "it beeps";
}

// ---- unit entry ----------------------------------------------------------------------------------------
TEST_F(KeyEventTest, ATypedUnitMakesAUnitValue) {
    drv_keys("5 S:.");
    drv_type("m");
    EXPECT_EQ(entry_text(), "5_m");
    drv_keys("ENTER");
    EXPECT_EQ(number_entry().mode, 0);
    ASSERT_EQ(stack_x()->kind, VK_UNIT);
    const UnitValue *u = val_unit(stack_x());
    EXPECT_DOUBLE_EQ(real_to_double(u->x), 5);
    EXPECT_EQ(std::string(u->text, static_cast<size_t>(u->length)), "m");
    // A level of -1 means that no menu is shown there.
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_ARG], -1) << "the character menu is gone";
    EXPECT_EQ(depth(), 4) << "ENTER only ended the entry";
}

TEST_F(KeyEventTest, AnEmptyUnitLeavesThePlainNumberAndABadOneKeepsTheEntryOpen) {
    drv_keys("5 S:. ENTER");
    EXPECT_EQ(stack_x()->kind, VK_REAL);
    EXPECT_DOUBLE_EQ(x(), 5);
    std::string unit;
    // Makes sure that the text really is rejected by the unit parser. If it were ever accepted,
    // the test would stop here and not fail in a confusing way further down.
    ASSERT_FALSE(unit_normalize_text("m//", 3, &unit));
    drv_keys("6 S:.");
    drv_type("m//");
    host_double_tones.clear();
    drv_keys("ENTER");
    EXPECT_NE(number_entry().mode, 0) << "reopened for correction";
    EXPECT_FALSE(host_double_tones.empty());
    EXPECT_EQ(entry_text(), "6_m//");
    EXPECT_DOUBLE_EQ(x(), 6);
}

TEST_F(KeyEventTest, UnitCharactersFromTheAlphaMenuKeys) {
    drv_keys("5 S:.");
    // the key of the submenu holding "M", then "M" itself shifted: lower case
    const MenuDef *top = menu_def(MENUID_ALPHA1);
    // Searches the submenus for the letter, so the test does not depend on where the menu tables
    // put it. The outer loop stops at the first submenu that has an M.
    int sub_key = -1, char_key = -1;
    for (int k = 0; k < 6 && sub_key < 0; k++) {
        const MenuDef *sub = menu_def(top->items[k].id);
        if (top->items[k].id < 0 || sub == nullptr) continue;
        for (int j = 0; j < 6; j++)
            if (sub->items[j].title_length == 1 && sub->items[j].title[0] == 'M') {
                sub_key = k;
                char_key = j;
            }
    }
    ASSERT_GE(sub_key, 0);
    // The menu keys are numbered from 1 and the items from 0, hence the added 1.
    drv_tap(1 + sub_key);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_ARG], top->items[sub_key].id);
    // SHIFT comes after the submenu is open, because it must apply to the letter key and not to
    // the choice of submenu.
    drv_tap(drv_key_code("SHIFT"));
    drv_tap(1 + char_key);
    EXPECT_EQ(entry_text(), "5_m");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_ARG], MENUID_ALPHA1) << "back to the parent";
    drv_keys("2");   // the digit keys type into the unit
    EXPECT_EQ(entry_text(), "5_m2");
    drv_keys("EXIT");
    EXPECT_EQ(entry_text(), "5") << "EXIT at the top removes the unit part";
    // A unit position of -1 means that the entry has no unit part; the number itself stays open.
    EXPECT_EQ(number_entry().unit_pos, -1);
}

TEST_F(KeyEventTest, ProgramModeStoresTheNumberWithItsNormalisedUnit) {
    drv_keys("S:R/S 12 S:.");
    drv_type("km");
    drv_keys("ENTER");
    EXPECT_EQ(number_entry().mode, 0);
    int offset = 0, command;
    CommandArg arg;
    prog_fetch_step(&offset, &command, &arg, false, nullptr);
    ASSERT_EQ(command, CMD_N_PLUS_U);
    EXPECT_DOUBLE_EQ(real_to_double(arg.number), 12);
    std::string unit;
    // The expected text comes from the same function that normalises units, so the test holds
    // whatever form that function gives to km.
    ASSERT_TRUE(unit_normalize_text("km", 2, &unit));
    EXPECT_EQ(std::string(arg.payload.long_text, arg.length), unit);
    offset = prog_line_to_offset(2);
    prog_fetch_step(&offset, &command, &arg, false, nullptr);
    EXPECT_EQ(command, CMD_END) << "one line only: the ENTER was consumed";
}

// ---- the catalogue rings -----------------------------------------------------------------------------
struct RingCase {
    int section;
    int up;
    int down;
};

class CatalogRing : public KeyEventTest, public ::testing::WithParamInterface<RingCase> {};

TEST_P(CatalogRing, UpAndDownMoveBetweenTheTopRows) {
    const RingCase &c = GetParam();
    menu_set(MENU_LEVEL_MAIN, MENUID_CATALOG);
    catalog_set_section(c.section);
    ASSERT_EQ(catalog_get_section(), c.section);
    drv_keys("UP");
    EXPECT_EQ(catalog_get_section(), c.up);
    // UP has moved the section, so the starting point is set again before DOWN is tried.
    catalog_set_section(c.section);
    drv_keys("DOWN");
    EXPECT_EQ(catalog_get_section(), c.down);
}

// There are two separate rings. DOWN goes 0, 6, 18, 25 and back to 0, and in the other one 34, 35,
// 36 and back to 34; UP goes the opposite way.
INSTANTIATE_TEST_SUITE_P(Rings, CatalogRing,
                         ::testing::Values(RingCase{0, 25, 6}, RingCase{6, 0, 18}, RingCase{18, 6, 25},
                                           RingCase{25, 18, 0}, RingCase{34, 36, 35},
                                           RingCase{35, 34, 36}, RingCase{36, 35, 34}));

// ---- finishing an argument entry ---------------------------------------------------------------------
TEST_F(KeyEventTest, AStepCommandCompletedInProgramModeStepsInsteadOfStoring) {
    program_with_a_call();
    flag_set(FLAG_PROGRAM_MODE);
    prog_set_offset(prog_line_to_offset(1));
    key_pending_own().saved_offset = prog_state().pos.offset;
    key_pending_own().saved_row = disp_screen().prgm_row;
    prog_set_offset(prog_line_to_offset(3));   // where the argument prompt moved it
    arg_entry_own().active = true;
    keys_set_pending(CMD_SST);
    exec_finish_pending(true);
    EXPECT_FALSE(arg_entry().active);
    EXPECT_EQ(line(), 2) << "one line on from the saved position";
    EXPECT_EQ(key_pending().command, PENDING_NONE);
    EXPECT_EQ(key_repeat().kind, 1);
    EXPECT_EQ(key_repeat().key, 23);
    int offset = prog_line_to_offset(8), command;
    CommandArg arg;
    prog_fetch_step(&offset, &command, &arg, false, nullptr);
    EXPECT_EQ(command, CMD_RTN) << "no line was inserted";
}

// Closing the prompt would take the program list off the display while the key is still held. The
// menu and its section therefore move from the argument level to the catalogue level, and a flag
// has key up remove them.
TEST_F(KeyEventTest, AProgramChosenFromTheCatalogueKeepsItShownUntilKeyUp) {
    menu_set(MENU_LEVEL_ARG, MENUID_CATALOG);
    catalog_state_own().section[MENU_LEVEL_ARG] = CATSECT_PGM;
    arg_entry_own().active = true;
    keys_set_pending(CMD_GTO);
    key_pending_own().arg = CommandArg{};
    key_pending_own().arg.kind = AK_LABEL_REF;   // what a pick from the program list gives
    key_pending_own().arg.target = 2;
    key_pending_own().arg.payload.num = 0;
    exec_finish_pending(false);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_ARG], -1);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_CATALOG], MENUID_CATALOG);
    EXPECT_EQ(catalog_state().section[MENU_LEVEL_CATALOG], CATSECT_PGM);
    EXPECT_TRUE(key_pending().catalog_close_on_keyup);
    eng_keyup();
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_CATALOG], -1) << "removed at key up";
    EXPECT_FALSE(key_pending().catalog_close_on_keyup);
}

// ---- the menu key of a role ----------------------------------------------------------------------------
TEST_F(KeyEventTest, TheMenuKeyOfARoleIsTheOneWhoseLabelHasIt) {
    // Forgets the roles of labels drawn earlier, so that the first lookup finds no key and gives
    // 0.
    menu_reset_key_kinds();
    EXPECT_EQ(eng_menu_key_for_role(MENU_KEY_LEFT), 0);
    // Two of these labels have no terminator, so each is drawn with an explicit length. The keys
    // are drawn by index from 0 but reported from 1: the label at index 1 is found as key 2.
    const char left[] = {16}, del[] = "DEL", right[] = {15, '>'};
    menu_draw_key(1, false, false, left, 1, false);
    menu_draw_key(4, false, false, right, 2, false);
    menu_draw_key(5, false, false, del, 3, false);
    EXPECT_EQ(eng_menu_key_for_role(MENU_KEY_LEFT), 2);
    EXPECT_EQ(eng_menu_key_for_role(MENU_KEY_SHIFT_RIGHT), 5);
    EXPECT_EQ(eng_menu_key_for_role(MENU_KEY_DELETE), 6);
    // The label with the code 15 and a > counts only as the shifted role, so the plain right role
    // finds no key.
    EXPECT_EQ(eng_menu_key_for_role(MENU_KEY_RIGHT), 0);
    EXPECT_EQ(eng_menu_key_for_role(0), 0) << "role 0 is not a role";
    EXPECT_EQ(eng_menu_key_for_role(6), 0);
}

}  // namespace
