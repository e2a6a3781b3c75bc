// The equation list as the user meets it: key scripts through the headless
// host on the two-row and the eight-row display, with each display row read
// back as text.
#include <string>
#include <vector>

#include "commands/program_run_fixture.h"
#include "core/key_state_own.h"
#include "equations/eqn_catalog_fixture.h"
#include "core/command_numbers.h"
#include "core/command_table.h"
#include "core/keys.h"
#include "core/continuation.h"
#include "core/eng.h"
#include "core/program.h"
#include "display/menu_key_reader.h"
#include "display/catalog.h"
#include "display/menu_levels.h"
#include "display/menus.h"
#include "display/disp_prompt.h"
#include "display/redisplay.h"
#include "equations/eqn_data.h"
#include "equations/eqn_editor.h"
#include "equations/eqn_list.h"
#include "equations/eqn_state.h"
#include "numbers/base.h"
#include "numbers/mem.h"
#include "vornak_engine.h"
#include "display/menus_own.h"
#include "equations/eqn_own.h"

namespace {

using Rows = std::vector<std::string>;

// ---- the list's display ------------------------------------------------------------------------
TEST_F(EqnCatalog, EmptyListOnTallAndShortDisplays) {
    // With eight rows the bottom two go to the menu, so the list has six. The empty-list text
    // lands in the last of those, not the first.
    open();
    EXPECT_EQ(eqn_catalog_state().header_shown, 1) << "the header is on after a memory clear";
    EXPECT_EQ(rows(), (Rows{"", "", "", "", "", " <Empty List>"}));
    EXPECT_EQ(menu(), "CALC EDIT DELET NEW ^ {14}");
    drv_keys("EXIT");
    EXPECT_FALSE(eqn_is_active());

    // Two rows leave one text row. Even an empty list then has two positions to step through, a
    // top and a bottom one, and neither holds an entry that CALC could take.
    size(2);
    open();
    EXPECT_EQ(row(0), "<Top of List>");
    drv_keys("DOWN");
    EXPECT_EQ(row(0), "<Bottom of List>");
    size_t before = tones();
    drv_keys("F1");
    EXPECT_GT(tones(), before) << "CALC at the bottom position beeps";
}

// The third entry has 28 characters and the display 22 columns. With several list rows, column 0
// is kept for the pointer, so 20 characters and the ellipsis follow it. With one list row there is
// no pointer, and 21 characters fit before the ellipsis.
TEST_F(EqnCatalog, ListRowsPointerAndEllipsis) {
    eqns({"A=B+C", "\"TEXT", "X+Y+Z+ALPHA+BETA+GAMMA+DELTA"});
    open();
    EXPECT_EQ(rows(), (Rows{"{6}A=B+C", " TEXT", " X+Y+Z+ALPHA+BETA+GAM{26}", "", "", ""}));
    drv_keys("DOWN DOWN");
    EXPECT_EQ(rows(), (Rows{" A=B+C", " TEXT", "{6}X+Y+Z+ALPHA+BETA+GAM{26}", "", "", ""}));
    // Shifted UP jumps to the start. With several list rows that is entry 0, while the two-row
    // display below goes one step further, to the position before the first entry.
    drv_keys("S:UP");
    EXPECT_EQ(eqn_catalog_state().selected, 0) << "the top position is clamped away with several list rows";

    size(2);
    open();
    drv_keys("S:UP");
    EXPECT_EQ(row(0), "<Top of List>");
    drv_keys("DOWN");
    EXPECT_EQ(row(0), "A=B+C") << "one list row: no pointer, column 0";
    drv_keys("DOWN DOWN");
    EXPECT_EQ(row(0), "X+Y+Z+ALPHA+BETA+GAMM{26}");
    // The selection is on the third entry, index 2, so three steps go 2, 1, 0 and then to the top
    // position.
    drv_keys("UP UP UP");
    EXPECT_EQ(row(0), "<Top of List>");
}

// Opening the list converts a matrix stored in EQNS, in place. The number cell becomes its text.
// The text cell stays a string although "A+B" would parse, unlike a text recalled from X, which
// becomes an equation.
TEST_F(EqnCatalog, RealMatrixBecomesListOfStrings) {
    RealMatrixValue *m = val_new_real_matrix(2, 1);
    ASSERT_NE(m, nullptr);
    m->body->cells[0].number = real_from_double(1.5);
    ASSERT_EQ(val_matrix_set_text(m, 1, "A+B", 3), 1);
    store("EQNS", m);
    open();
    EXPECT_EQ(entries(), (Rows{"1.5", "A+B"}));
    EXPECT_EQ(kind_of_entry(0), VK_STRING);
    EXPECT_EQ(kind_of_entry(1), VK_STRING);
}

// The refusal has to come before the list goes active. Otherwise the display and the keys would
// work on a value that is no list.
TEST_F(EqnCatalog, OtherKindOfEqnsIsRefused) {
    store("EQNS", val_new_real(real_from_int(3)));
    CommandArg arg{};
    EXPECT_EQ(eqn_open_list(0), E_INVALID_TYPE);
    EXPECT_FALSE(eqn_is_active());
    (void)arg;
}

// ---- moving entries -----------------------------------------------------------------------------
TEST_F(EqnCatalog, MoveEntriesUpAndDown) {
    // F6 moves the selected entry down and F5 moves it up, by swapping it with its neighbour. A
    // goes from index 0 to 1 to 2, the third F6 has nowhere to go and beeps, and two F5 bring the
    // first order back.
    eqns({"A", "B", "C"});
    open();
    drv_keys("F6");
    EXPECT_EQ(entries(), (Rows{"B", "A", "C"}));
    EXPECT_EQ(eqn_catalog_state().selected, 1) << "the selection follows the entry";
    drv_keys("F6");
    EXPECT_EQ(entries(), (Rows{"B", "C", "A"}));
    size_t before = tones();
    drv_keys("F6");
    EXPECT_GT(tones(), before) << "at the end of the list";
    EXPECT_EQ(entries(), (Rows{"B", "C", "A"}));
    drv_keys("F5 F5");
    EXPECT_EQ(entries(), (Rows{"A", "B", "C"}));
}

// One text row can't show both entries of a swap, so the display first shows the one passed and a
// timer then brings back the moved one. The list itself is already changed before the timer fires,
// as the check between the two rows shows.
TEST_F(EqnCatalog, MovesOnTwoRowsShowThePassedEntryForHalfASecond) {
    eqns({"A", "B"});
    size(2);
    open();
    // On two rows the list opens at the top position, so one DOWN is needed to select A before it
    // can be moved.
    drv_keys("DOWN F6");
    EXPECT_EQ(row(0), "B") << "the entry passed";
    EXPECT_EQ(entries(), (Rows{"B", "A"}));
    drv_advance(500);
    EXPECT_EQ(row(0), "A");
    // A is now last. F6 steps to the bottom position, which is shown for the half second, and the
    // timer then takes the selection back to A without changing the list.
    drv_keys("F6");
    EXPECT_EQ(row(0), "<Bottom of List>");
    drv_advance(500);
    EXPECT_EQ(row(0), "A") << "at the end the move is undone";
    EXPECT_EQ(entries(), (Rows{"B", "A"}));
}

// The copy is made before the list is opened. If a move wrote into a body that both values used,
// the swap would show in the copy too, so its first entry has to be "A" still. The test owns the
// copy and frees it.
TEST_F(EqnCatalog, CopiesOfEqnsKeepTheirContents) {
    eqns({"A", "B"});
    Value *copy = val_duplicate(var_find("EQNS", 4, nullptr));
    open();
    drv_keys("F6");
    EXPECT_EQ(entries(), (Rows{"B", "A"}));
    const char *t;
    int n;
    eqn_entry_text(val_list(copy)->body->items[0], &t, &n);
    EXPECT_EQ(std::string(t, n), "A");
    val_free(copy);
}

// ---- deleting -----------------------------------------------------------------------------
TEST_F(EqnCatalog, DeletePromptsByVariables) {
    // Each row gives the whole key sequence, beginning with the F3 that raises the prompt. The
    // prompt depends on whether every variable of the equation exists: with B missing, the user is
    // asked about the equation alone.
    struct Case {
        const char *why;
        bool store_both;
        const char *keys;
        const char *prompt;
        Rows after;
        bool a_left, b_left;
    } cases[] = {
        {"all variables exist: BOTH", true, "F3", "Delete eqn and vars?", {"C"}, false, false},
        {"all variables exist: EQN", true, "F3 F2", "Delete eqn and vars?", {"C"}, true, true},
        {"all variables exist: VARS", true, "F3 F4", "Delete eqn and vars?", {"A+B", "C"}, false, false},
        {"all variables exist: NO", true, "F3 F6", "Delete eqn and vars?", {"A+B", "C"}, true, true},
        {"one is missing: YES", false, "F3 F2", "Delete the equation?", {"C"}, true, false},
        {"one is missing: EXIT", false, "F3 EXIT", "Delete the equation?", {"A+B", "C"}, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // A case may delete the entry and its variables, so each one starts the engine afresh and
        // stores its own.
        drv_stop();
        drv_start();
        // A leading quote in the fixture's text makes the entry a string instead of an equation.
        // The quote is not part of the stored text.
        eqns({"A+B", "\"C"});
        store("A", val_new_real(real_from_int(1)));
        if (c.store_both) store("B", val_new_real(real_from_int(2)));
        open();
        drv_keys("F3");
        EXPECT_EQ(row(0), c.prompt);
        std::string rest = c.keys;
        // This cuts off the "F3 " already sent: "F3 F2" leaves "F2". A bare "F3" leaves nothing
        // and stands for the BOTH answer, so F1 is pressed for it below.
        rest = rest.size() > 2 ? rest.substr(3) : "";
        if (std::string(c.keys) == "F3") drv_keys("F1");
        else drv_keys(rest);
        EXPECT_EQ(entries(), c.after);
        EXPECT_EQ(var_find("A", 1, nullptr) != nullptr, c.a_left);
        // In the two cases with a missing variable B was never stored, so b_left is false there
        // whatever the answer does.
        EXPECT_EQ(var_find("B", 1, nullptr) != nullptr, c.b_left);
        EXPECT_EQ(eqn_catalog_state().prompt, 0);
    }
}

// ---- storing and recalling ------------------------------------------------------------------
TEST_F(EqnCatalog, StoreToXPushesOrAsks) {
    // Storing to X asks a question when X holds a string, since the text could be meant to replace
    // it. With anything else here the equation is pushed at once.
    eqns({"A+B"});
    open();
    drv_keys("K7");
    EXPECT_EQ(row(0), "Store equation to:");
    EXPECT_EQ(menu(), "X PRGM ALPHA  CNCL ");
    drv_keys("F1");
    EXPECT_EQ(level(0)->kind, VK_EQUATION) << "X held no string: pushed at once";
    EXPECT_EQ(level(1)->kind, VK_REAL);

    stack_push(string("OLD"));
    drv_keys("K7 F1");
    EXPECT_EQ(row(0), "Insert or overwrite?");
    drv_keys("F3");
    EXPECT_EQ(level(0)->kind, VK_EQUATION) << "OVER replaces X";
    // The equation from the first store is now directly below X. Had OVER pushed instead of
    // replacing, "OLD" would be at this level.
    EXPECT_EQ(level(1)->kind, VK_EQUATION);
    stack_push(string("OLD"));
    drv_keys("K7 F1 F1");
    EXPECT_EQ(level(0)->kind, VK_EQUATION) << "INSR pushes";
    EXPECT_EQ(text_of(level(1)), "OLD");
}

// ALPHA holds 44 characters. 40 plus the 10 of the entry makes 50, so the first 6 are dropped and
// 34 of the Qs remain in front of the new text.
TEST_F(EqnCatalog, StoreToAlphaKeepsTheLast44Characters) {
    eqns({"ABCDEFGHIJ"});
    std::string forty(40, 'Q');
    alpha_clear();
    alpha_append_text(forty.data(), 40, false);
    open();
    drv_keys("K7 F3");
    EXPECT_EQ(row(0), "Insert or overwrite?");
    drv_keys("F1");
    EXPECT_EQ(alpha(), std::string(34, 'Q') + "ABCDEFGHIJ");
    drv_keys("K7 F3 F3");
    EXPECT_EQ(alpha(), "ABCDEFGHIJ") << "OVER";
    alpha_clear();
    drv_keys("K7 F3");
    EXPECT_EQ(alpha(), "ABCDEFGHIJ") << "empty ALPHA: no question";
}

// Two questions can come up when storing to a program. Insert or overwrite is asked when the
// current line is a text or equation step, plain or EVAL when the entry is an equation. The three
// stores below go through the combinations.
TEST_F(EqnCatalog, StoreToProgramAsksPlainOrEval) {
    eqns({"A+B", "\"TEXT"});
    int first = paste("LBL \"P\"\n+\nEND\n");
    prog_set_position(ProgramPosition{dir_home_dir()->id, first, prog_line_to_offset(1)});
    open();
    drv_keys("K7 F2");
    EXPECT_EQ(row(0), "Plain eqn or EVAL?") << "the line is no text step: no insert-or-overwrite";
    drv_keys("F3");
    // Storing moves the program position to the new line. The offset is copied because the fetch
    // gets its address and may advance it, and the engine's own position must stay where it is.
    int offset = prog_state().pos.offset, command;
    CommandArg arg{};
    prog_fetch_step(&offset, &command, &arg, false, nullptr);
    EXPECT_EQ(command, CMD_EMBEDDED_EQN);
    EXPECT_EQ(arg.kind, AK_IND_NUMBER) << "EVAL";

    drv_keys("K7 F2");
    EXPECT_EQ(row(0), "Insert or overwrite?") << "the line is an equation step now";
    drv_keys("F3 F1");   // OVER, PLAIN
    offset = prog_state().pos.offset;
    prog_fetch_step(&offset, &command, &arg, false, nullptr);
    EXPECT_EQ(command, CMD_EMBEDDED_EQN);
    EXPECT_EQ(arg.kind, AK_NUMBER) << "PLAIN over the EVAL line";

    drv_keys("DOWN K7 F2 F1");  // the string entry, INSR: no plain-or-eval question
    EXPECT_EQ(eqn_catalog_state().prompt, 0);
    offset = prog_state().pos.offset;
    prog_fetch_step(&offset, &command, &arg, false, nullptr);
    EXPECT_EQ(command, CMD_XSTR);
    EXPECT_EQ(std::string(arg.payload.long_text, arg.length), "TEXT");
}

// A recalled text goes in after the selected entry and becomes the selection. It is parsed on the
// way: "B+C" gives an equation, while "1+" is kept as a string so that it can be corrected later.
TEST_F(EqnCatalog, RecallFromXAndAlpha) {
    eqns({"A"});
    open();
    stack_push(string("B+C"));
    drv_keys("K8");
    EXPECT_EQ(row(0), "Recall equation from:");
    drv_keys("F1");
    EXPECT_EQ(entries(), (Rows{"A", "B+C"}));
    EXPECT_EQ(kind_of_entry(1), VK_EQUATION) << "a text that parses becomes an equation";
    EXPECT_EQ(eqn_catalog_state().selected, 1);
    EXPECT_EQ(eqn_catalog_state().prompt, 0);

    alpha_clear();
    size_t before = tones();
    drv_keys("K8 F3");
    EXPECT_GT(tones(), before) << "empty ALPHA";
    // The prompt stays up after the beep, so the next F3 answers it without a new K8.
    EXPECT_EQ(eqn_catalog_state().prompt, EQN_PROMPT_RECALL);
    alpha_append_text("1+", 2, false);
    drv_keys("F3");
    EXPECT_EQ(entries(), (Rows{"A", "B+C", "1+"}));
    EXPECT_EQ(kind_of_entry(2), VK_STRING) << "a text that does not parse stays a string";
    drv_keys("K8 F5");
    EXPECT_EQ(eqn_catalog_state().prompt, 0) << "CNCL";
}

// ---- calculating ----------------------------------------------------------------------------
TEST_F(EqnCatalog, CalcWithoutVariablesShowsTheResult) {
    // The first entry has no variables, so CALC can evaluate it at once and needs no variable
    // menu.
    eqns({"2+3", "\"NOPE+"});
    open();
    drv_keys("F1");
    EXPECT_TRUE(eqn_is_active()) << "back in the list";
    EXPECT_EQ(row(0), "RES=5.0000") << "as the stack shows it";
    EXPECT_DOUBLE_EQ(x(), 5);
    drv_keys("BSP");
    EXPECT_EQ(eqn_catalog_state().result, nullptr);
    EXPECT_EQ(rows()[0], "{6}2+3") << "backspace only removes the result";
    EXPECT_TRUE(eqn_is_active());
}

// The return from an evaluation is called directly here, with the list closed and the stack empty,
// which is the state after an equation's program has left nothing in X.
TEST_F(EqnCatalog, ReturnWithEmptyStackShowsStackEmpty) {
    eqns({"2+3"});
    open();
    // With the dynamic stack flag set the stack can really have no levels, which this test needs.
    flag_set(FLAG_DYNAMIC_STACK);
    stack_discard_all();
    eqn_stop();
    // The equation's program returned to the catalogue's marker frame.
    EXPECT_EQ(eqn_return_from_evaluation(), E_NONE);
    EXPECT_TRUE(eqn_is_active());
    EXPECT_EQ(row(0), "RES=\"<Stack Empty>\"") << "the kept string, as the stack shows it";
    EXPECT_EQ(rows()[1], "") << "one row of result";
}

// Q does not exist beforehand. F1 has to create it before the equation is handed over, so that a
// later evaluation finds a value.
TEST_F(EqnCatalog, CalcCreatesMissingVariablesAndPicks) {
    eqns({"Q*2"});
    drv_command(CMD_EQN);
    // From catalogue section 17 a chosen equation goes to X and ALPHA.
    ASSERT_EQ(eqn_open_list(17), E_NONE);
    drv_keys("F1");
    EXPECT_DOUBLE_EQ(var("Q"), 0) << "created as 0";
    EXPECT_FALSE(eqn_is_active());
    ASSERT_GE(stack_top_index(), 0);
    EXPECT_EQ(stack_x()->kind, VK_EQUATION);
    EXPECT_EQ(alpha(), "Q*2");
}

// The entry is kept as a string because it does not parse. CALC tries to parse it again and fails
// at index 2, the "*" after "A+", which is where the editor's cursor is put.
TEST_F(EqnCatalog, ParseFailureOpensTheEditorAfterASecond) {
    eqns({"\"A+*B"});
    open();
    size_t before = tones();
    drv_keys("F1");
    EXPECT_GT(tones(), before);
    EXPECT_EQ(row(0), "Invalid Equation");
    EXPECT_EQ(eqn_catalog_state().message, 0) << "the message is cleared at once";
    EXPECT_EQ(eqn_catalog_state().cursor, -1);
    drv_advance(999);
    // After 999 ms the editor is still closed, which a cursor of -1 shows. One more millisecond
    // makes up the full second.
    EXPECT_EQ(eqn_catalog_state().cursor, -1);
    drv_advance(1);
    EXPECT_EQ(eqn_catalog_state().cursor, 2) << "the editor opens at the failing position";
}

// The last error is remembered as an equation slot and a position. R/S looks for that slot in the
// list, selects its entry and opens the editor at the position.
TEST_F(EqnCatalog, RsGoesToTheLastError) {
    eqns({"A", "B"});
    EquationValue *b = val_as_equation(val_as_list(var_find("EQNS", 4, nullptr))->body->items[1]);
    open();
    size_t before = tones();
    drv_keys("R/S");
    EXPECT_GT(tones(), before) << "no error remembered";

    // "B" is one character long, so position 99 is cut to 1, just behind the text.
    eqn_set_error_position(b->eqn->slot, 99);
    drv_keys("R/S");
    EXPECT_EQ(eqn_catalog_state().selected, 1);
    EXPECT_EQ(eqn_catalog_state().cursor, 1) << "clamped to the text";

    // An equation no longer in the list is appended.
    EquationValue *c = equation("C+D");
    // R/S has opened the editor. It has to be closed before the next R/S can act on the list
    // again.
    eqn_end_edit();
    eqn_set_error_position(c->eqn->slot, 2);
    drv_keys("R/S");
    EXPECT_EQ(entries(), (Rows{"A", "B", "C+D"}));
    EXPECT_EQ(eqn_catalog_state().selected, 2);
    EXPECT_EQ(eqn_catalog_state().cursor, 2);
    eqn_end_edit();

    // A released slot forgets its error.
    EquationValue *d = equation("E+F");
    const int slot = d->eqn->slot;
    eqn_set_error_position(slot, 1);
    // The slot number could be given to another equation later. An error left behind for it would
    // then send R/S to the wrong entry.
    val_free(d);
    EXPECT_EQ(eqn_catalog_state().error_equation, -1);
    val_free(c);
}

// ---- solver and integrator choice -----------------------------------------------------------
TEST_F(EqnCatalog, SolverOrIntegratorSelectedTexts) {
    eqns({"A=B"});
    open();
    drv_keys("S:K20");
    EXPECT_EQ(row(0), "{3}f(x) Menu Selected");
    EXPECT_EQ(eqn_catalog_state().selection_command, CMD_EQNINT_MENU);
    drv_advance(2000);
    EXPECT_EQ(rows()[0], "{6}A=B");
    drv_keys("S:K19");
    EXPECT_EQ(row(0), "SOLVER Menu Selected");
    EXPECT_EQ(eqn_catalog_state().selection_command, CMD_EQNSLV_MENU);
    drv_keys("EXIT");
    ASSERT_EQ(eqn_open_list(17), E_NONE);
    size_t before = tones();
    drv_keys("S:K19");
    EXPECT_GT(tones(), before) << "picking from section 17";
}

// ---- clipboard ------------------------------------------------------------------------------
TEST_F(EqnCatalog, CopyAndPasteEntries) {
    eqns({"A+B", "\"TEXT"});
    open();
    char *t = clip_copy();
    ASSERT_NE(t, nullptr);
    // Each entry becomes one line ended by CR and LF. The string entry is copied without a quote,
    // so pasting it back makes an equation if its text parses.
    EXPECT_STREQ(t, "A+B\r\nTEXT\r\n");
    clip_free_text(t);

    // With several list rows the selection stops at the last entry, so the second DOWN has no
    // effect and UP reaches index 0.
    drv_keys("DOWN DOWN UP");   // the first entry
    // The blank line makes no entry and the CR before the line end is dropped. "X*Y" and "Z+" go
    // in after the first entry in their own order, because each new entry becomes the selection
    // that the next one follows.
    clip_paste("X*Y\n\nZ+\r\n");
    EXPECT_EQ(entries(), (Rows{"A+B", "X*Y", "Z+", "TEXT"}));
    EXPECT_EQ(kind_of_entry(1), VK_EQUATION);
    EXPECT_EQ(kind_of_entry(2), VK_STRING);
    EXPECT_EQ(eqn_catalog_state().selected, 2) << "the selection moves to each new entry";
}

TEST_F(EqnCatalog, PasteIntoMissingListCreatesEqns) {
    open();
    clip_paste("A=1");
    EXPECT_EQ(entries(), (Rows{"A=1"}));
    EXPECT_EQ(eqn_catalog_state().count, 1);
}

TEST_F(EqnCatalog, CopyConvertsCharactersToUtf8) {
    const char text[] = {'A', 1, 'B'};   // the multiplication sign
    // The text is an array without a terminating zero, so its length, 3, has to be passed.
    ListValue *l = val_new_list(1);
    l->body->items[0] = val_new_string(text, 3);
    store("EQNS", l);
    open();
    char *t = clip_copy();
    ASSERT_NE(t, nullptr);
    // The literal is split in two because a hex escape takes every hex digit that follows: "\x97B"
    // would be read as one character.
    EXPECT_STREQ(t, "A\xc3\x97" "B\r\n");
    clip_free_text(t);
}

// ---- leaving ------------------------------------------------------------------------------
TEST_F(EqnCatalog, ExitReturnsToTheMenuOfTheContext) {
    struct Case {
        int context;
        int menu;
    } cases[] = {{15, MENUID_SOLVE}, {16, MENUID_INTEG}, {9, MENUID_CATALOG}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.context);
        ASSERT_EQ(eqn_open_list(c.context), E_NONE);
        drv_keys("EXIT");
        EXPECT_FALSE(eqn_is_active());
        EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], c.menu);
    }
}

