// Resolving command arguments through "REGS", the stack and variables.
#include <gtest/gtest.h>

#include <string>

#include "core/command_arg.h"
#include "memory/variables.h"
#include "program_fixture.h"

namespace {

// Checks how command arguments are turned into what a command works on: a number or name behind an
// indirect argument, a plain integer, an equation, or a zero-based index. The tests store values
// under names with put and regs, push others on the stack, build an argument with a helper such as
// arg_num, and compare the error code and the changed argument. Indirect resolution rewrites the
// argument in place, so a resolved one cannot be used again. SetUp must have run first, since it
// makes the directories and the stack.
class CommandArgTest : public StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        ASSERT_TRUE(dir_make_roots());
        // With this flag set the stack holds just what a test pushes. The depth errors expected
        // below for Z and T, with two values pushed, rest on it.
        flag_set(FLAG_DYNAMIC_STACK);
        ASSERT_EQ(stack_init(), E_NONE);
    }
    // ASSERT_EQ needs a function returning void, and its failure leaves only put, not the calling
    // test.
    static void put(const char *name, Value *v) {
        ASSERT_EQ(var_store(name, static_cast<int>(std::strlen(name)), v, false, true), E_NONE);
    }
    // "REGS" of n cells, all zero.
    static RealMatrixValue *regs(int n) {
        // The matrix is returned after it is stored, and tests go on writing cells through the
        // pointer, so the stored variable has to be this same object.
        RealMatrixValue *m = val_new_real_matrix(n, 1);
        put("REGS", m);
        return m;
    }
    // Uses the argument's length and does not look for a terminator in the text.
    static std::string name_of(const CommandArg &a) { return std::string(a.payload.text, a.length); }
};

TEST_F(CommandArgTest, IndirectRegisterNumbers) {
    // The register number is the magnitude with its fraction cut off, capped at 2147483647: -7.5
    // gives 7, and -2147483648 is one too large as a magnitude and gives the cap.
    struct { const char *value; int32_t expected; } cases[] = {
        {"2.9", 2}, {"-7.5", 7}, {"1e40", 2147483647}, {"2147483648", 2147483647},
        {"2147483647.9", 2147483647}, {"-2147483648", 2147483647}, {"0.99", 0}, {"12", 12},
    };
    RealMatrixValue *m = regs(5);
    for (const auto &c : cases) {
        val_matrix_set_number(m, 3, real_from_string(c.value));
        // Built anew for each case, because resolving replaces both the kind and the register
        // number 3 with the result.
        CommandArg a = arg_num(3, AK_IND_NUMBER);
        EXPECT_EQ(val_resolve_indirect_arg(&a), E_NONE) << c.value;
        EXPECT_EQ(a.kind, AK_NUMBER) << c.value;
        EXPECT_EQ(a.payload.num, c.expected) << c.value;
    }
    // A NaN (a file can hold one) never becomes a negative register number.
    val_matrix_set_number(m, 3, REAL_NAN);
    CommandArg a = arg_num(3, AK_IND_NUMBER);
    EXPECT_EQ(val_resolve_indirect_arg(&a), E_NONE);
    EXPECT_EQ(a.payload.num, 2147483647);
}

TEST_F(CommandArgTest, IndirectRegisterErrors) {
    // One argument serves the first two calls, which works because a failed resolution leaves it
    // indirect.
    CommandArg a = arg_num(0, AK_IND_NUMBER);
    EXPECT_EQ(val_resolve_indirect_arg(&a), E_SIZE_ERROR);   // no REGS
    put("REGS", val_new_real(R(1)));
    EXPECT_EQ(val_resolve_indirect_arg(&a), E_INVALID_TYPE);
    regs(4);
    // Four cells are numbered 0 to 3, so 4 is the first number past the end.
    a = arg_num(4, AK_IND_NUMBER);
    EXPECT_EQ(val_resolve_indirect_arg(&a), E_SIZE_ERROR);
    EXPECT_EQ(a.kind, AK_IND_NUMBER);
}

