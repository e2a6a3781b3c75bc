// STO, RCL and their arithmetic forms, SIZE and the summation-block start,
// through the checked invocation.
#include <string>

#include "commands/storage_commands.h"
#include "matrix/mat_index_own.h"
#include "matrix/mat_index.h"
#include "numbers/reg_fixture.h"

namespace {

using StorageCommands = RegTest;

// Each name is looked up to a number, and that number must lead to the expected handler in the
// command table, so a shifted table entry shows up here.
TEST_F(StorageCommands, NumbersMatchTheCommandNames) {
    struct Row {
        const char *name;
        int length;
        CommandHandler handler;
    };
    // Some names hold a byte 0 or 1 as a real character, so the length travels with the name.
    // Measured as a C string, "STO\000" would have length 3 and find plain STO.
    const Row rows[] = {{"STO", 3, cmd_sto},         {"STO\000", 4, cmd_sto_div},
                        {"STO\001", 4, cmd_sto_mul}, {"STO-", 4, cmd_sto_minus},
                        {"STO+", 4, cmd_sto_plus},   {"RCL", 3, cmd_rcl},
                        {"RCL\000", 4, cmd_rcl_div}, {"RCL\001", 4, cmd_rcl_mul},
                        {"RCL-", 4, cmd_rcl_minus},  {"RCL+", 4, cmd_rcl_plus},
                        {"SIZE", 4, cmd_size},       {"\005REG", 4, cmd_sigma_reg},
                        {"\005REG?", 5, cmd_sigma_reg_q}};
    // The 13 rows above plus the two hidden stores checked at the end make 15, so a newly bound
    // command fails here until the test covers it.
    ASSERT_EQ(storage_command_binding_count, 15);
    for (const Row &row : rows) {
        int n = key_find_command_by_name(row.name, row.length);
        // Has to stop the test, since a negative number would index in front of the table.
        ASSERT_GE(n, 0) << row.name;
        EXPECT_EQ(command_table[n].handler, row.handler) << row.name;
    }
    // The two hidden stores of the variable menus are found by number only.
    EXPECT_EQ(key_find_command_by_name("STO", 3), CMD_STO);
    EXPECT_EQ(command_table[CMD_VARMENU_STO].handler, cmd_sto_menu);
    EXPECT_EQ(command_table[CMD_SOLVER_STO].handler, cmd_sto_solver);
}

TEST_F(StorageCommands, StoLeavesTheStackAndRclLifts) {
    make_regs(3);
    set_stack({real_v(1), real_v(4)});
    ASSERT_EQ(run(CMD_STO, arg_reg(2)), E_NONE);
    // The register takes the sum, 4 + 4 = 8, while X keeps its 4.
    ASSERT_EQ(run(CMD_STO_PLUS, arg_reg(2)), E_NONE);
    EXPECT_TRUE(real_eq(cell(2), R(8)));
    EXPECT_TRUE(real_eq(num_of(level(0)), R(4)));
    EXPECT_TRUE(real_eq(num_of(stack_lastx_value()), R(0)));   // untouched
    ASSERT_EQ(run(CMD_RCL, arg_reg(2)), E_NONE);
    EXPECT_TRUE(real_eq(num_of(level(0)), R(8)));
    EXPECT_TRUE(real_eq(num_of(level(1)), R(4)));
    // Only registers 0 to 2 exist here.
    EXPECT_EQ(run(CMD_STO_DIV, arg_reg(9)), E_SIZE_ERROR);
    set_stack({real_v(0)});
    EXPECT_EQ(run(CMD_STO_DIV, arg_reg(2)), E_DIVIDE_BY_0);
    // The failed division leaves the old 8 in the register.
    EXPECT_TRUE(real_eq(cell(2), R(8)));
}

TEST_F(StorageCommands, RclArithmetic) {
    make_regs(2, {4, 0});
    struct Case {
        int command;
        int expect_num, expect_den;
    };
    // X is the left operand: with 10 in X and 4 in register 0, minus gives 6 and divide gives 10/4
    // = 5/2.
    const Case cases[] = {{CMD_RCL_PLUS, 14, 1},
                          {CMD_RCL_MINUS, 6, 1},
                          {CMD_RCL_MUL, 40, 1},
                          {CMD_RCL_DIV, 5, 2}};
    for (const Case &c : cases) {
        set_stack({real_v(3), real_v(10)});
        ASSERT_EQ(run(c.command, arg_reg(0)), E_NONE);
        EXPECT_TRUE(real_eq(num_of(level(0)), real_from_ratio(c.expect_num, c.expect_den)));
        EXPECT_TRUE(real_eq(num_of(level(1)), R(3)));        // Y stays
        EXPECT_TRUE(real_eq(num_of(stack_lastx_value()), R(10)));    // the old X
        // The operand is held only while a matrix job is pending, so a plain number must leave
        // none behind.
        EXPECT_EQ(rcl_arith_job().operand, nullptr);
    }
    set_stack({real_v(10)});
    EXPECT_EQ(run(CMD_RCL_DIV, arg_reg(1)), E_DIVIDE_BY_0);
    EXPECT_EQ(rcl_arith_job().operand, nullptr);

    put("ABC", val_new_string("T", 1));
    set_stack({real_v(10)});
    EXPECT_EQ(run(CMD_RCL_DIV, arg_var("ABC")), E_ALPHA_DATA_IS_INVALID);
    EXPECT_TRUE(real_eq(num_of(level(0)), R(10)));
    // A refused operand changes neither X nor LASTX.
    EXPECT_TRUE(real_eq(num_of(stack_lastx_value()), R(0)));
}

// X times M is 1x2 by 2x1, one cell: 1*3 + 2*4 = 11. The reverse order would give a 2x2 matrix
// starting with 3.
TEST_F(StorageCommands, DeferredRclProduct) {
    put("M", rmat(2, 1, {3, 4}));
    set_stack({rmat(1, 2, {1, 2})});
    ASSERT_EQ(run(CMD_RCL_MUL, arg_var("M")), E_INTERRUPTIBLE);
    EXPECT_NE(rcl_arith_job().operand, nullptr);
    ASSERT_EQ(finish(E_INTERRUPTIBLE), E_NONE);
    EXPECT_EQ(rcl_arith_job().operand, nullptr);
    EXPECT_TRUE(real_eq(val_as_real_matrix(level(0))->body->cells[0].number, R(11)));

    set_stack({rmat(1, 2, {1, 2})});
    ASSERT_EQ(run(CMD_RCL_MUL, arg_var("M")), E_INTERRUPTIBLE);
    // Passing true stops the job instead of advancing it.
    EXPECT_EQ(continuation_job()(true), E_INTERRUPTED);   // the copy goes with the job
    continuation_end();
    EXPECT_EQ(rcl_arith_job().operand, nullptr);
}

TEST_F(StorageCommands, StoProductIntoAVariableThroughAProgram) {
    // STO x "M" with matrices from a program step: 32, then the result lands
    // in "M" once the job is done.
    put("M", rmat(1, 1, {3}));
    set_stack({rmat(1, 1, {5})});
    ASSERT_EQ(run(CMD_STO_MUL, arg_var("M")), E_INTERRUPTIBLE);
    // Until the job finishes, the variable still holds its old 3.
    EXPECT_TRUE(real_eq(val_as_real_matrix(get("M"))->body->cells[0].number, R(3)));
    ASSERT_EQ(finish(E_INTERRUPTIBLE), E_NONE);
    EXPECT_TRUE(real_eq(val_as_real_matrix(get("M"))->body->cells[0].number, R(15)));
}

TEST_F(StorageCommands, Size) {
    EXPECT_EQ(run(CMD_SIZE, arg_reg(0)), E_NONE);   // nothing to remove
    ASSERT_EQ(run(CMD_SIZE, arg_reg(5)), E_NONE);
    ASSERT_NE(regs(), nullptr);
    EXPECT_EQ(regs()->rows, 5);
    // Index 1 lies inside the later size of 2, so this value must survive the shrink.
    regs()->body->cells[1].number = R(7);
    // Sets up by hand an index on "REGS" at row 3, a row that the shrink to 2 removes; the index
    // must then go back to row 0.
    mat_index_own().index_target_mode = 1;
    std::memcpy(mat_index_own().index_target_name, "REGS", 4);
    mat_index_own().index_target_length = 4;
    mat_index_own().index_target_dir = dir_current()->id;
    mat_index_own().index_row = 3;
    ASSERT_EQ(run(CMD_SIZE, arg_reg(2)), E_NONE);
    EXPECT_EQ(regs()->rows, 2);
    EXPECT_TRUE(real_eq(cell(1), R(7)));
    EXPECT_EQ(mat_index().index_row, 0);
    mat_index_own().index_target_mode = 3;
    EXPECT_EQ(run(CMD_SIZE, arg_reg(9)), E_RESTRICTED_OPERATION);
    // Mode 3 blocks SIZE, so it is cleared before the SIZE 0 below, which has to succeed.
    mat_index_own().index_target_mode = 0;
    EXPECT_EQ(run(CMD_SIZE, arg_var("A")), E_INVALID_TYPE);
    ASSERT_EQ(run(CMD_SIZE, arg_reg(0)), E_NONE);
    // Size 0 deletes the variable rather than leaving an empty matrix, and recalling register 0
    // then fails on size.
    EXPECT_EQ(get("REGS"), nullptr);
    EXPECT_EQ(run(CMD_RCL, arg_reg(0)), E_SIZE_ERROR);
}

TEST_F(StorageCommands, SigmaReg) {
    set_stack({real_v(-12)});
    // The start is read from the value in X and its sign is dropped: -12 gives 12.
    ASSERT_EQ(run(CMD_SIGMA_REG, arg_st('X', true)), E_NONE);
    EXPECT_EQ(sigma_block().start, 12);
    ASSERT_EQ(run(CMD_SIGMA_REG_Q), E_NONE);
    EXPECT_TRUE(real_eq(num_of(level(0)), R(12)));
    set_stack({val_new_string("AB", 2)});
    EXPECT_EQ(run(CMD_SIGMA_REG, arg_st('X', true)), E_ALPHA_DATA_IS_INVALID);
    // Without the second argument X itself is named as the start, which is refused with a
    // different error.
    EXPECT_EQ(run(CMD_SIGMA_REG, arg_st('X')), E_INVALID_DATA);
    // Keeps the 12 set above from outliving this test.
    sigma_block_set_start(11);
}

}  // namespace
