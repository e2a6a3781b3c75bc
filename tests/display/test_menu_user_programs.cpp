// The variable menu over real MVAR steps, VARMENU and EQNMENU, and the
// programmable menu's GTO and XEQ keys, on real program memory.
#include "core/command_numbers.h"
#include "core/command_table.h"
#include "core/exec.h"
#include "core/rtn.h"
#include "display/menu_key_reader.h"
#include "display/menu_program_fixture.h"
#include "display/menu_user.h"

namespace {

// Starts with no variable menu, no programmable keys and role 0, and with handlers bound because
// some tests call commands through command_table. TearDown drops the variable menu before the base
// class takes down what it set up.
class VarmenuTest : public MenuProgramTest {
protected:
    void SetUp() override {
        MenuProgramTest::SetUp();
        menu_clear_varmenu();
        menu_clear_prog_menu();
        menu_set_varmenu_role(0);
        command_bind_all_handlers();
    }
    void TearDown() override {
        menu_clear_varmenu();
        MenuProgramTest::TearDown();
    }
    // Draws only after a successful open. The row count and key labels that the tests read are
    // checked after a draw, and after a failure there is no new menu to draw.
    static ErrorCode varmenu(const char *label, int kind = 0) {
        ErrorCode err = menu_open_program_varmenu(label, static_cast<int>(std::strlen(label)), kind);
        if (err == E_NONE) menu_draw_varmenu();
        return err;
    }
};

TEST_F(VarmenuTest, TwoVariablesMakeOneRow) {
    // The CLX ends the run of MVAR steps, so exactly X and Y are collected.
    add_program(dir_home_dir(), {{CMD_LBL, "AB"}, {CMD_MVAR, "X"}, {CMD_MVAR, "Y"}, {CMD_CLX, nullptr}});
    ASSERT_EQ(varmenu("AB"), E_NONE);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_VARMENU);
    // Six labels are joined by five blanks, so the four empty keys leave four blanks after Y.
    EXPECT_EQ(menu_row_labels(), "X Y    ");
    EXPECT_EQ(varmenu_state().rows, 1);
    EXPECT_FALSE(menu_varmenu_has_more_rows());
    EXPECT_EQ(std::string(varmenu_state().key_labels[1], varmenu_state().key_lengths[1]), "Y");
    EXPECT_EQ(varmenu_state().key_lengths[2], 0);
}

TEST_F(VarmenuTest, EightVariablesMakeTwoRows) {
    add_program(dir_home_dir(), {{CMD_LBL, "P"}, {CMD_MVAR, "A"}, {CMD_MVAR, "B"}, {CMD_MVAR, "C"},
                           {CMD_MVAR, "D"}, {CMD_MVAR, "E"}, {CMD_MVAR, "F"}, {CMD_MVAR, "G"},
                           {CMD_MVAR, "H"}});
    // Eight names on six keys need two rows: A to F on row 0, G and H on row 1.
    ASSERT_EQ(varmenu("P"), E_NONE);
    EXPECT_EQ(menu_row_labels(), "A B C D E F");
    EXPECT_TRUE(menu_varmenu_has_more_rows());
    menu_set_varmenu_row(5);  // clamped to the last row
    menu_draw_varmenu();
    EXPECT_EQ(varmenu_state().row, 1);
    EXPECT_EQ(menu_row_labels(), "G H    ");
}

TEST_F(VarmenuTest, OnlyMvarRightAfterTheLabelCounts) {
    add_program(dir_home_dir(), {{CMD_LBL, "Q"}, {CMD_CLX, nullptr}, {CMD_MVAR, "Z"}});
    // The CLX between the label and MVAR "Z" ends the search at once. The label exists, so the
    // error differs from the one for an unknown label below.
    EXPECT_EQ(varmenu("Q"), E_NO_MENU_VARIABLES);
    EXPECT_EQ(varmenu("NONE"), E_LABEL_NOT_FOUND);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_NONE);
}