TEST_F(CommandArgTest, IndirectRegisterTexts) {
    RealMatrixValue *m = regs(3);
    ASSERT_TRUE(val_matrix_set_text(m, 0, "ABC", 3));
    // Eight characters fit in a matrix cell but are too long for a name argument, which is what
    // separates the two forms of the call below.
    ASSERT_TRUE(val_matrix_set_text(m, 1, "ABCDEFGH", 8));
    ASSERT_TRUE(val_matrix_set_text(m, 2, "", 0));

    CommandArg a = arg_num(0, AK_IND_NUMBER);
    EXPECT_EQ(val_resolve_indirect_arg(&a), E_NONE);
    EXPECT_EQ(a.kind, AK_NAME);
    EXPECT_EQ(name_of(a), "ABC");

    a = arg_num(1, AK_IND_NUMBER);
    EXPECT_EQ(val_resolve_indirect_arg(&a), E_NAME_TOO_LONG);   // where a name is needed

    // RTNERR IND takes all eight characters as its message.
    char text[22];
    // Goes in as the capacity of text and comes back as the number of characters written.
    int length = sizeof text;
    a = arg_num(1, AK_IND_NUMBER);
    EXPECT_EQ(val_resolve_indirect_arg(&a, text, &length), E_NONE);
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "ABCDEFGH");
    EXPECT_EQ(a.kind, AK_NAME);
    EXPECT_EQ(a.payload.num, 1);   // the payload is untouched

    length = 5;   // the capacity cuts it
    a = arg_num(1, AK_IND_NUMBER);
    EXPECT_EQ(val_resolve_indirect_arg(&a, text, &length), E_NONE);
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "ABCDE");

    a = arg_num(2, AK_IND_NUMBER);
    EXPECT_EQ(val_resolve_indirect_arg(&a), E_RESTRICTED_OPERATION);
}

TEST_F(CommandArgTest, IndirectStackAndVariables) {
    ASSERT_EQ(stack_push_quiet(val_new_string("AB", 2)), E_NONE);   // Y
    ASSERT_EQ(stack_push_quiet(val_new_real(real_from_string("4.5"))), E_NONE);   // X
    // The variable X is separate from stack level X: the indirect name finds this complex number
    // and fails, while the indirect stack level finds 4.5 and gives 4.
    put("X", val_new_complex(R(1), R(1)));
    put("N", val_new_real(R(-9)));
    put("E", val_new_string("", 0));
    put("S", val_new_string("NAME", 4));
    put("LST", val_new_list(0));
    // Rows with an error repeat the argument's original kind, since a failure must not change it.
    struct { CommandArg arg; ErrorCode err; uint8_t kind; int32_t num; const char *name; } cases[] = {
        {arg_letter('X', AK_IND_STACK), E_NONE, AK_NUMBER, 4, nullptr},
        {arg_letter('Y', AK_IND_STACK), E_NONE, AK_NAME, 0, "AB"},
        {arg_letter('Z', AK_IND_STACK), E_STACK_DEPTH_ERROR, AK_IND_STACK, 0, nullptr},
        {arg_letter('T', AK_IND_STACK), E_STACK_DEPTH_ERROR, AK_IND_STACK, 0, nullptr},
        {arg_letter('L', AK_IND_STACK), E_NONE, AK_NUMBER, 0, nullptr},   // LASTx is 0
        {arg_letter('Q', AK_IND_STACK), E_INTERNAL_ERROR, AK_IND_STACK, 0, nullptr},
        {arg_name("X", AK_IND_NAME), E_INVALID_TYPE, AK_IND_NAME, 0, nullptr},
        {arg_name("N", AK_IND_NAME), E_NONE, AK_NUMBER, 9, nullptr},
        {arg_name("E", AK_IND_NAME), E_RESTRICTED_OPERATION, AK_IND_NAME, 0, nullptr},
        {arg_name("S", AK_IND_NAME), E_NONE, AK_NAME, 0, "NAME"},
        {arg_name("LST", AK_IND_NAME), E_INVALID_TYPE, AK_IND_NAME, 0, nullptr},
        {arg_name("NONE", AK_IND_NAME), E_NONEXISTENT, AK_IND_NAME, 0, nullptr},
        {arg_num(3), E_INTERNAL_ERROR, AK_NUMBER, 3, nullptr},
        {arg_name("S"), E_INTERNAL_ERROR, AK_NAME, 0, "S"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.arg.kind) << " " << c.arg.payload.text[0]);
        EXPECT_EQ(val_resolve_indirect_arg(&c.arg), c.err);
        EXPECT_EQ(c.arg.kind, c.kind);
        // A name is compared by its text and a number by its value; the failed indirect rows have
        // just their code and kind checked.
        if (c.name) {
            EXPECT_EQ(name_of(c.arg), c.name);
        } else if (c.kind == AK_NUMBER) {
            EXPECT_EQ(c.arg.payload.num, c.num);
        }
    }
}

