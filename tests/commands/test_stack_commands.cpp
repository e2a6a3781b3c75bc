// The stack and arithmetic commands through the checked invocation, with the
// lift state taken over as the command loop takes it.
#include <string>

#include "commands/stack_commands.h"
#include "numbers/reg_fixture.h"

namespace {

using StackCommands = RegTest;

// Looks each command up by its stored name and compares the handler pointer, so two swapped
// bindings would show here even though both names are found.
TEST_F(StackCommands, NumbersMatchTheCommandNames) {
    struct Row {
        const char *name;
        CommandHandler handler;
    };
    const Row rows[] = {{"CLX", cmd_clx},       {"ENTER", cmd_enter},   {"X<>Y", cmd_x_swap_y},
                        {"R\016", cmd_r_down},  {"R^", cmd_r_up},       {"+/-", cmd_plusminus},
                        {"\000", cmd_div},      {"\001", cmd_mul},      {"-", cmd_minus},
                        {"+", cmd_plus},        {"LASTX", cmd_lastx},   {"COMPLEX", cmd_complex}};
    // Must grow with the rows above: the loop checks the listed names, and this count is what
    // notices a binding added without a row.
    ASSERT_EQ(stack_command_binding_count, 12);
    for (const Row &row : rows) {
        // The divide command's name is the single byte 0, for which strlen would give 0, so names
        // starting with byte 0 or 1 get the length 1 by hand.
        int length = row.name[0] == 0 || row.name[0] == 1 ? 1 : static_cast<int>(std::strlen(row.name));
        // The result is an index into command_table, and the ASSERT stops a negative one from
        // being used as a subscript.
        int n = key_find_command_by_name(row.name, length);
        ASSERT_GE(n, 0) << row.name;
        EXPECT_EQ(command_table[n].handler, row.handler) << row.name;
    }
}

TEST_F(StackCommands, EnterClxAndLastxLift) {
    // The last item is X, so this is Y = 1, X = 2. ENTER makes it 1 2 2, and LASTX then overwrites
    // the upper 2, which leaves 1 2 0.
    set_stack({real_v(1), real_v(2)});
    ASSERT_EQ(run(CMD_ENTER), E_NONE);
    EXPECT_TRUE(flag_is_set(FLAG_LIFT_DISABLED));
    EXPECT_TRUE(real_eq(num_of(level(1)), R(2)));
    ASSERT_EQ(run(CMD_LASTX), E_NONE);   // replaces the copy
    // The 0 is LASTx itself: no command run so far in this test has put a value there.
    EXPECT_TRUE(real_eq(num_of(level(0)), R(0)));
    EXPECT_TRUE(real_eq(num_of(level(1)), R(2)));
    EXPECT_TRUE(real_eq(num_of(level(2)), R(1)));
    EXPECT_FALSE(flag_is_set(FLAG_LIFT_DISABLED));

    // ENTER lifts even with lift disabled; twice fills Y and Z
    set_stack({real_v(5)});
    // The first ENTER starts with the flag set by hand, the second with the flag the first one
    // left. If either replaced X instead of lifting, Z would not be 5.
    flag_set(FLAG_LIFT_DISABLED);
    ASSERT_EQ(run(CMD_ENTER), E_NONE);
    ASSERT_EQ(run(CMD_ENTER), E_NONE);
    for (int i = 0; i < 3; i++) EXPECT_TRUE(real_eq(num_of(level(i)), R(5)));

    // X goes 15, then 0, then 8.
    set_stack({real_v(7), real_v(8)});
    ASSERT_EQ(run(CMD_PLUS), E_NONE);    // LASTx 8
    ASSERT_EQ(run(CMD_CLX), E_NONE);
    EXPECT_TRUE(flag_is_set(FLAG_LIFT_DISABLED));
    ASSERT_EQ(run(CMD_LASTX), E_NONE);   // replaces the 0
    EXPECT_TRUE(real_eq(num_of(level(0)), R(8)));
    EXPECT_TRUE(real_eq(num_of(level(1)), R(0)));

    // one item on the dynamic stack: the value after CLX replaces the 0
    set_stack({real_v(5)}, true);
    // 5 becomes 0 and then pi in the same level. A depth of 2 would mean that CLX left the lift
    // enabled.
    ASSERT_EQ(run(CMD_CLX), E_NONE);
    ASSERT_EQ(run(CMD_PI), E_NONE);
    EXPECT_EQ(depth(), 1);
    EXPECT_NEAR(real_to_double(num_of(level(0))), 3.14159265358979, 1e-12);
}

TEST_F(StackCommands, EnterOnAFullDynamicStackKeepsTheLiftState) {
    // Filled up to its capacity, the stack has no free slot for the copy ENTER makes, so the
    // growth of the slot array is among the allocations that can fail.
    set_stack({real_v(1)}, true);
    while (stack_top_index() + 1 < stack_capacity_slots()) ASSERT_EQ(stack_push_quiet(real_v(1)), E_NONE);
    // Set beforehand so that a failing ENTER which touched the lift state too early would be seen
    // to clear it.
    flag_set(FLAG_LIFT_DISABLED);
    for (long n = 1;; n++) {
        mem_fail_at(n);
        ErrorCode e = run(CMD_ENTER);
        // Disarmed before the checks, so that no later allocation of the test itself fails. The
        // loop ends at the first n that ENTER does not reach.
        mem_fail_at(0);
        if (e == E_NONE) break;
        EXPECT_EQ(e, E_INSUFFICIENT_MEMORY);
        EXPECT_TRUE(flag_is_set(FLAG_LIFT_DISABLED));
    }
}

TEST_F(StackCommands, RollsAndSwap) {
    set_stack({real_v(1), real_v(2), real_v(3), real_v(4)});
    ASSERT_EQ(run(CMD_R_DOWN), E_NONE);
    // Listed from X upwards: 1 2 3 4 rolled down reads 4 1 2 3, so X is 3 and the old X, 4, is now
    // in T.
    const int down[] = {3, 2, 1, 4};
    for (int i = 0; i < 4; i++) EXPECT_TRUE(real_eq(num_of(level(i)), R(down[i])));
    ASSERT_EQ(run(CMD_R_UP), E_NONE);
    ASSERT_EQ(run(CMD_X_SWAP_Y), E_NONE);
    EXPECT_TRUE(real_eq(num_of(level(0)), R(3)));
    EXPECT_TRUE(real_eq(num_of(level(1)), R(4)));
    // Four rolls on four levels are a full turn, so X is again the 3 that the swap put there.
    for (int i = 0; i < 4; i++) ASSERT_EQ(run(CMD_R_DOWN), E_NONE);
    EXPECT_TRUE(real_eq(num_of(level(0)), R(3)));

    set_stack({real_v(9)}, true);
    flag_set(FLAG_PRINT_TRACE); flag_set(FLAG_PRINTER);
    ASSERT_EQ(run(CMD_R_DOWN), E_NONE);
    ASSERT_EQ(run(CMD_R_UP), E_NONE);
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(printed_x_traces(), 2);   // nothing moved, the trace still printed
}

TEST_F(StackCommands, Arithmetic) {
    set_stack({real_v(1), real_v(0)});
    EXPECT_EQ(run(CMD_DIV), E_DIVIDE_BY_0);
    EXPECT_TRUE(real_eq(num_of(level(0)), R(0)));   // both values stay
    EXPECT_TRUE(real_eq(num_of(level(1)), R(1)));

    struct Case {
        int command;
        int expect;
    };
    // With Y = 6 and X = 3 the operand order shows: 6 - 3 = 3 and 6 / 3 = 2. The 5 from Z drops
    // into Y, and LASTx takes the old X, 3.
    const Case cases[] = {{CMD_PLUS, 9}, {CMD_MINUS, 3}, {CMD_MUL, 18}, {CMD_DIV, 2}};
    for (const Case &c : cases) {
        set_stack({real_v(5), real_v(6), real_v(3)});
        ASSERT_EQ(run(c.command), E_NONE);
        EXPECT_TRUE(real_eq(num_of(level(0)), R(c.expect))) << c.command;
        EXPECT_TRUE(real_eq(num_of(level(1)), R(5)));
        EXPECT_TRUE(real_eq(num_of(stack_lastx_value()), R(3)));
    }
    set_stack({val_new_string("A", 1), real_v(1)});
    EXPECT_EQ(run(CMD_PLUS), E_ALPHA_DATA_IS_INVALID);   // the dispatcher's kind check
}

TEST_F(StackCommands, DeferredProductCompletesOnTheStack) {
    // A 1x2 times a 2x1 matrix gives one cell, 1*3 + 2*4 = 11, and the 7 drops from Z to Y once
    // the product is stored.
    set_stack({real_v(7), rmat(1, 2, {1, 2}), rmat(2, 1, {3, 4})});
    ASSERT_EQ(run(CMD_MUL), E_INTERRUPTIBLE);
    EXPECT_EQ(level(0)->kind, VK_REAL_MATRIX);   // unchanged while the job runs
    // The command has only started the job. The finish call runs it to its end and gives the final
    // error code.
    ASSERT_EQ(finish(E_INTERRUPTIBLE), E_NONE);
    RealMatrixValue *m = val_as_real_matrix(level(0));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(real_eq(m->body->cells[0].number, R(11)));
    EXPECT_TRUE(real_eq(num_of(level(1)), R(7)));
}

TEST_F(StackCommands, PlusMinus) {
    flag_set(FLAG_PRINT_TRACE); flag_set(FLAG_PRINTER);
    set_stack({cpx_v(1, -2)});
    ASSERT_EQ(run(CMD_PLUSMINUS), E_NONE);
    ComplexValue *c = val_as_complex(level(0));
    EXPECT_TRUE(real_eq(c->re, R(-1)));
    EXPECT_TRUE(real_eq(c->im, R(2)));
    EXPECT_EQ(host_double_printed.size(), 1u);   // X, a complex number

    // Both levels share one matrix body, so +/- has to separate X's body before it negates.
    // Otherwise the -3 in Y would turn into 3 as well.
    Value *shared = rmat(1, 2, {1, -3});
    set_stack({val_duplicate(shared), shared});
    ASSERT_EQ(run(CMD_PLUSMINUS), E_NONE);
    EXPECT_EQ(host_double_printed.size(), 1u);   // matrices are not trace-printed
    EXPECT_TRUE(real_eq(val_as_real_matrix(level(0))->body->cells[1].number, R(3)));
    EXPECT_TRUE(real_eq(val_as_real_matrix(level(1))->body->cells[1].number, R(-3)));

    RealMatrixValue *t = val_as_real_matrix(rmat(1, 1, {1}));
    ASSERT_EQ(val_matrix_set_text(t, 0, "A", 1), 1);
    set_stack({t});
    EXPECT_EQ(run(CMD_PLUSMINUS), E_ALPHA_DATA_IS_INVALID);
}

TEST_F(StackCommands, Complex) {
    // Y is the real part and X the imaginary part. Splitting puts them back in the same places,
    // with the complex number kept in LASTx.
    set_stack({real_v(2), real_v(3)});
    ASSERT_EQ(run(CMD_COMPLEX), E_NONE);
    ComplexValue *c = val_as_complex(level(0));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(real_eq(c->re, R(2)));
    EXPECT_TRUE(real_eq(c->im, R(3)));
    ASSERT_EQ(run(CMD_COMPLEX), E_NONE);
    EXPECT_TRUE(real_eq(num_of(level(0)), R(3)));
    EXPECT_TRUE(real_eq(num_of(level(1)), R(2)));
    EXPECT_EQ(stack_lastx_value()->kind, VK_COMPLEX);

    flag_set(FLAG_POLAR);   // degrees
    // In polar mode Y is the radius and X the angle. The real part must be exactly 0, not the
    // small remainder a rounded cosine of 90 degrees would leave.
    set_stack({real_v(2), real_v(90)});
    ASSERT_EQ(run(CMD_COMPLEX), E_NONE);
    c = val_as_complex(level(0));
    EXPECT_TRUE(real_iszero(c->re));
    EXPECT_TRUE(real_eq(c->im, R(2)));
    flag_clear(FLAG_POLAR);

    set_stack({real_v(1)}, true);
    EXPECT_EQ(run(CMD_COMPLEX), E_TOO_FEW_ARGUMENTS);
    // One complex value is enough, since it is split and not joined: the depth goes from 1 to 2.
    set_stack({cpx_v(4, 5)}, true);
    ASSERT_EQ(run(CMD_COMPLEX), E_NONE);
    EXPECT_EQ(depth(), 2);

    // Both matrices have two cells, so it is the shape that is compared and not the cell count.
    set_stack({rmat(1, 2, {1, 2}), rmat(2, 1, {1, 2})});
    EXPECT_EQ(run(CMD_COMPLEX), E_DIMENSION_ERROR);
    set_stack({rmat(1, 2, {1, 2}), rmat(1, 2, {3, 4})});
    ASSERT_EQ(run(CMD_COMPLEX), E_NONE);
    ComplexMatrixValue *cm = val_as_complex_matrix(level(0));
    ASSERT_NE(cm, nullptr);
    // Real and imaginary parts alternate in the cells: 1 3 2 4 here, so cells 2 and 3 are the
    // second element.
    EXPECT_TRUE(real_eq(cm->body->cells[2], R(2)));
    EXPECT_TRUE(real_eq(cm->body->cells[3], R(4)));
    ASSERT_EQ(run(CMD_COMPLEX), E_NONE);
    EXPECT_EQ(level(0)->kind, VK_REAL_MATRIX);
    EXPECT_EQ(level(1)->kind, VK_REAL_MATRIX);

    set_stack({val_new_string("S", 1), real_v(1)});
    EXPECT_EQ(run(CMD_COMPLEX), E_ALPHA_DATA_IS_INVALID);
    set_stack({real_v(1), val_new_unit(R(1), "m", 1)});
    EXPECT_EQ(run(CMD_COMPLEX), E_INCONSISTENT_UNITS);

    flag_set(FLAG_POLAR);
    // The radius of this number is the largest value times the square root of 2, which does not
    // fit. With the range flag set it is clamped, and the radius lands in Y.
    set_stack({val_new_complex(REAL_POS_HUGE, REAL_POS_HUGE)});
    EXPECT_EQ(run(CMD_COMPLEX), E_OUT_OF_RANGE);
    flag_set(FLAG_RANGE_IGNORE);
    // Runs on the same complex number, which the failed command left in X.
    ASSERT_EQ(run(CMD_COMPLEX), E_NONE);
    EXPECT_TRUE(real_eq(num_of(level(1)), REAL_POS_HUGE));
}

}  // namespace
