// Recall and store by argument: registers in "REGS", stack registers and
// variables, plainly and with arithmetic, and the order of their errors.
#include "matrix/mat_index.h"
#include "matrix/mat_index_own.h"
#include "reg_fixture.h"

namespace {

using RegAccess = RegTest;

// ---- recall ----------------------------------------------------------------------

TEST_F(RegAccess, RecallErrorsAndKinds) {
    RealMatrixValue *m = make_regs(6, {10, 11});
    ASSERT_EQ(val_matrix_set_text(m, 5, "HELLO", 5), 1);
    // With true the stack holds just these two items, the last one being X: X is 2 and Y is 1.
    // That is why ST Z below is a depth error and not a zero.
    set_stack({real_v(1), real_v(2)}, true);
    struct Case {
        CommandArg arg;
        ErrorCode code;
        int kind;
    };
    const Case cases[] = {
        {arg_reg(1), E_NONE, VK_REAL},
        {arg_reg(5), E_NONE, VK_STRING},     // a text cell recalls as a string
        {arg_reg(6), E_SIZE_ERROR, 0},       // one past the last cell
        {arg_st('Y'), E_NONE, VK_REAL},
        {arg_st('L'), E_NONE, VK_REAL},
        {arg_st('Z'), E_STACK_DEPTH_ERROR, 0},
        {arg_var("NOPE"), E_NONEXISTENT, 0},
        {arg_var("REGS"), E_NONE, VK_REAL_MATRIX},
        {arg_st('X', true), E_NONE, VK_REAL},   // IND ST X = 2: register 2
        {arg_reg(5, true), E_NONEXISTENT, 0},   // IND 05 names "HELLO"
    };
    for (const Case &c : cases) {
        // The table is const and the call takes a pointer to a changeable argument, so each case
        // works on a copy.
        CommandArg a = c.arg;
        // Starts as null for each case, so that the val_free below gets null when the recall
        // fails.
        Value *out = nullptr;
        EXPECT_EQ(val_recall_by_arg(&a, &out, false), c.code) << int(c.arg.kind);
        if (c.code == E_NONE) {
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(out->kind, c.kind);
        }
        val_free(out);
    }
    CommandArg a = arg_reg(5);
    Value *text = nullptr;
    ASSERT_EQ(val_recall_by_arg(&a, &text, false), E_NONE);
    // The length is given explicitly, so the check does not depend on a terminator after the
    // characters.
    EXPECT_EQ(std::string(val_get_string_chars(val_as_string(text)), 5), "HELLO");
    val_free(text);
}

// A missing "REGS" is a size error, as if there were zero registers, and not a nonexistent
// variable. The last argument decides about parent directories: with true a variable found only in
// a parent is refused, with false its value is recalled.
TEST_F(RegAccess, RecallWithoutRegsAndFromParents) {
    CommandArg a = arg_reg(0);
    Value *out = nullptr;
    EXPECT_EQ(val_recall_by_arg(&a, &out, false), E_SIZE_ERROR);
    put("A", real_v(7));
    enter_subdir("S");
    a = arg_var("A");
    EXPECT_EQ(val_recall_by_arg(&a, &out, true), E_VARIABLE_NOT_WRITABLE);
    a = arg_var("A");
    ASSERT_EQ(val_recall_by_arg(&a, &out, false), E_NONE);
    EXPECT_TRUE(real_eq(num_of(out), R(7)));
    val_free(out);
}

// ---- registers ---------------------------------------------------------------------

TEST_F(RegAccess, RegisterStoreErrorOrder) {
    struct Case {
        bool regs;          // a 4-cell "REGS" exists
        bool text_cell;     // register 2 holds a text
        Value *x;
        CommandArg arg;
        char op;
        ErrorCode code;
    };
    // Several rows break more than one rule to show which check comes first. Row 1 has a text in X
    // and no "REGS" and must report the text; row 2 does the same with a unit in a plain store.
    // Only a valid X gets as far as the size error in row 3. The values are made once with the
    // table, and each goes onto the stack in its own row.
    const Case cases[] = {
        {false, false, val_new_string("AB", 2), arg_reg(9), '+', E_ALPHA_DATA_IS_INVALID},
        {false, false, val_new_unit(R(1), "m", 1), arg_reg(9), 0, E_INVALID_TYPE},
        {false, false, real_v(1), arg_reg(0), 0, E_SIZE_ERROR},
        {true, false, real_v(1), arg_reg(4), '+', E_SIZE_ERROR},
        {true, false, cpx_v(1, 2), arg_reg(0), 0, E_INVALID_TYPE},
        {true, true, real_v(1), arg_reg(2), '+', E_ALPHA_DATA_IS_INVALID},
        {true, false, real_v(0), arg_reg(1), '/', E_DIVIDE_BY_0},
        {true, false, real_v(1), arg_reg(1, true), 0, E_SIZE_ERROR},   // IND 01: register 5
        {true, false, real_v(1), arg_st('Q'), 0, E_INTERNAL_ERROR},
    };
    for (const Case &c : cases) {
        if (c.regs) {
            // The 5 in register 1 has two uses: it is the out-of-range target of IND 01 and the
            // value that must survive every row.
            RealMatrixValue *m = make_regs(4, {1, 5, 3, 4});
            if (c.text_cell) {
                ASSERT_EQ(val_matrix_set_text(m, 2, "T", 1), 1);
            }
        }
        // The stack takes over c.x, so the loop does not free it.
        set_stack({c.x});
        CommandArg a = c.arg;
        EXPECT_EQ(var_store_by_arg(&a, c.op), c.code) << int(c.code);
        if (c.regs) {
            EXPECT_TRUE(real_eq(cell(1), R(5)));   // target unchanged
        }
        // Removes the registers, so that the next row starts without them unless it asks for them.
        // The first rows have none to remove.
        var_purge("REGS", 4, true, true, true);
    }
}

TEST_F(RegAccess, RegisterArithmeticAndOverflow) {
    make_regs(3, {10, 10, 10});
    set_stack({real_v(4)});
    struct Case {
        int reg;
        char op;
        int expect;
    };
    // The register is the left operand and X the right one: 10 - 4 gives 6, not -6.
    const Case cases[] = {{0, '+', 14}, {1, '-', 6}, {2, '*', 40}};
    for (const Case &c : cases) {
        CommandArg a = arg_reg(c.reg);
        ASSERT_EQ(var_store_by_arg(&a, c.op), E_NONE);
        EXPECT_TRUE(real_eq(cell(c.reg), R(c.expect))) << c.op;
    }
    CommandArg a = arg_reg(0);
    ASSERT_EQ(var_store_by_arg(&a, '/'), E_NONE);
    // Register 0 already holds 14 from the first case, so the quotient is 14 / 4.
    EXPECT_TRUE(real_eq(cell(0), real_from_ratio(14, 4)));

    // The largest number times 4 overflows. Without the flag this is an error and the cell keeps
    // its value. With the flag set the result is the largest number with the sign of the product,
    // so a factor of -10 gives the negative one.
    regs()->body->cells[1].number = REAL_POS_HUGE;
    a = arg_reg(1);
    EXPECT_EQ(var_store_by_arg(&a, '*'), E_OUT_OF_RANGE);
    EXPECT_TRUE(real_eq(cell(1), REAL_POS_HUGE));
    flag_set(FLAG_RANGE_IGNORE);
    set_stack({real_v(-10)});
    EXPECT_EQ(var_store_by_arg(&a, '*'), E_NONE);
    EXPECT_TRUE(real_eq(cell(1), REAL_NEG_HUGE));
}

TEST_F(RegAccess, RegisterTextAndSharedBody) {
    RealMatrixValue *m = make_regs(2);
    // a copy of "REGS" on the stack shares the body until the store
    set_stack({val_duplicate(m), val_new_string("LONGER TEXT HERE", 16)});
    CommandArg a = arg_reg(1);
    ASSERT_EQ(var_store_by_arg(&a, 0), E_NONE);
    const char *text;
    int length;
    val_matrix_get_text_c(regs(), 1, &text, &length);
    EXPECT_EQ(std::string(text, length), "LONGER TEXT HERE");
    RealMatrixValue *copy = val_as_real_matrix(level(1));
    // The store must give "REGS" a body of its own before writing. Without that copy the text
    // would also appear in the matrix on the stack, whose cell 1 has to stay a number.
    EXPECT_NE(copy->body, regs()->body);
    EXPECT_EQ(copy->body->kinds[1], CK_NUMBER);
    // a number replaces the text
    set_stack({real_v(3)});
    a = arg_reg(1);
    ASSERT_EQ(var_store_by_arg(&a, 0), E_NONE);
    // The cell's kind has to change back along with its content, or the number would be read as a
    // text.
    EXPECT_EQ(regs()->body->kinds[1], CK_NUMBER);
    EXPECT_TRUE(real_eq(cell(1), R(3)));
}

TEST_F(RegAccess, ComplexRegisters) {
    // Register i takes cells 2i and 2i + 1, the real and the imaginary part. Register 0 starts as
    // 1+2i.
    ComplexMatrixValue *m = val_new_complex_matrix(2, 1);
    m->body->cells[0] = R(1);
    m->body->cells[1] = R(2);
    put("REGS", m);
    // Looks "REGS" up again on each call, so the test never reads through a body pointer taken
    // before a store.
    auto part = [](int i) { return val_as_complex_matrix(get("REGS"))->body->cells[i]; };
    set_stack({real_v(5)});
    CommandArg a = arg_reg(0);
    // 1+2i plus 5 is 6+2i.
    ASSERT_EQ(var_store_by_arg(&a, '+'), E_NONE);   // the real part only
    EXPECT_TRUE(real_eq(part(0), R(6)));
    EXPECT_TRUE(real_eq(part(1), R(2)));
    a = arg_reg(0);
    // 6+2i times 5 is 30+10i. A real factor scales both parts, where a real summand changes one.
    ASSERT_EQ(var_store_by_arg(&a, '*'), E_NONE);   // both parts
    EXPECT_TRUE(real_eq(part(0), R(30)));
    EXPECT_TRUE(real_eq(part(1), R(10)));

    set_stack({cpx_v(3, 4)});
    a = arg_reg(1);
    ASSERT_EQ(var_store_by_arg(&a, 0), E_NONE);
    // Register 1 begins at cell 2, so a wrong stride would show up here.
    EXPECT_TRUE(real_eq(part(2), R(3)));
    EXPECT_TRUE(real_eq(part(3), R(4)));
    set_stack({val_new_string("A", 1)});
    a = arg_reg(1);
    // Complex registers take real and complex numbers. A text and a matrix in X are refused with
    // different codes, the same two that real registers give for bad operands.
    EXPECT_EQ(var_store_by_arg(&a, 0), E_ALPHA_DATA_IS_INVALID);
    set_stack({rmat(1, 1, {1})});
    a = arg_reg(1);
    EXPECT_EQ(var_store_by_arg(&a, 0), E_INVALID_TYPE);
    set_stack({cpx_v(0, 0)});
    a = arg_reg(1);
    EXPECT_EQ(var_store_by_arg(&a, '/'), E_DIVIDE_BY_0);
}

// A divisor whose squared magnitude underflows still divides.
TEST_F(RegAccess, ComplexRegisterDivisionByATinyDivisor) {
#if VORNAK_BINARY
    // Each build needs a divisor it can hold but whose square it cannot: 1e-200 squared is 1e-400,
    // and 1e-5000 squared is 1e-10000. The expected size is 1 / 2t, so 5e199 goes with 1e-200.
    const char *tiny = "1e-200";
    const char *huge = "5e199";
#else
    const char *tiny = "1e-5000";
    const char *huge = "5e4999";
#endif
    ComplexMatrixValue *m = val_new_complex_matrix(1, 1);
    m->body->cells[0] = R(1);
    m->body->cells[1] = R(0);
    put("REGS", m);
    set_stack({val_new_complex(real_from_string(tiny), real_from_string(tiny))});
    CommandArg a = arg_reg(0);
    ASSERT_EQ(var_store_by_arg(&a, '/'), E_NONE);
    // 1 / (t + ti) = (1 - i) / 2t
    CalcReal *c = val_as_complex_matrix(get("REGS"))->body->cells;
    CalcReal expect = real_from_string(huge);
    // The error is compared with 1e-12 of the expected value, since an absolute bound would mean
    // nothing at this size. The imaginary part should be the negative of expect, so the next check
    // adds where this one subtracts.
    EXPECT_TRUE(real_lt(real_abs(real_sub(c[0], expect)), real_mul(expect, real_from_string("1e-12"))));
    EXPECT_TRUE(real_lt(real_abs(real_add(c[1], expect)), real_mul(expect, real_from_string("1e-12"))));
}

// ---- stack registers ---------------------------------------------------------------------

TEST_F(RegAccess, PlainStoreIntoStackRegisters) {
    set_stack({real_v(1), real_v(2)}, true);
    CommandArg a = arg_st('X');
    // Storing X into X must neither add a level nor lose the value.
    ASSERT_EQ(var_store_by_arg(&a, 0), E_NONE);
    EXPECT_EQ(depth(), 2);
    a = arg_st('T');
    // T is the fourth level and only two exist, so the stack is padded with a zero at Z and then
    // takes the copy. From the deepest level it reads 2 0 1 2.
    ASSERT_EQ(var_store_by_arg(&a, 0), E_NONE);
    ASSERT_EQ(depth(), 4);
    EXPECT_TRUE(real_eq(num_of(level(0)), R(2)));
    EXPECT_TRUE(real_eq(num_of(level(1)), R(1)));
    EXPECT_TRUE(real_eq(num_of(level(2)), R(0)));   // the zero padding
    EXPECT_TRUE(real_eq(num_of(level(3)), R(2)));   // the copy of X
    a = arg_st('L');
    ASSERT_EQ(var_store_by_arg(&a, 0), E_NONE);
    EXPECT_TRUE(real_eq(num_of(stack_lastx_value()), R(2)));
}

TEST_F(RegAccess, StackPaddingFailsCleanly) {
    // Each round makes the next allocation of the store fail, until one round gets through. The
    // stack is built before the failure is armed, so only the store's own allocations count.
    for (long n = 1;; n++) {
        set_stack({real_v(9)}, true);
        mem_fail_at(n);
        CommandArg a = arg_st('T');
        ErrorCode e = var_store_by_arg(&a, 0);
        mem_fail_at(0);
        if (e == E_NONE) {
            EXPECT_EQ(depth(), 4);
            break;
        }
        EXPECT_EQ(e, E_INSUFFICIENT_MEMORY);
        // Padding is all or nothing: after a failure the depth is 1 again, with no zeros left from
        // a partly finished extension. The assertion also stops the test before level 0 is read
        // from a wrong stack.
        ASSERT_EQ(depth(), 1);
        EXPECT_TRUE(real_eq(num_of(level(0)), R(9)));
    }
}

TEST_F(RegAccess, ArithmeticIntoStackRegistersAndPrinting) {
    set_stack({real_v(10), real_v(3)});
    // All three flags are set so that the store prints the whole stack and not just X.
    flag_set(FLAG_PRINT_TRACE); flag_set(FLAG_PRINT_STACK); flag_set(FLAG_PRINTER);
    CommandArg a = arg_st('Y');
    ASSERT_EQ(var_store_by_arg(&a, '-'), E_NONE);
    // The target is the left operand: Y - X is 10 - 3. X itself stays in place.
    EXPECT_TRUE(real_eq(num_of(level(1)), R(7)));
    EXPECT_EQ(printed_stack_traces(), 1);
    a = arg_st('L');
    ASSERT_EQ(var_store_by_arg(&a, '+'), E_NONE);   // LASTx 0 + 3, never printed
    EXPECT_TRUE(real_eq(num_of(stack_lastx_value()), R(3)));
    EXPECT_EQ(printed_stack_traces(), 1);
    // Arithmetic needs an operand that exists, so a missing Y is an error here, where a plain
    // store would pad the stack.
    set_stack({real_v(3)}, true);
    a = arg_st('Y');
    EXPECT_EQ(var_store_by_arg(&a, '+'), E_STACK_DEPTH_ERROR);
}

// ---- variables -------------------------------------------------------------------------------

TEST_F(RegAccess, VariableStoreRules) {
    set_stack({real_v(5)});
    CommandArg a = arg_var("REGS");
    // The name "REGS" is reserved for matrices: a real is refused even though no such variable
    // exists yet. The matrix store further down is accepted.
    EXPECT_EQ(var_store_by_arg(&a, 0), E_RESTRICTED_OPERATION);
    a = arg_var("V");
    // Arithmetic does not create a variable. The plain store that follows does, with 5, and 5
    // times X = 5 gives the 25.
    EXPECT_EQ(var_store_by_arg(&a, '+'), E_NONEXISTENT);
    a = arg_var("V");
    ASSERT_EQ(var_store_by_arg(&a, 0), E_NONE);
    a = arg_var("V");
    ASSERT_EQ(var_store_by_arg(&a, '*'), E_NONE);
    EXPECT_TRUE(real_eq(num_of(get("V")), R(25)));
    put("W", val_new_string("S", 1));
    a = arg_var("W");
    // The old content is checked like an operand: a text gives the alpha error, and a variable
    // reference the type error.
    EXPECT_EQ(var_store_by_arg(&a, '+'), E_ALPHA_DATA_IS_INVALID);
    put("P", val_new_var_ref(2, "Q", 1));
    a = arg_var("P");
    EXPECT_EQ(var_store_by_arg(&a, '+'), E_INVALID_TYPE);

    set_stack({rmat(1, 2, {1, 2})});
    a = arg_var("REGS");
    ASSERT_EQ(var_store_by_arg(&a, 0), E_NONE);   // a matrix replaces the registers
    EXPECT_EQ(regs()->columns, 2);

    enter_subdir("S");
    set_stack({real_v(1)});
    a = arg_var("V");
    // "V" exists only in the parent directory. Arithmetic would have to change it there, so it is
    // refused and not redone as a new local variable.
    EXPECT_EQ(var_store_by_arg(&a, '+'), E_VARIABLE_NOT_WRITABLE);
}

TEST_F(RegAccess, DeferredProductIntoAVariable) {
    put("M", rmat(2, 2, {1, 2, 3, 4}));
    mat_index_own().index_target_mode = 1;   // INDEX on "M" at (1, 1)
    std::memcpy(mat_index_own().index_target_name, "M", 1);
    // The name is copied without a terminator, so its length has to be set with it. The directory
    // id completes the target, since another directory may have an "M" too.
    mat_index_own().index_target_length = 1;
    mat_index_own().index_target_dir = dir_current()->id;
    mat_index_own().index_row = mat_index_own().index_column = 1;
    set_stack({rmat(2, 2, {0, 1, 1, 0})});
    CommandArg a = arg_var("M");
    // This code is not a failure: the product has been started and "M" does not hold it yet.
    // finish() below runs the job to its end and the result is stored then.
    ASSERT_EQ(var_store_by_arg(&a, '*'), E_INTERRUPTIBLE);
    set_stack({real_v(0)});   // the saved target survives; the job owns its operands
    ASSERT_EQ(finish(E_INTERRUPTIBLE), E_NONE);
    RealMatrixValue *m = val_as_real_matrix(get("M"));
    ASSERT_NE(m, nullptr);
    // "M" is the left factor: 1*0 + 2*1 = 2 and 1*1 + 2*0 = 1 for the first row, so the columns
    // are exchanged. The other order would exchange the rows and give 3 4 1 2.
    const int expect[] = {2, 1, 4, 3};
    for (int i = 0; i < 4; i++) EXPECT_TRUE(real_eq(m->body->cells[i].number, R(expect[i])));
    EXPECT_EQ(mat_index().index_row, 0);   // the shape may change: INDEX starts over
    EXPECT_EQ(mat_index().index_column, 0);

    // The product reset the position to 0, so it is set again to show that a sum, which cannot
    // change the shape, leaves it alone.
    mat_index_own().index_row = mat_index_own().index_column = 1;
    set_stack({rmat(2, 2, {1, 1, 1, 1})});
    a = arg_var("M");
    ASSERT_EQ(var_store_by_arg(&a, '+'), E_NONE);
    EXPECT_EQ(mat_index().index_row, 1);   // kept after +
    EXPECT_EQ(mat_index().index_column, 1);
    mat_index_own().index_target_mode = 0;
}

TEST_F(RegAccess, ProductIntoTheMatrixEditnEdits) {
    put("M", rmat(1, 1, {2}));
    mat_index_own().index_target_mode = 3;
    std::memcpy(mat_index_own().index_target_name, "M", 1);
    mat_index_own().index_target_length = 1;
    mat_index_own().index_target_dir = dir_current()->id;
    set_stack({rmat(1, 1, {3})});
    CommandArg a = arg_var("M");
    // The refusal comes at once. If the product were started first, the call would return
    // E_INTERRUPTIBLE and leave a job running.
    EXPECT_EQ(var_store_by_arg(&a, '*'), E_RESTRICTED_OPERATION);
    set_stack({real_v(3)});
    a = arg_var("M");
    // any store into it is refused by the variable store; nothing is left over
    EXPECT_EQ(var_store_by_arg(&a, '+'), E_RESTRICTED_OPERATION);
    // Neither attempt may have changed the matrix: 2 is still there, not 6 or 5.
    EXPECT_TRUE(real_eq(val_as_real_matrix(get("M"))->body->cells[0].number, R(2)));
    mat_index_own().index_target_mode = 0;
}

TEST_F(RegAccess, AllocationFailuresLeaveTargetsAlone) {
    for (char op : {'+', '*', '/'}) {
        // The inner loop ends at the first n that no longer causes a failure, and the next
        // operator starts again at 1. Matrix and stack are rebuilt in every round, so each failure
        // meets the same start.
        for (long n = 1;; n++) {
            put("M", rmat(1, 2, {4, 6}));
            set_stack({real_v(2)});
            mem_fail_at(n);
            CommandArg a = arg_var("M");
            ErrorCode e = var_store_by_arg(&a, op);
            mem_fail_at(0);
            RealMatrixValue *m = val_as_real_matrix(get("M"));
            // Success is tested before the cell, because 4 must survive a failed run only.
            if (e == E_NONE) break;
            EXPECT_EQ(e, E_INSUFFICIENT_MEMORY) << op;
            EXPECT_TRUE(real_eq(m->body->cells[0].number, R(4))) << op;
        }
    }
}

TEST(ArithCheckOperand, Kinds) {
    // This test does not use the fixture, so it sets up the number constants itself before making
    // a value.
    real_init_constants();
    Value *real = val_new_real(R(1));
    Value *text = val_new_string("A", 1);
    Value *list = val_new_list(0);
    // The check only looks at the kind and does not take the value over, so all three are freed
    // below. The list is refused although it is empty.
    EXPECT_EQ(arith_check_operand(real), E_NONE);
    EXPECT_EQ(arith_check_operand(text), E_ALPHA_DATA_IS_INVALID);
    EXPECT_EQ(arith_check_operand(list), E_INVALID_TYPE);
    val_free(real);
    val_free(text);
    val_free(list);
}

}  // namespace