// ---- mode menus and their numeric entry -------------------------------------------------------
int regs_cells() {
    RealMatrixValue *m = val_as_real_matrix(var_find_regs());
    return m ? m->rows * m->columns : 0;
}

// The entry has four places. ENTER accepts fewer digits, and a fourth digit completes the entry
// without ENTER.
TEST_F(EqnCatalog, SizeEntry) {
    open();
    drv_keys("S:K15 DOWN");   // MODES, page 2: SIZE
    EXPECT_EQ(eqn_catalog_state().menu, 25);
    drv_keys("F1");
    const int before = regs_cells();
    EXPECT_EQ(row(0), "SIZE ____ (Curr: " + std::to_string(before) + ")");
    drv_keys("1 0");
    EXPECT_EQ(row(0), "SIZE 10__ (Curr: " + std::to_string(before) + ")");
    drv_keys("ENTER");
    EXPECT_EQ(regs_cells(), 10);
    EXPECT_EQ(row(0), "SIZE 10") << "shown complete, then applied";
    EXPECT_EQ(eqn_catalog_state().prompt, 0);
    // The completed entry stays on the display for a moment. Waiting lets it go before the next
    // entry is opened.
    drv_advance(250);
    drv_keys("F1 2 5 ENTER");
    EXPECT_EQ(regs_cells(), 25);
    drv_keys("F1 9 9 9 9");
    EXPECT_EQ(regs_cells(), 9999) << "four places filled complete the entry";
}