TEST_F(CommandArgTest, ArgToInt) {
    RealMatrixValue *m = regs(2);
    val_matrix_set_number(m, 0, R(17));
    ASSERT_TRUE(val_matrix_set_text(m, 1, "AB", 2));
    struct { CommandArg arg; ErrorCode err; int32_t value; } cases[] = {
        {arg_num(12), E_NONE, 12},
        {arg_num(0, AK_IND_NUMBER), E_NONE, 17},
        {arg_num(1, AK_IND_NUMBER), E_ALPHA_DATA_IS_INVALID, 0},
        {arg_num(2, AK_IND_NUMBER), E_SIZE_ERROR, 0},
        {arg_name("A"), E_ALPHA_DATA_IS_INVALID, 0},
        {arg_letter('X', AK_STACK), E_INVALID_TYPE, 0},
        {arg_real(R(3)), E_INVALID_TYPE, 0},
    };
    for (auto &c : cases) {
        // The value -5 is no expected result, so finding it afterwards shows that a failed call
        // wrote nothing.
        int32_t out = -5;
        EXPECT_EQ(val_arg_to_int(&c.arg, &out), c.err) << int(c.arg.kind);
        EXPECT_EQ(out, c.err == E_NONE ? c.value : -5);
    }
}

TEST_F(CommandArgTest, ArgToEquation) {
    int pos;
    EquationValue *eqn = val_new_equation("X+1", 3, false, &pos);
    ASSERT_NE(eqn, nullptr);
    put("EQ", eqn);
    put("PTR", val_new_string("EQ", 2));
    put("R", val_new_real(R(1)));
    RealMatrixValue *m = regs(6);
    val_matrix_set_number(m, 5, R(2));
    // Pushed alone, so level X finds this equation and level Y is already too deep.
    EquationValue *on_stack = val_new_equation("Y", 1, false, &pos);
    ASSERT_EQ(stack_push_quiet(on_stack), E_NONE);
    // Equations are compared by address: the call must hand out the stored object itself, not an
    // equal copy. PTR takes two steps, from its text to the name EQ and from there to the
    // equation.
    struct { CommandArg arg; ErrorCode err; EquationValue *found; } cases[] = {
        {arg_name("EQ"), E_NONE, eqn},
        {arg_name("EQ", AK_IND_NAME), E_INVALID_TYPE, nullptr},   // EQ holds no name
        {arg_name("PTR", AK_IND_NAME), E_NONE, eqn},
        {arg_name("R"), E_INVALID_TYPE, nullptr},
        {arg_name("NO"), E_NONEXISTENT, nullptr},
        {arg_letter('X', AK_STACK), E_NONE, on_stack},
        {arg_letter('Y', AK_STACK), E_STACK_DEPTH_ERROR, nullptr},
        {arg_letter('L', AK_STACK), E_INVALID_TYPE, nullptr},
        {arg_letter('W', AK_STACK), E_INTERNAL_ERROR, nullptr},
        {arg_num(5, AK_IND_NUMBER), E_INVALID_TYPE, nullptr},   // EVAL IND 5 of a number
        {arg_num(5), E_INVALID_TYPE, nullptr},
    };
    for (auto &c : cases) {
        EquationValue *out = nullptr;
        EXPECT_EQ(val_arg_to_equation(&c.arg, &out), c.err) << int(c.arg.kind) << c.arg.payload.text[0];
        EXPECT_EQ(out, c.found);
    }
}

TEST(ValRealToIndex, Cases) {
    real_init_constants();
    // The index is the truncated magnitude less one: -3 gives 2, and 0.5 truncates to 0, which has
    // no index. From 2147483648 on the magnitude no longer fits and the call fails.
    struct { const char *x; bool ok; int32_t index; } cases[] = {
        {"1", true, 0}, {"-1", true, 0}, {"-3", true, 2}, {"3.9", true, 2}, {"0.5", false, 0},
        {"0", false, 0}, {"-0.5", false, 0}, {"2147483647", true, 2147483646},
        {"2147483647.5", true, 2147483646}, {"2147483648", false, 0},
        {"-2147483647.5", true, 2147483646}, {"-2147483648", false, 0}, {"1e300", false, 0},
    };
    for (const auto &c : cases) {
        int32_t index = -7;
        EXPECT_EQ(val_real_to_index(real_from_string(c.x), &index), c.ok) << c.x;
        EXPECT_EQ(index, c.ok ? c.index : -7) << c.x;
    }
    int32_t index = -7;
    EXPECT_FALSE(val_real_to_index(REAL_NAN, &index));
    // The quotient of 1 and 0 must be refused like the NaN, leaving the index at -7.
    EXPECT_FALSE(val_real_to_index(real_div(R(1), R(0)), &index));
    EXPECT_EQ(index, -7);
}

} // namespace
