// The equation commands one by one through the checked invocation: their
// stack results, their errors and the edges of item access.
#include "commands/string_fixture.h"
#include "core/rtn.h"
#include "equations/eqn_commands.h"
#include "equations/eqn_data.h"
#include "memory/reg_access.h"
#include "numbers/value_compare.h"

namespace {

// Adds short builders for equations, line arguments and reals to the string tests' fixture.
// Strings, stack setup and the checked run come from that base.
class EqnCommands : public StringTest {
protected:
    // The parse position is dropped, so a caller sees only the returned value. The length comes
    // from strlen, so the text must not hold a zero byte.
    static Value *eqn_v(const char *text) {
        int pos;
        return val_new_equation(text, static_cast<int>(std::strlen(text)), false, &pos);
    }
    static CommandArg line_arg(int32_t n) {
        CommandArg a;
        a.kind = AK_NUMBER;
        a.payload.num = n;
        return a;
    }
    static Value *real_v(double d) { return val_new_real(real_from_double(d)); }
    // A value of another kind gives false instead of a crash, because val_as_real returns null for
    // it. The comparison is exact, which suits the small whole numbers used here. The const_cast
    // is there because val_as_real takes a non-const pointer.
    static bool is_real(const Value *v, double d) {
        const RealValue *r = val_as_real(const_cast<Value *>(v));
        return r != nullptr && real_to_double(r->x) == d;
    }
};

TEST_F(EqnCommands, ParseAndUnparse) {
    set_stack({str_v("A+B")});
    ASSERT_EQ(run(CMD_PARSE), E_NONE);
    ASSERT_EQ(level(0)->kind, VK_EQUATION);
    EXPECT_EQ(text_of(stack_lastx_value()), "A+B");
    // A question command answers through its return code, so E_YES and E_NO are results here and
    // not failures.
    EXPECT_EQ(run(CMD_EQN_Q), E_YES);
    ASSERT_EQ(run(CMD_UNPARSE), E_NONE);
    EXPECT_EQ(text_of(level(0)), "A+B");
    EXPECT_EQ(run(CMD_EQN_Q), E_NO);

    struct Case {
        const char *text;
        ErrorCode error;
    } failures[] = {{"A+", E_PARSE_ERROR}, {"(A", E_PARSE_ERROR}};
    // A failed parse must not consume its argument: the same string has to be on level 0
    // afterwards.
    for (const Case &c : failures) {
        set_stack({str_v(c.text)});
        EXPECT_EQ(run(CMD_PARSE), c.error) << c.text;
        EXPECT_EQ(text_of(level(0)), c.text) << "the string stays";
    }
    // flag 54 chooses the mode of a new equation
    set_stack({str_v("A*B")});
    // COMP and STD switch one flag, and PARSE copies its state into the equation it builds. The
    // test therefore looks at both the flag and compat_mode of the new equation.
    ASSERT_EQ(run(CMD_COMP), E_NONE);
    EXPECT_TRUE(flag_is_set(FLAG_EQN_COMPAT));
    ASSERT_EQ(run(CMD_PARSE), E_NONE);
    EXPECT_TRUE(val_as_equation(level(0))->eqn->compat_mode);
    ASSERT_EQ(run(CMD_STD), E_NONE);
    EXPECT_FALSE(flag_is_set(FLAG_EQN_COMPAT));
    ASSERT_EQ(run(CMD_DIRECT), E_NONE);
    EXPECT_TRUE(flag_is_set(FLAG_DIRECT_SOLVE));
    ASSERT_EQ(run(CMD_NUMERIC), E_NONE);
    EXPECT_FALSE(flag_is_set(FLAG_DIRECT_SOLVE));
}

TEST_F(EqnCommands, ComparisonsAndLogicGiveReals) {
    struct Case {
        int command;
        double y, x;
        double result;
    } cases[] = {
        {CMD_LT, 2, 3, 1}, {CMD_LT, 3, 2, 0}, {CMD_GT, 3, 2, 1}, {CMD_LE, 2, 2, 1}, {CMD_GE, 1, 2, 0},
        {CMD_EQ, 2, 2, 1}, {CMD_EQ, 2, 3, 0}, {CMD_NE, 2, 3, 1}, {CMD_NE, 2, 2, 0},
        {CMD_LAND, 1, 5, 1}, {CMD_LAND, 0, 5, 0}, {CMD_LAND, 1, 0, 0}, {CMD_LOR, 0, 0, 0}, {CMD_LOR, 0, -2, 1},
        {CMD_LXOR, 1, 1, 0}, {CMD_LXOR, 0, 1, 1},
    };
    // The 9 under the operands is a marker. Finding it on level 1 proves that exactly two levels
    // were consumed and one result came back. LASTx must hold the old X, not Y. Any nonzero
    // operand counts as true, as in 0 LOR -2, which gives 1.
    for (const Case &c : cases) {
        set_stack({real_v(9), real_v(c.y), real_v(c.x)});
        ASSERT_EQ(run(c.command), E_NONE) << c.command;
        EXPECT_TRUE(is_real(level(0), c.result)) << c.command << " " << c.y << " " << c.x;
        EXPECT_TRUE(is_real(level(1), 9)) << c.command;
        EXPECT_TRUE(is_real(stack_lastx_value(), c.x)) << c.command;
    }
    set_stack({real_v(0)});
    ASSERT_EQ(run(CMD_LNOT), E_NONE);
    EXPECT_TRUE(is_real(level(0), 1));
    // = compares any kinds; < refuses a string before the handler
    set_stack({str_v("AB"), str_v("AB")});
    ASSERT_EQ(run(CMD_EQ), E_NONE);
    EXPECT_TRUE(is_real(level(0), 1));
    // Only X is a number here; the string in Y is enough for the refusal.
    set_stack({str_v("AB"), real_v(1)});
    EXPECT_EQ(run(CMD_LT), E_ALPHA_DATA_IS_INVALID);
    // units are compared in the comparison itself
    set_stack({val_new_unit(R(1), "m", 1), val_new_unit(R(1), "s", 1)});
    EXPECT_EQ(run(CMD_LT), E_INCONSISTENT_UNITS);
    // set_stack without its second argument gives a stack of four levels, so an unchanged depth of
    // 4 shows that the refused comparison dropped nothing.
    EXPECT_EQ(depth(), 4);
}

// The test takes X off the stack, so the 7 moves down to level 0 and the tested value goes to
// LASTx. Zero answers no; a negative number is nonzero and answers yes.
TEST_F(EqnCommands, IfQuestionTakesX) {
    set_stack({real_v(7), real_v(0)});
    EXPECT_EQ(run(CMD_IF_Q), E_NO);
    EXPECT_TRUE(is_real(level(0), 7));
    EXPECT_TRUE(is_real(stack_lastx_value(), 0));
    set_stack({real_v(7), real_v(-2)});
    EXPECT_EQ(run(CMD_IF_Q), E_YES);
    EXPECT_TRUE(is_real(level(0), 7));
}

TEST_F(EqnCommands, GlobalStoreAndRecall) {
    put("G", real_v(1));
    // The fourth argument makes this one a local. It hides the global from var_find, while
    // var_find_nonlocal looks past it, so the two lookups below tell which of the two variables
    // was written.
    ASSERT_EQ(var_store("G", 1, real_v(2), true, false), E_NONE);   // a local of the same name
    set_stack({real_v(5)});
    ASSERT_EQ(run(CMD_GSTO, arg_var("G")), E_NONE);
    EXPECT_TRUE(is_real(level(0), 5)) << "X stays";
    EXPECT_TRUE(is_real(var_find_nonlocal("G", 1, nullptr), 5)) << "the global is written";
    EXPECT_TRUE(is_real(var_find("G", 1, nullptr), 2)) << "the local is not";
    // The recall must pass over the local as well; reading that one would give 2.
    ASSERT_EQ(run(CMD_GRCL, arg_var("G")), E_NONE);
    EXPECT_TRUE(is_real(level(0), 5));
    ASSERT_EQ(run(CMD_GRCL, arg_var("NONE")), E_NONE);
    EXPECT_TRUE(is_real(level(0), 0)) << "a missing variable reads as 0";
    // REGS is refused by name, whatever value X holds.
    EXPECT_EQ(run(CMD_GSTO, arg_var("REGS")), E_RESTRICTED_OPERATION);
    // Both commands need a variable name as their argument, so a numeric argument is an error of
    // type and not a missing variable.
    CommandArg number;
    number.kind = AK_NUMBER;
    number.payload.num = 3;
    EXPECT_EQ(run(CMD_GSTO, number), E_INVALID_TYPE);
    EXPECT_EQ(run(CMD_GRCL, number), E_INVALID_TYPE);
}

TEST_F(EqnCommands, GetAndPutItemOnLists) {
    put("L", ints({1, 2, 3}));
    struct Case {
        double index;
        ErrorCode error;
        double value;
    } gets[] = {{1, E_NONE, 1}, {-2, E_NONE, 2}, {3.9, E_NONE, 3}, {0, E_DIMENSION_ERROR, 0},
                {4, E_DIMENSION_ERROR, 0}, {2147483648.0, E_DIMENSION_ERROR, 0}};
    // The index loses its sign and its fraction: -2 reads element 2 and 3.9 reads element 3. The
    // last case is 2^31, one more than a 32-bit int can hold, and must give a dimension error and
    // not wrap to a negative index.
    for (const Case &c : gets) {
        set_stack({real_v(9), str_v("L"), real_v(c.index)});
        ASSERT_EQ(run(CMD_GETITEM), c.error) << c.index;
        if (c.error == E_NONE) {
            EXPECT_TRUE(is_real(level(0), c.value)) << c.index;
            EXPECT_TRUE(is_real(level(1), 9));
        }
    }
    // a put past the end grows the list with zeros
    set_stack({str_v("L"), real_v(6), real_v(60)}, true);
    // The list has three elements, so a put at 6 fills 4 and 5 with zeros before it stores the 60.
    ASSERT_EQ(run(CMD_PUTITEM), E_NONE);
    EXPECT_EQ(show(get("L")), "{1 2 3 0 0 60}");
    EXPECT_EQ(depth(), 1) << "only the value stays";
    EXPECT_TRUE(is_real(level(0), 60));
    // four levels: X stays, Y and Z become copies of T
    set_stack({real_v(8), str_v("L"), real_v(1), real_v(10)});
    ASSERT_EQ(run(CMD_PUTITEM), E_NONE);
    EXPECT_EQ(show(get("L")), "{10 2 3 0 0 60}");
    EXPECT_TRUE(is_real(level(0), 10));
    EXPECT_TRUE(is_real(level(1), 8));
    EXPECT_TRUE(is_real(level(2), 8));
    EXPECT_TRUE(is_real(level(3), 8));
    // the two-index form on a list; a growth beyond any memory
    set_stack({str_v("L"), real_v(1), real_v(1), real_v(5)}, true);
    EXPECT_EQ(run(CMD_PUTITEM), E_DIMENSION_ERROR);
    set_stack({str_v("L"), real_v(2147483647.0), real_v(5)}, true);
    // The index 2147483647 still fits an int, so it passes the range check and fails only when the
    // list would have to grow that far.
    EXPECT_EQ(run(CMD_PUTITEM), E_INSUFFICIENT_MEMORY);
    // Neither failed put may leave a partly changed or partly grown list.
    EXPECT_EQ(show(get("L")), "{10 2 3 0 0 60}");
}

TEST_F(EqnCommands, GetAndPutItemOnMatrices) {
    RealMatrixValue *m = val_new_real_matrix(2, 3);
    // Cells are numbered row by row and cell i holds i + 1, so an expected value tells its place:
    // row 2, column 3 is 1 * 3 + 3 = 6.
    for (int i = 0; i < 6; i++) val_matrix_set_number(m, i, R(i + 1));
    put("M", m);
    struct Case {
        double row, column;
        ErrorCode error;
        double value;
    } gets[] = {
        {1, 1, E_NONE, 1}, {2, 3, E_NONE, 6}, {-2, 1, E_NONE, 4},
        {1, 4, E_DIMENSION_ERROR, 0}, {3, 1, E_DIMENSION_ERROR, 0}, {0, 1, E_DIMENSION_ERROR, 0},
        // row x columns overflows 32 bits: it must not wrap into the body
        {2147483647.0, 1, E_DIMENSION_ERROR, 0}, {1431655766.0, 2, E_DIMENSION_ERROR, 0},
    };
    // Row and column are each checked before an offset is formed. Row 1, column 4 would otherwise
    // land on offset 3, the first cell of row 2. Row 1431655766, column 2 gives 1431655765 * 3 + 1
    // = 2^32, which wraps to offset 0 in 32 bits.
    for (const Case &c : gets) {
        set_stack({real_v(9), str_v("M"), real_v(c.row), real_v(c.column)});
        ASSERT_EQ(run(CMD_GETITEM), c.error) << c.row << "," << c.column;
        if (c.error == E_NONE) {
            EXPECT_TRUE(is_real(level(0), c.value)) << c.row << "," << c.column;
            EXPECT_TRUE(is_real(level(1), 9)) << "name, row and column consumed";
        }
    }
    // a one-index get counts row by row
    set_stack({str_v("M"), real_v(5)});
    // With three columns, index 5 is row 2, column 2.
    ASSERT_EQ(run(CMD_GETITEM), E_NONE);
    EXPECT_TRUE(is_real(level(0), 5));
    // put a string into a cell, then read it back as a string
    set_stack({str_v("M"), real_v(1), real_v(2), str_v("TXT")}, true);
    ASSERT_EQ(run(CMD_PUTITEM), E_NONE);
    set_stack({str_v("M"), real_v(1), real_v(2)});
    ASSERT_EQ(run(CMD_GETITEM), E_NONE);
    EXPECT_EQ(text_of(level(0)), "TXT");
    // a complex number does not go into a real matrix
    set_stack({str_v("M"), real_v(1), val_new_complex(R(1), R(2))});
    EXPECT_EQ(run(CMD_PUTITEM), E_INVALID_TYPE);
    set_stack({str_v("M"), real_v(2147483647.0), real_v(1), real_v(0)}, true);
    // The list above tries to grow for such an index; the matrix answers with a dimension error.
    EXPECT_EQ(run(CMD_PUTITEM), E_DIMENSION_ERROR);
    // complex matrices take reals and complex numbers
    put("C", val_new_complex_matrix(1, 2));
    // One index is enough on the 1 by 2 matrix: 2 is its second column.
    set_stack({str_v("C"), real_v(2), val_new_complex(R(3), R(4))}, true);
    ASSERT_EQ(run(CMD_PUTITEM), E_NONE);
    set_stack({str_v("C"), real_v(2)});
    ASSERT_EQ(run(CMD_GETITEM), E_NONE);
    const ComplexValue *z = val_as_complex(level(0));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(real_to_double(z->re), 3);
    EXPECT_EQ(real_to_double(z->im), 4);
    set_stack({str_v("C"), real_v(1), str_v("X")});
    // Strings go into cells of a real matrix, as shown above, but not into a complex one.
    EXPECT_EQ(run(CMD_PUTITEM), E_INVALID_TYPE);
}

TEST_F(EqnCommands, ItemAccessErrors) {
    put("L", ints({1}));
    put("S", str_v("Q"));
    struct Case {
        std::vector<Value *> stack;   // bottom up
        ErrorCode error;
    };
    // The index must be a number: the string "1" is not converted, and a list is the wrong type.
    // With reals in both X and Y the command takes its two-index form and expects the name one
    // level higher, where the fourth case has a number.
    Case cases[] = {
        {{str_v("L"), str_v("1")}, E_ALPHA_DATA_IS_INVALID},
        {{str_v("L"), ints({1})}, E_INVALID_TYPE},
        {{ints({1}), real_v(1)}, E_INVALID_TYPE},
        {{real_v(1), real_v(1), real_v(1)}, E_INVALID_TYPE},
        {{str_v("NOPE"), real_v(1)}, E_NONEXISTENT},
        {{str_v("S"), real_v(1)}, E_INVALID_TYPE},
    };
    for (Case &c : cases) {
        // The stack is built from the case's values alone, so before counts just those levels and
        // an operand consumed in spite of the error would show.
        flag_set(FLAG_DYNAMIC_STACK);
        ASSERT_EQ(stack_init(), E_NONE);
        for (Value *v : c.stack) ASSERT_EQ(stack_push_quiet(v), E_NONE);
        const int before = depth();
        // The pointer difference is the index of the failing case.
        EXPECT_EQ(run(CMD_GETITEM), c.error) << &c - cases;
        EXPECT_EQ(depth(), before);
    }
    // the two-index form needs its name level
    set_stack({real_v(1), real_v(1)}, true);
    EXPECT_EQ(run(CMD_GETITEM), E_TOO_FEW_ARGUMENTS);
}

TEST_F(EqnCommands, SummationRegisters) {
    ASSERT_EQ(get("REGS"), nullptr);
    EXPECT_EQ(run(CMD_SIGMA_N), E_SIZE_ERROR) << "no REGS";
    make_regs(30, {});
    // Each register of the block holds 100 plus its own offset, so the recalled value names the
    // register that was read.
    for (int i = 0; i < 13; i++) regs()->body->cells[sigma_block().start + i].number = R(100 + i);
    // ΣN is the count at offset 5, ΣX the sum at 0, ΣYLNX the last at 12
    struct Case {
        int command;
        double value;
    } cases[] = {{CMD_SIGMA_N, 105}, {CMD_SIGMA_N + 1, 100}, {CMD_SIGMA_N + 2, 101}, {CMD_SIGMA_N + 5, 104},
                 {CMD_SIGMA_N + 6, 106}, {CMD_SIGMA_YLNX, 112}};
    // The command numbers start with the count and then follow the block: +1, +2 and +5 read
    // offsets 0, 1 and 4, while +6 reads offset 6, because offset 5 belongs to the count.
    for (const Case &c : cases) {
        set_stack({});
        ASSERT_EQ(run(c.command), E_NONE) << c.command;
        EXPECT_TRUE(is_real(level(0), c.value)) << c.command;
    }
    const int saved = sigma_block().start;
    // With the block at 20 the count lies in register 20 + 5 = 25, while 25 registers end at 24.
    // The old start is put back afterwards, before the type check.
    sigma_block_set_start(20);
    make_regs(25, {});
    EXPECT_EQ(run(CMD_SIGMA_N), E_SIZE_ERROR) << "index 25 of 25 registers";
    sigma_block_set_start(saved);
    put("REGS", ints({1}));
    EXPECT_EQ(run(CMD_SIGMA_N), E_INVALID_TYPE);
}

TEST_F(EqnCommands, BranchesStayInsideTheProgram) {
    // from the keyboard a line past END is no place to go
    EXPECT_EQ(run(CMD_GTOL, line_arg(9999)), E_LABEL_NOT_FOUND);
    EXPECT_EQ(run(CMD_XEQL, line_arg(9999)), E_LABEL_NOT_FOUND);
    EXPECT_EQ(run(CMD_GTOL, line_arg(-1)), E_LABEL_NOT_FOUND);
    // A failed XEQL must not leave a return address behind.
    EXPECT_EQ(rtn_depth(), 0);
}

TEST_F(EqnCommands, FunctionSupportOutsideAnEquation) {
    set_stack({real_v(-1)});
    // These two commands work only while an equation is being evaluated. Each has its own error
    // when run from outside.
    EXPECT_EQ(run(CMD_FSTACK), E_INVALID_CONTEXT);
    EXPECT_EQ(run(CMD_FSTART), E_RESTRICTED_OPERATION);
    set_stack({str_v("NOPE")});
    EXPECT_EQ(run(CMD_GETEQN), E_NONEXISTENT);
    set_stack({str_v("X")});
    ASSERT_EQ(run(CMD_SVAR), E_NONE);
    EXPECT_TRUE(is_real(level(0), 0)) << "no solve runs";
}

TEST_F(EqnCommands, GetEqnFindsANamedEquationOfTheList) {
    // The list mixes an unnamed equation, a named one and a plain string, so the search has to
    // pass over the first entry, which has no name.
    put("EQNS", list_v({eqn_v("A+1"), eqn_v("AREA(W:H):W*H"), str_v("X")}));
    set_stack({str_v("AREA")});
    ASSERT_EQ(run(CMD_GETEQN), E_NONE);
    const EquationValue *e = val_as_equation(level(0));
    ASSERT_NE(e, nullptr);
    // The text is taken with its stored length, so the check does not rely on a terminating zero.
    EXPECT_EQ(std::string(e->eqn->text, static_cast<size_t>(e->eqn->text_length)), "AREA(W:H):W*H");
    // The whole name must match; a leading part of AREA finds nothing.
    set_stack({str_v("ARE")});
    EXPECT_EQ(run(CMD_GETEQN), E_NONEXISTENT);
}

}  // namespace