// The entry has two places and a minimum of 1. The first 0 is taken as a digit, and ENTER is
// refused because the value is 0. A second 0 would complete the entry as 00 and is refused as
// well, so one digit is left and 8 completes it as 08.
TEST_F(EqnCatalog, WordSizeEntryRefusesZero) {
    open();
    drv_keys("S:K15 DOWN DOWN F1");   // MODES, page 3: WSIZE
    EXPECT_EQ(row(0).substr(0, 9), "WSIZE __ ");
    size_t before = tones();
    drv_keys("0 ENTER");
    EXPECT_GT(tones(), before) << "below the minimum 1";
    before = tones();
    drv_keys("0");
    EXPECT_GT(tones(), before) << "00 is refused";
    EXPECT_EQ(eqn_catalog_state().entry_digits, 1);
    drv_keys("8");
    EXPECT_EQ(base_state().word_size, 8);
    drv_keys("F2");   // WSIZE?
    EXPECT_EQ(row(0), "WSIZE = 08");
}

// Twelve digits are cut to 11 rather than refused. Two flags hold the format: FIX sets the first
// and clears the second, and ENG does the opposite.
TEST_F(EqnCatalog, FixEntryClampsToEleven) {
    open();
    drv_keys("S:K16");   // DISP
    EXPECT_EQ(eqn_catalog_state().menu, 29);
    drv_keys("F1 1 2");
    EXPECT_EQ(flag_display_digits(), 11);
    EXPECT_TRUE(flag_is_set(FLAG_FIX_OR_ALL));
    EXPECT_FALSE(flag_is_set(FLAG_ENG_OR_ALL));
    drv_keys("F3 0 3");   // ENG 3
    EXPECT_EQ(flag_display_digits(), 3);
    EXPECT_FALSE(flag_is_set(FLAG_FIX_OR_ALL));
    EXPECT_TRUE(flag_is_set(FLAG_ENG_OR_ALL));
    // ENG was in force before. Its flag being still set afterwards shows that opening the SCI
    // entry changes nothing until a number is complete.
    drv_keys("F2 BSP");   // SCI, then backspace in an empty entry
    EXPECT_EQ(eqn_catalog_state().prompt, 0) << "closed without change";
    EXPECT_TRUE(flag_is_set(FLAG_ENG_OR_ALL));
}

