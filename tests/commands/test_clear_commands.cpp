// The clearing commands and the hidden stores of the variable menus, on a
// freshly cleared calculator.
#include "commands/clear_commands.h"
#include "commands/program_run_fixture.h"
#include "core/program_fixture.h"
#include "commands/storage_commands.h"
#include "core/command_numbers.h"
#include "core/keys.h"
#include "matrix/solve_state.h"
#include "memory/reg_access.h"

namespace {

using ClearCommands = ProgramRun;

// The argument is taken by value, so a caller can pass a temporary. Left out, it is an empty
// argument, which the tests also use to provoke the errors for a missing name.
ErrorCode run_command(int command, CommandArg arg = CommandArg{}) { return exec_invoke(command, &arg); }

TEST_F(ClearCommands, SummationBlockNeedsRoomAndLeavesCopiesAlone) {
    RealMatrixValue *regs = val_as_real_matrix(var_find_regs());
    // Register i holds i + 1, so no register starts at 0 and a cleared cell can't be mistaken for
    // an untouched one.
    for (int i = 0; i < 25; i++) val_matrix_set_number(regs, i, real_from_int(i + 1));
    // This cell lies inside the summation block, so clearing has to turn it back into a number as
    // well as zero it.
    ASSERT_EQ(val_matrix_set_text(regs, 12, "TEXT", 4), 1);
    flag_set(61); flag_set(62); flag_set(63);
    flag_clear(60);   // the six sums of a straight-line fit
    stack_push(val_duplicate(regs));   // a recalled copy shares the body
    EXPECT_EQ(run_command(CMD_CL_SIGMA), E_NONE);
    // REGS is looked up again because the command must not write into a body shared with the copy;
    // the earlier pointer isn't relied on afterwards.
    regs = val_as_real_matrix(var_find_regs());
    for (int i = 0; i < 25; i++) {
        // With the block starting at 11 and six sums in use, registers 11 to 16 become 0.
        // Registers 10 and 17 on either side keep 11 and 18.
        double expected = i >= 11 && i < 17 ? 0 : i + 1;
        EXPECT_EQ(regs->body->kinds[i], CK_NUMBER) << i;
        EXPECT_EQ(real_to_double(regs->body->cells[i].number), expected) << i;
    }
    EXPECT_FALSE(flag_is_set(61) || flag_is_set(62) || flag_is_set(63));
    RealMatrixValue *copy = val_as_real_matrix(level(0));
    EXPECT_EQ(real_to_double(copy->body->cells[11].number), 12) << "the copy keeps its numbers";
    EXPECT_EQ(copy->body->kinds[12], CK_SHORT_TEXT);

    // The block has to fit in 25 registers. Six sums from 19 end exactly at the last one (19 + 6 =
    // 25), and from 20 they don't. With all sums the block takes 13 registers, so 12 is the last
    // start that fits.
    struct { int start; bool all_sums; ErrorCode result; } cases[] = {
        {20, false, E_SIZE_ERROR}, {19, false, E_NONE}, {12, true, E_NONE}, {13, true, E_SIZE_ERROR},
        {-1, false, E_SIZE_ERROR}};   // a start a state file could hold
    for (const auto &c : cases) {
        sigma_block_set_start(c.start);
        flag_put(60, c.all_sums);
        EXPECT_EQ(run_command(CMD_CL_SIGMA), c.result) << c.start << " " << c.all_sums;
    }
    flag_clear(60);
    sigma_block_set_start(11);
    stack_push(val_new_real(real_from_int(0)));
    // With no registers left the two commands answer differently: the summation block reports a
    // size error, while clearing the registers reports that they don't exist.
    CommandArg zero;
    zero.kind = AK_NUMBER;
    zero.payload.num = 0;
    ASSERT_EQ(run_command(CMD_SIZE, zero), E_NONE);
    EXPECT_EQ(run_command(CMD_CL_SIGMA), E_SIZE_ERROR);
    EXPECT_EQ(run_command(CMD_CLRG), E_NONEXISTENT);
    store("REGS", val_new_complex_matrix(2, 1));
    EXPECT_EQ(run_command(CMD_CL_SIGMA), E_INVALID_TYPE);
}

TEST_F(ClearCommands, ClearRegistersZeroesEveryCellOfItsOwnBody) {
    RealMatrixValue *regs = val_as_real_matrix(var_find_regs());
    for (int i = 0; i < 25; i++) val_matrix_set_number(regs, i, real_from_int(i + 1));
    ASSERT_EQ(val_matrix_set_text(regs, 3, "A LONGER TEXT CELL", 18), 1);
    stack_push(val_duplicate(regs));
    EXPECT_EQ(run_command(CMD_CLRG), E_NONE);
    regs = val_as_real_matrix(var_find_regs());
    for (int i = 0; i < 25; i++) EXPECT_EQ(reg(i), 0) << i;
    // The copy on the stack still holds 1, so clearing gave REGS a body of its own before writing
    // zeros.
    EXPECT_EQ(real_to_double(val_as_real_matrix(level(0))->body->cells[0].number), 1);
    ComplexMatrixValue *c = val_new_complex_matrix(2, 1);
    c->body->cells[1] = real_from_int(5);
    store("REGS", c);
    // A complex REGS is cleared like a real one, whereas the summation command refuses it as the
    // wrong type.
    EXPECT_EQ(run_command(CMD_CLRG), E_NONE);
    EXPECT_EQ(real_to_double(val_as_complex_matrix(var_find_regs())->body->cells[1]), 0);
}

TEST_F(ClearCommands, ClvAndLclvReachOnlyTheirOwnScope) {
    store("A", val_new_real(real_from_int(1)));
    Directory *home = dir_home_dir();
    // A parent's variable is out of CLV's reach.
    paste_and_run("LBL \"T\"\nCRDIR \"SUB\"\nCHDIR \"SUB\"\nCLV \"A\"\nCLV \"NONE\"\nEND\n");
    EXPECT_EQ(message(), "");
    // This confirms that the program ended inside SUB, so its CLV really ran there. The empty
    // message also shows that clearing a name that doesn't exist is no error.
    EXPECT_NE(dir_current(), home);
    bool in_scope;
    // The lookup from SUB climbs to the parent and finds A, although CLV from the same place left
    // it alone.
    EXPECT_NE(var_find("A", 1, &in_scope), nullptr);
    dir_set_current(home);
    EXPECT_EQ(run_command(CMD_CLV, arg_name("A")), E_NONE);
    EXPECT_EQ(var_find("A", 1, &in_scope), nullptr);

    // A local: CLV refuses it, LCLV of an outer level leaves it, LCLV of its own level removes it.
    store("B", val_new_real(real_from_int(2)));
    // U makes a local B of 5 that hides the directory's 2. The LCLV in V acts on V's own level and
    // finds nothing, so the first RCL gives 5. After U's own LCLV the second RCL gives 2, and CLV
    // then removes the directory variable. That leaves 2 in X and 5 in Y.
    paste_and_run("LBL \"U\"\n5\nLSTO \"B\"\nXEQ \"V\"\nRCL \"B\"\nLCLV \"B\"\nRCL \"B\"\nCLV \"B\"\nEND\n"
                  "LBL \"V\"\nLCLV \"B\"\nRTN\n");
    EXPECT_EQ(message(), "") << "CLV of the directory variable once the local is gone";
    EXPECT_EQ(x(), 2);
    EXPECT_EQ(x(1), 5);
    EXPECT_EQ(var_find("B", 1, &in_scope), nullptr);
    paste_and_run("LBL \"W\"\n5\nLSTO \"C\"\nCLV \"C\"\nEND\n");
    EXPECT_EQ(message(), "Restricted Operation");

    // Both forget the solver's remembered value.
    RealValue *guess = val_new_real(real_from_int(3));
    solve_remember_value("D", 1, guess);
    // The solver's memory keeps its own copy, so the caller still owns the value and frees it.
    val_free(guess);
    // No variable D was stored in this test, yet the command succeeds and the remembered value
    // goes.
    EXPECT_EQ(run_command(CMD_LCLV, arg_name("D")), E_NONE);
    EXPECT_EQ(solve_remembered_value("D", 1), nullptr);
    stack_push(val_new_real(real_from_int(1)));
    EXPECT_EQ(run_command(CMD_CLV, CommandArg{}), E_INVALID_TYPE);
}

TEST_F(ClearCommands, ClstInBothStackModesKeepsLastx) {
    for (bool dynamic : {false, true}) {
        flag_put(FLAG_DYNAMIC_STACK, dynamic);
        // The stack is rebuilt after the mode flag changes, so each round starts in the layout of
        // its mode.
        stack_init();
        // Six values are more than four levels hold. In dynamic mode they force the stack to grow,
        // so a capacity of 4 afterwards shows that it shrank again.
        for (int i = 1; i <= 6; i++) stack_push(val_new_real(real_from_int(i)));
        stack_set_lastx(val_new_real(real_from_int(9)));
        EXPECT_EQ(run_command(CMD_CLST), E_NONE);
        EXPECT_EQ(lastx(), 9);
        if (dynamic) {
            EXPECT_EQ(stack_top_index(), -1);
            EXPECT_EQ(stack_capacity_slots(), 4);
        } else {
            // The fixed stack always has its four levels, so clearing fills them with zeros; the
            // dynamic one becomes empty, with a top index of -1.
            ASSERT_EQ(stack_top_index(), 3);
            for (int i = 0; i < 4; i++) EXPECT_EQ(x(i), 0);
        }
    }
    flag_clear(FLAG_DYNAMIC_STACK);
    stack_init();
}

TEST_F(ClearCommands, ClearAllMemoryKeepsFlagsAndTheSummationStart) {
    // Taken before anything is pasted, this is the length of a program area holding only END,
    // against which the cleared memory is compared.
    const int empty_program_length = dir_home_dir()->programs[0].code_length;
    paste("LBL \"P\"\n1\nEND\nLBL \"Q\"\n2\n");
    store("V", val_new_real(real_from_int(4)));
    sigma_block_set_start(17);
    flag_set(21);
    flag_clear(FLAG_DYNAMIC_STACK);
    alpha_append_text("TEXT", 4, false);
    paste_and_run("LBL \"T\"\nCRDIR \"SUB\"\nCHDIR \"SUB\"\n3\nLSTO \"L\"\n7\nEND\n");
    ASSERT_NE(dir_current(), dir_home_dir());
    // Program mode is on to show that clearing also leaves it.
    flag_set(FLAG_PROGRAM_MODE);
    // The command only asks; nothing is cleared until F1 confirms.
    drv_command(CMD_CLALL_ASK);
    EXPECT_TRUE(key_flags().confirm_clear_all);
    drv_keys("F1");
    EXPECT_FALSE(flag_is_set(FLAG_PROGRAM_MODE));
    ASSERT_EQ(stack_top_index(), 3);
    for (int i = 0; i < 4; i++) EXPECT_EQ(x(i), 0);
    EXPECT_EQ(lastx(), 0);
    EXPECT_EQ(alpha_register().length, 0);
    EXPECT_EQ(dir_current(), dir_home_dir());
    EXPECT_EQ(dir_home_dir()->id, DIR_HOME_ID);
    EXPECT_EQ(dir_home_dir()->subdir_count, 0);
    ASSERT_EQ(dir_home_dir()->variable_count, 1);
    // The name is built from pointer and length, as names here carry an explicit length.
    EXPECT_EQ(std::string(dir_home_dir()->variables[0].name, dir_home_dir()->variables[0].length), "REGS");
    RealMatrixValue *regs = val_as_real_matrix(var_find_regs());
    ASSERT_NE(regs, nullptr);
    EXPECT_EQ(regs->rows, 25);
    EXPECT_EQ(regs->columns, 1);
    ASSERT_EQ(dir_home_dir()->program_count, 1);
    EXPECT_EQ(dir_home_dir()->programs[0].code_length, empty_program_length) << "only END";
    EXPECT_EQ(local_var_count(), 0);
    EXPECT_EQ(rtn_depth(), 0);
    EXPECT_EQ(dir_by_id(3), nullptr) << "the old subdirectory's id is free again";
    EXPECT_EQ(sigma_block().start, 17);
    EXPECT_TRUE(flag_is_set(21));
    EXPECT_EQ(screen_row_text(disp_screen().rows - 1), "x" + std::string("{128}") + "0.0000") << "FIX 4 kept";
    // Clearing memory keeps this flag, so the test has to reset it itself.
    flag_clear(21);
}

TEST_F(ClearCommands, VariableMenuStoreKeepsTheUnitAndShowsTheValue) {
    store("D", val_new_unit(real_from_int(5), "m", 1));
    stack_push(val_new_real(real_from_int(7)));
    EXPECT_EQ(run_command(CMD_VARMENU_STO, arg_name("D")), E_NONE);
    bool in_scope;
    UnitValue *d = val_as_unit(var_find("D", 1, &in_scope));
    ASSERT_NE(d, nullptr);
    // The plain 7 takes over the unit of the old value, so D goes from 5 m to 7 m.
    EXPECT_EQ(real_to_double(d->x), 7);
    EXPECT_EQ(std::string(d->text, d->length), "m");
    ASSERT_NE(val_as_unit(level(0)), nullptr) << "X carries the unit too";
    EXPECT_EQ(message().substr(0, 2), "D=");
    EXPECT_TRUE(key_flags().var_menu_last_key);
    // The solver's store keeps the old value as a guess first.
    store("E", val_new_real(real_from_int(2)));
    stack_push(val_new_real(real_from_int(8)));
    EXPECT_EQ(run_command(CMD_SOLVER_STO, arg_name("E")), E_NONE);
    const RealValue *guess = val_real(solve_remembered_value("E", 1));
    ASSERT_NE(guess, nullptr);
    // The guess is the 2 that E held before the 8 was stored, so it has to be saved before the
    // variable is overwritten.
    EXPECT_EQ(real_to_double(guess->x), 2);
    store("F", val_new_string("S", 1));
    stack_push(val_new_real(real_from_int(9)));
    EXPECT_EQ(run_command(CMD_SOLVER_STO, arg_name("F")), E_NONE);
    EXPECT_EQ(solve_remembered_value("F", 1), nullptr) << "a string is no guess";
    // Without a name the two stores report different errors, and both codes are fixed here.
    EXPECT_EQ(run_command(CMD_SOLVER_STO, CommandArg{}), E_INVALID_TYPE);
    EXPECT_EQ(run_command(CMD_VARMENU_STO, CommandArg{}), E_INTERNAL_ERROR);
}

// The solver's memory is global and this test has no fixture, so it empties the memory both before
// and after.
TEST(SolverMemory, TenNamesTheOldestDroppedFirst) {
    solve_clear_state();
    // Twelve names, A to L, go into ten places, so A and B are dropped and C is the oldest one
    // left.
    for (int i = 0; i < 12; i++) {
        char name[2] = {static_cast<char>('A' + i), 0};
        RealValue *v = val_new_real(real_from_int(i));
        solve_remember_value(name, 1, v);
        val_free(v);
    }
    EXPECT_EQ(solve_remembered_value("A", 1), nullptr);
    EXPECT_EQ(solve_remembered_value("B", 1), nullptr);
    ASSERT_NE(solve_remembered_value("C", 1), nullptr);
    ASSERT_NE(solve_remembered_value("L", 1), nullptr);
    RealValue *again = val_new_real(real_from_int(99));
    solve_remember_value("C", 1, again);   // replaced, and now the newest
    val_free(again);
    EXPECT_EQ(real_to_double(val_real(solve_remembered_value("C", 1))->x), 99);
    RealValue *more = val_new_real(real_from_int(0));
    // After C was stored again the order runs D to L and then C. M is one name too many, so D goes
    // and C stays.
    solve_remember_value("M", 1, more);
    val_free(more);
    EXPECT_EQ(solve_remembered_value("D", 1), nullptr) << "D was the oldest after C came back";
    EXPECT_NE(solve_remembered_value("C", 1), nullptr);
    solve_clear_state();
}

}  // namespace