TEST_F(VarmenuTest, StkKeyOnlyOnRowZero) {
    add_program(dir_home_dir(), {{CMD_LBL, "S"}, {CMD_MVAR, "A"}, {CMD_MVAR, "B"}, {CMD_MVAR, "C"},
                           {CMD_MVAR, "D"}, {CMD_MVAR, "E"}, {CMD_MVAR, "F"}});
    // Kind 4 puts STK on the first key of row 0, which leaves five keys for names. Six names and
    // STK make seven entries, so F moves to row 1.
    ASSERT_EQ(varmenu("S", 4), E_NONE);
    EXPECT_EQ(menu_row_mismatch({"(STK)", "A", "B", "C", "D", "E"}), "");
    EXPECT_NE(menu_row_mismatch({"STK"}), "");   // the style is read too
    EXPECT_NE(menu_row_mismatch({"(STO)"}), "");
    EXPECT_EQ(varmenu_state().rows, 2);  // six names and STK
    menu_set_varmenu_row(1);
    menu_draw_varmenu();
    EXPECT_EQ(menu_row_labels(), "F     ");
    menu_set_varmenu_row(0);
    // Only the role changes here, and the next draw works out the layout again: without STK the
    // six names fit on one row.
    menu_set_varmenu_role(0);  // kind 0: no STK, one row
    menu_draw_varmenu();
    EXPECT_EQ(menu_row_labels(), "A B C D E F");
    EXPECT_EQ(varmenu_state().rows, 1);
}

TEST_F(VarmenuTest, DeletingTheLabelClosesTheMenuAtOnce) {
    int program = add_program(dir_home_dir(), {{CMD_LBL, "AB"}, {CMD_MVAR, "X"}});
    ASSERT_EQ(varmenu("AB"), E_NONE);
    // Offset 0 is the LBL step itself, so the deletion removes the label that the open menu was
    // built from.
    prog_set_position(ProgramPosition{dir_home_dir()->id, program, 0});
    prog_delete_step(0);  // the LBL
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_NONE);
    EXPECT_EQ(varmenu_state().label_length, 0);
}

TEST_F(VarmenuTest, StoredAndDeletedMvarStepsRedrawTheKeys) {
    int program = add_program(dir_home_dir(), {{CMD_LBL, "AB"}, {CMD_MVAR, "X"}});
    ASSERT_EQ(varmenu("AB"), E_NONE);
    EXPECT_EQ(menu_row_labels(), "X     ");
    // a second MVAR right after the first
    prog_set_position(ProgramPosition{dir_home_dir()->id, program, 0});
    int offset = prog_line_to_offset(2);
    CommandArg y = name_arg("Y");
    ASSERT_TRUE(prog_insert_step_after(&offset, CMD_MVAR, &y, nullptr));
    // Nothing is drawn by the test between the edit and this check: the program change itself has
    // to refresh the keys.
    EXPECT_EQ(menu_row_labels(), "X Y    ");
    // and the first one gone
    prog_delete_step(prog_line_to_offset(2));
    // Losing one variable keeps the menu open, unlike losing the label, because Y still follows
    // the LBL.
    EXPECT_EQ(menu_row_labels(), "Y     ");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_VARMENU);
}

TEST_F(VarmenuTest, LabelsInParentsAndPathDirectories) {
    Directory *sub = add_subdir(dir_home_dir(), "SUB");
    Directory *lib = add_subdir(dir_home_dir(), "LIB");
    add_program(lib, {{CMD_LBL, "LB"}, {CMD_MVAR, "R"}});
    add_program(dir_home_dir(), {{CMD_LBL, "HM"}, {CMD_MVAR, "H"}});
    // From SUB the search goes up to the home directory and finds HM there. LIB is a sibling, not
    // a parent, so LB stays out of reach until PATH names LIB.
    dir_set_current(sub);
    EXPECT_EQ(varmenu("HM"), E_NONE);  // a parent
    EXPECT_EQ(varmenu("LB"), E_LABEL_NOT_FOUND);
    ListValue *path = val_new_list(1);
    // The list refers to the directory by its id.
    path->body->items[0] = val_new_dir_ref(lib->id);
    put(dir_home_dir(), "PATH", path);
    EXPECT_EQ(varmenu("LB"), E_NONE);
    EXPECT_EQ(menu_row_labels(), "R     ");
}