// From the list these commands show their value in the text row. The stack depth is compared
// because a value pushed here would change the user's stack behind the list.
TEST_F(EqnCatalog, ReadoutsPushNothing) {
    open();
    const int depth = stack_top_index();
    // UP from the first page wraps to the last. The pages have consecutive menu numbers, so page 1
    // being 29 makes page 4 number 32. The two DOWN further on wrap the other way, from page 4 to
    // 1 and then 2.
    drv_keys("S:K16 UP");   // DISP, page 4
    EXPECT_EQ(eqn_catalog_state().menu, 32);
    drv_keys("F4");
    EXPECT_EQ(row(0), "WIDTH = 131");
    EXPECT_EQ(stack_top_index(), depth);
    drv_keys("F5");
    EXPECT_EQ(row(0), "HEIGHT = 64");
    drv_keys("DOWN DOWN F5");   // DISP, page 2: GETDS
    EXPECT_EQ(row(0), "Rows = 8, Cols = 22");
    drv_advance(2000);
    EXPECT_NE(row(0), "Rows = 8, Cols = 22") << "the menu is back";
    drv_keys("EXIT");
    EXPECT_EQ(eqn_catalog_state().menu, EQN_MENU_NONE);
    EXPECT_EQ(menu(), "CALC EDIT DELET NEW ^ {14}");
}