TEST_F(VarmenuTest, VarmenuResolvesIndirectArguments) {
    add_program(dir_home_dir(), {{CMD_LBL, "AB"}, {CMD_MVAR, "X"}});
    put(dir_home_dir(), "N", val_new_string("AB", 2));
    put(dir_home_dir(), "R", val_new_real(R(3)));
    // The argument names a variable whose string is the label: N holds "AB", so the menu opened is
    // that of LBL "AB".
    CommandArg ind = name_arg("N", AK_IND_NAME);
    EXPECT_EQ(command_table[111].handler(&ind), E_NONE);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_VARMENU);
    struct Case {
        const char *var;
        // R exists but holds the number 3, which cannot name a label, so its error is separate
        // from that of a variable that does not exist.
        ErrorCode err;
    } cases[] = {{"R", E_INVALID_TYPE}, {"MISSING", E_NONEXISTENT}};
    for (const Case &c : cases) {
        CommandArg a = name_arg(c.var, AK_IND_NAME);
        EXPECT_EQ(cmd_varmenu(&a), c.err) << c.var;
    }
}

TEST_F(VarmenuTest, EqnmenuChecksItsArgument) {
    int pos;
    put(dir_home_dir(), "EQ", val_new_equation("2+1", 3, false, &pos));
    put(dir_home_dir(), "R", val_new_real(R(3)));
    struct Case {
        const char *var;
        ErrorCode err;
    } cases[] = {{"MISSING", E_NONEXISTENT}, {"R", E_INVALID_TYPE},
                 // an equation that reads no variable
                 {"EQ", E_NO_MENU_VARIABLES}};
    for (const Case &c : cases) {
        CommandArg a = name_arg(c.var);
        EXPECT_EQ(command_table[CMD_EQNMENU].handler(&a), c.err) << c.var;
        // Each refusal has to come before the menu level is changed.
        EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_NONE) << c.var;
    }
}

TEST_F(VarmenuTest, EquationSourceDrawsItsFirstKey) {
    int pos;
    Value *eq = val_new_equation("X+1", 3, false, &pos);
    ASSERT_TRUE(menu_set_varmenu_equation(eq));
    // The test gives up its own equation before drawing, so the draw has to work from what the
    // menu kept for itself.
    val_free(eq);
    // This path does not go through menu_open_program_varmenu, so the application level is set by
    // hand.
    menu_store_app_menu(MENUID_VARMENU);
    menu_set_varmenu_role(1);  // the solver's, and no "=": EVAL
    menu_draw_varmenu();
    EXPECT_EQ(menu_row_mismatch({"(EVAL)", "X", "", "", "", ""}), "");
    // Role 5 changes the first key from EVAL to STK while the source and its variable X stay the
    // same.
    menu_set_varmenu_role(5);
    menu_draw_varmenu();
    EXPECT_EQ(menu_row_mismatch({"(STK)", "X", "", "", "", ""}), "");
    EXPECT_EQ(varmenu_state().rows, 1);
}

// ---- the programmable menu -----------------------------------------------------------

class ProgKeyTest : public VarmenuTest {
protected:
    // These are the indexes add_program returned, which ProgramPosition takes and the tests
    // compare with the place execution ended up.
    int main_program = 0, target_program = 0;
    void SetUp() override {
        VarmenuTest::SetUp();
        main_program = add_program(dir_home_dir(), {{CMD_CLX, nullptr}, {CMD_CLX, nullptr}});
        // The CLX ahead of the label keeps AB away from the start of its program, so a jump to the
        // program's first step would not pass for a jump to the label.
        target_program = add_program(dir_home_dir(), {{CMD_CLX, nullptr}, {CMD_LBL, "AB"}, {CMD_CLX, nullptr}});
        // Execution starts in the other program, so a change of program shows that a key jumped.
        prog_set_position(ProgramPosition{dir_home_dir()->id, main_program, 2});
        menu_set(MENU_LEVEL_MAIN, MENUID_PROGRAMMABLE);
    }
    int label_offset() const { return dir_home_dir()->labels[1].offset; }  // END of 0, then AB
};