// These keys need no number, so they act without a prompt. The mode menu stays up, which is why F1
// and F4 can follow without opening it again.
TEST_F(EqnCatalog, ModeCommandsRunAtOnce) {
    open();
    drv_keys("S:K15 F2");   // RAD
    EXPECT_TRUE(flag_is_set(FLAG_RAD));
    drv_keys("F1");   // DEG
    EXPECT_FALSE(flag_is_set(FLAG_RAD));
    size_t before = tones();
    drv_keys("F4");   // NULL
    EXPECT_GT(tones(), before);
}

// ---- printing ------------------------------------------------------------------------------
TEST_F(EqnCatalog, PrintMenuNeedsThePrinterButAdv) {
    eqns({"A+B"});
    // With the printer flag clear, LISTE shows a message instead of starting a job. The first EXIT
    // takes away just that message and leaves the menu up, so F6 still means ADV.
    flag_clear(FLAG_PRINTER);
    open();
    drv_keys("S:K32");
    EXPECT_EQ(menu(), "EQ LISTE VARS LISTV PRST ADV") << "labels cut to the key width";
    drv_keys("F2");
    EXPECT_EQ(row(0), "Printing Is Disabled");
    drv_keys("EXIT");   // clears the message
    drv_keys("F6");
    EXPECT_EQ(eqn_catalog_state().message, 0) << "ADV needs no printer from the menu";
}