TEST_F(ProgKeyTest, GtoJumpsWithoutAFrame) {
    // The second argument chooses between the two kinds of key: true is GTO, false is XEQ.
    menu_set_prog_key(1, true, name_arg("AB"));
    menu_run_prog_key(1);
    EXPECT_TRUE(exec_program_running());
    EXPECT_EQ(prog_state().pos.program, target_program);
    EXPECT_EQ(prog_state().pos.offset, label_offset());
    EXPECT_EQ(rtn_depth(), 0);
}

TEST_F(ProgKeyTest, XeqPushesTheReturnWithTheLiftState) {
    for (bool lift : {false, true}) {
        // Both rounds expect exactly one frame, so the one pushed in the first round has to go.
        dir_clear_return_stack();
        prog_set_position(ProgramPosition{dir_home_dir()->id, main_program, -1});
        // Flag 30 carries the stack lift state, and the frame has to save whichever value it had
        // when the key ran.
        flag_put(30, lift);
        menu_set_prog_key(2, false, name_arg("AB"));
        menu_run_prog_key(2);
        ASSERT_EQ(rtn_depth(), 1);
        const ReturnFrame &f = rtn_state().return_stack[0];
        EXPECT_EQ(f.dir, dir_home_dir()->id);
        EXPECT_EQ(rtn_frame_program_index(f), main_program);
        EXPECT_EQ(f.offset, 0);  // line 0 counts as offset 0
        EXPECT_EQ(rtn_frame_saved_lift(f), lift);
        EXPECT_EQ(prog_state().pos.program, target_program);
        // Stops the run the key started, so the second round begins from a halted state.
        eng_set_running(false);
    }
}

TEST_F(ProgKeyTest, ExitWithATargetClosesTheMenuAndRuns) {
    // Key 9 is EXIT. With a target it does both things: it closes the menu and then jumps like any
    // other GTO key.
    menu_set_prog_key(9, true, name_arg("AB"));
    menu_run_prog_key(9);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_MAIN], MENUID_NONE);
    EXPECT_TRUE(exec_program_running());
    EXPECT_EQ(prog_state().pos.offset, label_offset());
}

TEST_F(ProgKeyTest, LabelReferenceKeepsItsDirectory) {
    CommandArg ref;
    ref.kind = AK_LABEL_REF;
    ref.target = dir_home_dir()->id;
    // The number is an index into the directory's label table, the same entry 1 that
    // label_offset() reads, so the expected program is the one with AB.
    ref.payload.num = 1;
    menu_set_prog_key(3, true, ref);
    menu_run_prog_key(3);
    EXPECT_TRUE(exec_program_running());
    EXPECT_EQ(prog_state().pos.program, target_program);
}

TEST_F(ProgKeyTest, FailuresShowTheErrorAndDoNotStart) {
    menu_set_prog_key(4, false, name_arg("NOPE"));
    menu_run_prog_key(4);
    EXPECT_FALSE(exec_program_running());
    EXPECT_EQ(screen_row_text(0), "Label Not Found");
    // The label is looked up before a return frame is kept, so a failed XEQ leaves neither a frame
    // nor a changed position.
    EXPECT_EQ(rtn_depth(), 0);
    EXPECT_EQ(prog_state().pos.program, main_program);

    // A full return stack: the position goes back.
    disp_clear_messages();
    while (rtn_depth() < RTN_MAX_DEPTH) ASSERT_EQ(rtn_push(dir_home_dir()->id, main_program, 0), E_NONE);
    // Offset 2 is neither the start nor the target, so finding it again shows that the whole
    // position was restored, not just the program.
    prog_set_position(ProgramPosition{dir_home_dir()->id, main_program, 2});
    menu_set_prog_key(5, false, name_arg("AB"));
    menu_run_prog_key(5);
    EXPECT_FALSE(exec_program_running());
    EXPECT_EQ(screen_row_text(0), "RTN Stack Full");
    EXPECT_EQ(prog_state().pos.program, main_program);
    EXPECT_EQ(prog_state().pos.offset, 2);
}

}  // namespace