// Printing the list puts an empty row before each entry, while printing a single entry does not.
// The job has to end by itself: no continuation stays behind and the annunciator goes off.
TEST_F(EqnCatalog, PrintJobPrintsTheListAndEnds) {
    eqns({"A+B", "\"TEXT"});
    flag_set(FLAG_PRINTER);
    open();
    host_double_printed.clear();
    drv_keys("S:K32 F2");
    EXPECT_EQ(host_double_printed, (Rows{"", "A+B", "", "TEXT"}));
    EXPECT_EQ(continuation_job(), nullptr);
    EXPECT_EQ(host_double_annunciator_state[2], 0) << "the print annunciator is off again";
    host_double_printed.clear();
    // EXIT leaves the print menu, where DOWN would turn the page, so that DOWN can move the
    // selection to the second entry.
    drv_keys("EXIT DOWN S:K32 F1");
    EXPECT_EQ(host_double_printed, (Rows{"TEXT"})) << "EQ prints the selected entry alone";
    drv_keys("DOWN");
    EXPECT_EQ(eqn_catalog_state().menu, EQN_MENU_PRINT2);
    EXPECT_EQ(menu(), "PRON PROFF MAN{31} NORM TRACE STRAC") << "PRON's mark does not fit its key";
    drv_keys("F4");
    EXPECT_EQ(menu(), "PRON PROFF MAN NORM TRACE STRAC") << "the mark left MAN (NORM's does not fit)";
    // The two flags together hold the print mode. NORM sets the stack flag and clears the trace
    // flag, and STRAC below sets both. PROFF clears the printer flag and leaves the mode as it is.
    EXPECT_FALSE(flag_is_set(FLAG_PRINT_TRACE));
    EXPECT_TRUE(flag_is_set(FLAG_PRINT_STACK));
    drv_keys("F6 F2");
    EXPECT_TRUE(flag_is_set(FLAG_PRINT_TRACE));
    EXPECT_TRUE(flag_is_set(FLAG_PRINT_STACK));
    EXPECT_FALSE(flag_is_set(FLAG_PRINTER));
    drv_keys("EXIT");
    EXPECT_EQ(eqn_catalog_state().menu, EQN_MENU_NONE);
}

// The job is started and stepped by hand, since sending keys through the driver would let it run
// to its end. A step without a key prints one entry and asks to be called again; the key code 33
// ends the job, leaving B and C unprinted.
TEST_F(EqnCatalog, ExitInterruptsThePrintJob) {
    eqns({"A", "B", "C"});
    flag_set(FLAG_PRINTER);
    open();
    host_double_printed.clear();
    ASSERT_EQ(eqn_start_print(true), E_NONE);
    EXPECT_EQ(host_double_annunciator_state[2], 1);
    int repeat;
    EXPECT_EQ(eqn_keydown(0, &repeat), 3) << "one entry printed, more to come";
    EXPECT_EQ(eqn_keydown(33, &repeat), 1);
    EXPECT_EQ(continuation_job(), nullptr);
    EXPECT_EQ(host_double_printed, (Rows{"", "A"}));
    EXPECT_EQ(host_double_annunciator_state[2], 0) << "off after an interruption too";
    EXPECT_TRUE(eqn_is_active());
}

// ---- the two-row display: every prompt on the one text row ----------------------------------------
TEST_F(EqnCatalog, PromptsOnTwoRows) {
    eqns({"A+B"});
    store("A", val_new_real(real_from_int(1)));
    store("B", val_new_real(real_from_int(1)));
    size(2);
    open();
    drv_keys("DOWN");
    struct Case {
        const char *keys, *row0, *menu;
    } cases[] = {
        {"F3", "Delete eqn and vars?", "BOTH EQN  VARS  NO"},
        {"EXIT K7", "Store equation to:", "X PRGM ALPHA  CNCL "},
        {"F3", "Insert or overwrite?", "INSR  OVER  CNCL "},
        {"EXIT K8", "Recall equation from:", "X PRGM ALPHA  CNCL "},
    };
    // ALPHA must hold something, or the third case would store at once without asking.
    alpha_append_text("Z", 1, false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        drv_keys(c.keys);
        EXPECT_EQ(row(0), c.row0);
        EXPECT_EQ(menu(), c.menu);
    }
    drv_keys("EXIT");
    EXPECT_EQ(row(0), "A+B");
    EXPECT_EQ(menu(), "CALC EDIT DELET NEW ^ {14}");
}

// ---- catalogue section of named equations ----------------------------------------------------
TEST_F(EqnCatalog, NamedEquationSectionOpensTheListThere) {
    eqns({"A+1", "F:X+1", "G:Y=2"});
    menu_set(MENU_LEVEL_MAIN, MENUID_CATALOG);
    catalog_state_own().section[MENU_LEVEL_MAIN] = CATSECT_EQN_NAMED;
    menu_state_own().row[MENU_LEVEL_MAIN] = 0;
    disp_redisplay();
    EXPECT_EQ(menu(), "F G    ") << "the header names only";
    drv_keys("F2");
    ASSERT_TRUE(eqn_is_active());
    EXPECT_EQ(eqn_catalog_state().context, CATSECT_EQN_NAMED);
    EXPECT_EQ(eqn_catalog_state().selected, 2);
    EXPECT_EQ(rows()[2], "{6}G:Y=2");
    drv_keys("EXIT");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_CATALOG);
    EXPECT_EQ(catalog_state().section[MENU_LEVEL_APP], CATSECT_EQN_NAMED);
}

// With no name to show, the section would be an empty menu. The redisplay itself changes the
// section, without any key.
TEST_F(EqnCatalog, NoNamedEquationsFallsBackToTheSecondTopRow) {
    eqns({"A+1"});
    menu_set(MENU_LEVEL_MAIN, MENUID_CATALOG);
    catalog_state_own().section[MENU_LEVEL_MAIN] = CATSECT_EQN_NAMED;
    disp_redisplay();
    EXPECT_EQ(catalog_state().section[MENU_LEVEL_MAIN], CATSECT_TOP_2);
}

// ---- an equation as the argument of a pending command ------------------------------------------
TEST_F(EqnCatalog, PendingEquationArgumentShowsItsText) {
    struct Case {
        bool compat;
        const char *shown;
    } cases[] = {{false, "'A+B'"}, {true, "`A+B`"}};
    for (const Case &c : cases) {
        int pos = 0;
        EquationValue *eq = val_new_equation("A+B", 3, c.compat, &pos);
        ASSERT_NE(eq, nullptr);
        keys_set_pending(CMD_EQN_EVAL);
        key_pending_own().arg = CommandArg{};
        key_pending_own().arg.kind = AK_EQUATION;
        // The argument carries the equation's slot number, not its text, so the prompt has to look
        // the text up.
        key_pending_own().arg.payload.num = eq->eqn->slot;
        char buf[DISP_PROMPT_CAPACITY];
        const std::string text(buf, static_cast<size_t>(disp_format_pending_command(buf)));
        const CommandEntry &ce = command_table[CMD_EQN_EVAL];
        EXPECT_EQ(text, std::string(ce.name, ce.name_length) + " " + c.shown);
        // The pending command is cleared before the equation is freed, as its argument still names
        // the slot that the free gives up.
        keys_set_pending(PENDING_NONE);
        val_free(eq);
    }
}

// ---- EVAL keyed in program mode on an equation line -----------------------------------------------
TEST_F(EqnCatalog, EvalInProgramModeTogglesTheEquationLine) {
    eqns({"A+B"});
    int first = paste("LBL \"P\"\n+\nEND\n");
    prog_set_position(ProgramPosition{dir_home_dir()->id, first, prog_line_to_offset(1)});
    open();
    drv_keys("K7 F2 F1 EXIT");   // a PLAIN equation line after line 1
    ASSERT_FALSE(eqn_is_active());
    const int line = prog_offset_to_line(prog_state().pos.offset);
    const int length = prog_current()->code_length;
    flag_set(FLAG_PROGRAM_MODE);
    for (int expected : {AK_IND_NUMBER, AK_NUMBER}) {
        drv_command(CMD_EVAL);
        int offset = prog_state().pos.offset, command;
        CommandArg arg{};
        prog_fetch_step(&offset, &command, &arg, false, nullptr);
        EXPECT_EQ(command, CMD_EMBEDDED_EQN);
        EXPECT_EQ(arg.kind, expected);
        EXPECT_EQ(prog_offset_to_line(prog_state().pos.offset), line) << "no EVAL line was added";
        EXPECT_EQ(prog_current()->code_length, length);
    }
    flag_clear(FLAG_PROGRAM_MODE);
}

TEST_F(EqnCatalog, ResizeRestartsTheEditorsBlink) {
    eqns({"A"});
    open();
    drv_keys("F4");   // NEW: the editor opens on an empty text
    ASSERT_TRUE(eqn_is_editing_idle());
    // Opening the editor has already started the blink. Both traces of it are wiped so that the
    // checks can pass only if the repaint starts it again.
    eqn_catalog_own().timer_action = EQN_TIMER_NONE;
    host_double_timeout3_ms = -1;
    eng_repaint(4, 22, 0);
    EXPECT_EQ(eqn_catalog_state().timer_action, EQN_TIMER_BLINK);
    EXPECT_EQ(host_double_timeout3_ms, 500);
}

// An equation ends the list and brings up the plot menu. A string is refused with a beep, and the
// list stays open so that another entry can be chosen.
TEST_F(EqnCatalog, PlotKeyMakesTheSelectedEquationThePlotFunction) {
    eqns({"X^2", "\"TEXT"});
    open();
    drv_command(CMD_PLOT_M);
    EXPECT_FALSE(eqn_is_active());
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_PLOT);

    open();
    drv_keys("DOWN");
    size_t before = tones();
    drv_command(CMD_PLOT_M);
    EXPECT_GT(tones(), before) << "a string is no function";
    EXPECT_TRUE(eqn_is_active());
}

// ---- the save question (asked when the editor is left with a changed text) ----------------------
TEST_F(EqnCatalog, SaveQuestion) {
    struct Case {
        const char *why;
        bool had_list;
        const char *keys;
        Rows after;
        bool editing;
    } cases[] = {
        {"YES into a missing list creates EQNS", false, "F1", {"C*D"}, false},
        {"YES after the selected entry", true, "F1", {"A", "C*D", "B"}, false},
        {"NO drops the text", true, "F3", {"A", "B"}, false},
        {"EXIT drops the text", true, "EXIT", {"A", "B"}, false},
        {"EDIT goes back to editing", true, "F5", {"A", "B"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        drv_stop();
        drv_start();
        if (c.had_list) eqns({"A", "B"});
        open();
        drv_keys("F4");   // NEW
        ASSERT_TRUE(eqn_insert_text("C*D", 3, false));
        eqn_catalog_own().prompt = EQN_PROMPT_SAVE;
        eqn_redraw();
        EXPECT_EQ(row(0), "Save this equation?");
        EXPECT_EQ(menu(), "YES  NO  EDIT ");
        drv_keys(c.keys);
        EXPECT_EQ(entries(), c.after);
        EXPECT_EQ(eqn_is_editing(), c.editing);
        EXPECT_EQ(eqn_catalog_state().prompt, 0);
    }
}

// YES on an empty text must leave everything as it was: the question stays up, and no EQNS
// variable is made just to hold an empty entry.
TEST_F(EqnCatalog, SaveQuestionRefusesAnEmptyText) {
    open();
    drv_keys("F4");
    eqn_catalog_own().prompt = EQN_PROMPT_SAVE;
    size_t before = tones();
    drv_keys("F1");
    EXPECT_GT(tones(), before);
    EXPECT_EQ(eqn_catalog_state().prompt, EQN_PROMPT_SAVE);
    EXPECT_EQ(var_find("EQNS", 4, nullptr), nullptr);
}

// The cursor starts at 0, so the inserted "1" goes in front. Saving replaces the entry's equation,
// and an error position remembered for the old one no longer fits the new text.
TEST_F(EqnCatalog, SavingOverAnEntryForgetsItsError) {
    eqns({"A+B"});
    EquationValue *a = val_as_equation(val_as_list(var_find("EQNS", 4, nullptr))->body->items[0]);
    eqn_set_error_position(a->eqn->slot, 1);
    open();
    drv_keys("F2");   // EDIT
    ASSERT_TRUE(eqn_is_editing());
    ASSERT_TRUE(eqn_insert_text("1", 1, false));
    ASSERT_TRUE(eqn_save_edit());
    EXPECT_EQ(entries(), (Rows{"1A+B"}));
    EXPECT_EQ(eqn_catalog_state().error_equation, -1);
    size_t before = tones();
    drv_keys("R/S");
    EXPECT_GT(tones(), before) << "nothing to go to";
}

// The press returns a repeat kind, 1 on eight rows and 3 on two, and each repeat returns it again
// while the selection could move. From entry 0 that leads to 2, and on two rows on to 3, the
// bottom position. The next repeat returns 0 and forgets the key.
TEST_F(EqnCatalog, UpAndDownRepeatWhileTheyCanMove) {
    eqns({"A", "B", "C"});
    struct Case {
        int rows, kind;
    } cases[] = {{8, 1}, {2, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        size(c.rows);
        open();
        // Setting the selection directly makes both displays start from the same entry, since on
        // two rows the list would open at the top position.
        eqn_catalog_own().selected = 0;
        EXPECT_EQ(drv_press(23), c.kind);
        drv_release();
        EXPECT_EQ(eqn_catalog_state().selected, 1);
        EXPECT_EQ(eng_repeat(), c.kind);
        EXPECT_EQ(eqn_catalog_state().selected, 2);
        if (c.rows == 2) {
            EXPECT_EQ(eng_repeat(), c.kind);
            EXPECT_EQ(eqn_catalog_state().selected, 3) << "the bottom position";
        }
        EXPECT_EQ(eng_repeat(), 0) << "nothing further to move to";
        EXPECT_EQ(eqn_catalog_state().repeat_key, -1);
        drv_keys("EXIT");
    }
}

// Every allocation that saving makes fails in turn: the editor stays open
// with "Insufficient Memory", and "EQNS" keeps what it had.
TEST_F(EqnCatalog, SaveWithoutMemoryKeepsTheEditorOpen) {
    eqns({"A", "B"});
    open();
    drv_keys("F4");
    ASSERT_TRUE(eqn_insert_text("C+D", 3, false));
    // A first save with no failure set tells how many allocations there are to fail.
    mem_fail_at(0);
    ASSERT_TRUE(eqn_save_edit());
    const long allocations = mem_alloc_calls();
    ASSERT_GT(allocations, 0);
    for (long n = 1; n <= allocations; n++) {
        SCOPED_TRACE(n);
        drv_stop();
        drv_start();
        eqns({"A", "B"});
        open();
        drv_keys("F4");
        ASSERT_TRUE(eqn_insert_text("C+D", 3, false));
        mem_fail_at(n);
        const bool saved = eqn_save_edit();
        // The failure is switched off before the checks, so that nothing they allocate can fail.
        mem_fail_at(0);
        // A failed allocation need not make the save fail. If the save reports success the list
        // must be complete; if not, the old list and the typed text must both be intact.
        if (saved) {
            EXPECT_EQ(entries(), (Rows{"A", "C+D", "B"})) << "a failure the save could work around";
            continue;
        }
        EXPECT_EQ(eqn_catalog_state().message, E_INSUFFICIENT_MEMORY);
        EXPECT_TRUE(eqn_is_editing());
        EXPECT_EQ(std::string(eqn_catalog_state().buffer, eqn_catalog_state().length), "C+D");
        EXPECT_EQ(entries(), (Rows{"A", "B"}));
    }
}

// ---- solving and integrating an equation chosen in the list ----------------------------------------
TEST_F(EqnCatalog, CalcOpensTheSolverOrIntegratorAndExitComesBack) {
    struct Case {
        const char *keys;
        int selection_command;
    } cases[] = {{"F1", CMD_EQNSLV_MENU}, {"S:K20 F1", CMD_EQNINT_MENU}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        drv_stop();
        drv_start();
        eqns({"A=B*2"});
        open();
        drv_keys(c.keys);
        EXPECT_EQ(eqn_catalog_state().selection_command, c.selection_command);
        EXPECT_FALSE(eqn_is_active()) << "the variable menu of the equation is up";
        EXPECT_DOUBLE_EQ(var("A"), 0) << "the variables were made";
        EXPECT_DOUBLE_EQ(var("B"), 0);
        EXPECT_EQ(menu().substr(0, 3), "A B");
        drv_keys("EXIT");
        EXPECT_TRUE(eqn_is_active()) << "leaving the variable menu reopens the list";
        EXPECT_EQ(eqn_catalog_state().context, 0);
    }
}

TEST_F(EqnCatalog, PrintVarsOfTheSelectedEquationKeepsLastx) {
    eqns({"A=B", "\"TEXT"});
    store("A", val_new_real(real_from_int(1)));
    store("B", val_new_real(real_from_int(2)));
    flag_set(FLAG_PRINTER);
    // The pointer itself is compared later, so even replacing LASTX by an equal value would fail
    // the test.
    Value *lastx = stack_lastx_value();
    open();
    host_double_printed.clear();
    drv_keys("S:K32 F3");
    // The variables are printed by something that runs on after the key, so the run has to finish
    // before the output is looked at.
    drv_run();
    EXPECT_FALSE(host_double_printed.empty()) << "the equation's variables were printed";
    EXPECT_EQ(stack_lastx_value(), lastx);
    drv_keys("EXIT DOWN S:K32");
    size_t before = tones();
    drv_keys("F3");
    EXPECT_GT(tones(), before) << "a string has no variables";
}

// ---- with the editor: open it from the list, type, leave with the save question --------------------
TEST_F(EqnCatalog, EditorFromTheListAndTheSaveQuestion) {
    eqns({"A+B"});
    open();
    drv_keys("F2");   // EDIT
    ASSERT_TRUE(eqn_is_editing());
    EXPECT_EQ(eqn_catalog_state().cursor, 0);
    drv_keys("EXIT");
    EXPECT_FALSE(eqn_is_editing()) << "unchanged: no question";
    EXPECT_EQ(rows()[0], "{6}A+B");

    drv_keys("F2");
    drv_type("C");
    EXPECT_EQ(std::string(eqn_catalog_state().buffer, eqn_catalog_state().length), "CA+B");
    drv_keys("EXIT");
    EXPECT_EQ(row(0), "Save this equation?");
    drv_keys("F5");   // EDIT: back to the text
    EXPECT_TRUE(eqn_is_editing());
    EXPECT_EQ(eqn_catalog_state().prompt, 0);
    drv_keys("EXIT F1");   // YES
    EXPECT_EQ(entries(), (Rows{"CA+B"}));
    EXPECT_FALSE(eqn_is_editing());

    drv_keys("F4");   // NEW: the editor starts with the ALPHA menu
    drv_type("X=2");
    drv_keys("EXIT");
    EXPECT_EQ(eqn_catalog_state().prompt, 0) << "EXIT leaves the menu first";
    drv_keys("EXIT");
    EXPECT_EQ(row(0), "Save this equation?");
    drv_keys("F3");   // NO
    EXPECT_EQ(entries(), (Rows{"CA+B"}));
    drv_keys("F4");
    drv_type("X=2");
    drv_keys("ENTER");   // saves at once
    EXPECT_EQ(entries(), (Rows{"CA+B", "X=2"}));
    EXPECT_EQ(eqn_catalog_state().selected, 1);
}

TEST_F(EqnCatalog, EditorCopyAndPasteTakeTheEditBuffer) {
    eqns({"A+B"});
    open();
    drv_keys("F2");
    // While the editor is open the clipboard works on its buffer instead of the list. The paste
    // goes in at the cursor, position 0, and the copy has no line end, unlike a copy of list
    // entries.
    clip_paste("X*\nignored");
    EXPECT_EQ(std::string(eqn_catalog_state().buffer, eqn_catalog_state().length), "X*A+B") << "up to the first line end";
    char *t = clip_copy();
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, "X*A+B");
    clip_free_text(t);
}

}  // namespace
