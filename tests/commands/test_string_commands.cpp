// String and list commands through the checked invocation, and HEAD as a
// step of a running program.
#include <string>

#include "commands/string_commands.h"
#include "core/run_fixture.h"
#include "display/display_fixture.h"
#include "numbers/value_compare.h"
#include "string_fixture.h"

namespace {

using StringCommands = StringTest;

// set_stack takes its values deepest first, so the last one lands in X, which is level(0). XSTR
// pushes its text, which moves the 1 up to level(1). The handler wants a literal text argument:
// given a variable name it answers Internal Error.
TEST_F(StringCommands, Xstr) {
    set_stack({real_v(1)});
    ASSERT_EQ(run(CMD_XSTR, arg_long("HELLO WORLD", 11)), E_NONE);
    EXPECT_EQ(text_of(level(0)), "HELLO WORLD");
    EXPECT_TRUE(is_real(level(1), 1));
    EXPECT_EQ(run(CMD_XSTR, arg_var("AB")), E_INTERNAL_ERROR);
}

// APPEND on a string joins X to the text in Y. A number is first turned into text in the current
// display format, so 3 gives "AB3" under ALL and "AB3.00" under FIX 2. A list contributes its
// short display form, not its elements.
TEST_F(StringCommands, AppendToAString) {
    struct Case {
        Value *(*x)();
        int fix;   // display digits, -1 ALL
        const char *result;
    };
    const Case cases[] = {
        {[]() -> Value * { return real_v(3); }, -1, "AB3"},
        {[]() -> Value * { return real_v(3); }, 2, "AB3.00"},
        {[]() -> Value * { return str_v("CD"); }, 2, "ABCD"},
        {[]() -> Value * { return str_v(""); }, 2, "AB"},
        {[]() -> Value * { return ints({1, 2}); }, -1, "AB{ 2-Elem List }"},
    };
    for (const Case &c : cases) {
        set_fix(c.fix);
        set_alpha("KEEP");
        set_stack({real_v(9), str_v("AB"), c.x()});
        ASSERT_EQ(run(CMD_APPEND), E_NONE) << c.result;
        EXPECT_EQ(text_of(level(0)), c.result);
        // Two operands went and one result came, so the 9 that started at level 2 must now be at
        // level 1.
        EXPECT_TRUE(is_real(level(1), 9));
        EXPECT_EQ(depth(), 4);
        // Turning a value into text must not disturb the alpha register, so a marker set before
        // the command has to survive it.
        EXPECT_EQ(alpha(), "KEEP");
    }
    // the text of a value is cut to what ARCL would leave: its last 44
    set_stack({str_v("A"), str_v(std::string(50, 'x') + "END")});
    // X holds 53 characters here. If strings were cut to 44 like other values, the first nine
    // would be lost and the joined text would be 45 characters long instead of 54.
    ASSERT_EQ(run(CMD_APPEND), E_NONE);
    EXPECT_EQ(text_of(level(0)), "A" + std::string(50, 'x') + "END");   // a string goes whole
}

// With a list in Y, APPEND adds X as one element, while EXTEND adds the elements of a list in X
// one by one. They part only when X is a list: {3} and {1 2} give {3 {1 2}} or {3 1 2}. For a
// plain value such as "S" or 4, both add a single element.
TEST_F(StringCommands, AppendAndExtendLists) {
    struct Case {
        bool extend;
        Value *(*x)();
        const char *result;
    };
    const Case cases[] = {
        {false, []() -> Value * { return ints({1, 2}); }, "{3 {1 2}}"},
        {true, []() -> Value * { return ints({1, 2}); }, "{3 1 2}"},
        {true, []() -> Value * { return ints({}); }, "{3}"},
        {false, []() -> Value * { return ints({}); }, "{3 {}}"},
        {true, []() -> Value * { return str_v("S"); }, "{3 \"S\"}"},
        {false, []() -> Value * { return real_v(4); }, "{3 4}"},
    };
    for (const Case &c : cases) {
        // Each case runs on the four-level and on the dynamic stack, because dropping two operands
        // and keeping LASTx must come out the same in both modes.
        for (bool dynamic : {false, true}) {
            set_stack({real_v(8), ints({3}), c.x()}, dynamic);
            ASSERT_EQ(run(c.extend ? CMD_EXTEND : CMD_APPEND), E_NONE) << c.result;
            EXPECT_EQ(show(level(0)), c.result);
            EXPECT_TRUE(is_real(level(1), 8));
            Value *x = c.x();   // LASTx holds the old X
            EXPECT_EQ(show(stack_lastx_value()), show(x));
            // This second x was built for the comparison and never handed to the stack, so the
            // test has to free it.
            val_free(x);
        }
    }
    // A real in Y can be neither appended to nor extended. The second call runs on whatever the
    // first refusal left, so it also relies on that refusal keeping the operands.
    set_stack({real_v(1), real_v(2)});
    EXPECT_EQ(run(CMD_APPEND), E_INVALID_TYPE);
    EXPECT_EQ(run(CMD_EXTEND), E_INVALID_TYPE);

    // a list extended by itself
    set_stack({ints({1, 2})});
    // ENTER puts the same list in both Y and X. EXTEND must add the two elements the source had at
    // the start, and not read on into those it has just added.
    ASSERT_EQ(run(CMD_ENTER), E_NONE);
    ASSERT_EQ(run(CMD_EXTEND), E_NONE);
    EXPECT_EQ(show(level(0)), "{1 2 1 2}");
}

// A recalled list may share its body with the variable it came from. APPEND changes the list on
// the stack, so it needs a body of its own first; otherwise the 5 would turn up in L as well.
TEST_F(StringCommands, AppendLeavesTheRecalledVariableAlone) {
    put("L", ints({1}));
    set_stack({real_v(0)});
    ASSERT_EQ(run(CMD_RCL, arg_var("L")), E_NONE);
    set_stack({});
    ASSERT_EQ(run(CMD_RCL, arg_var("L")), E_NONE);
    // The 5 goes on top of the recalled list without running a command, which makes the list Y and
    // the 5 X.
    ASSERT_EQ(stack_push_quiet(real_v(5)), E_NONE);
    ASSERT_EQ(run(CMD_APPEND), E_NONE);
    EXPECT_EQ(show(level(0)), "{1 5}");
    EXPECT_EQ(show(get("L")), "{1}");
}

// Runs the command again and again, letting the first allocation fail, then the second, and so on,
// until it gets through. After every failure both operands and the variable must look untouched,
// so the command may change nothing before its last allocation has succeeded.
TEST_F(StringCommands, AFailingAppendLeavesBothOperands) {
    for (bool extend : {false, true}) {
        for (bool dynamic : {false, true}) {
            put("L", ints({1, 2}));
            long n = 1;
            for (;; n++) {
                // Y shares the variable's body
                set_stack({real_v(7), val_duplicate(get("L")), ints({4, 5})}, dynamic);
                // Armed only after the stack is built, so that the count covers the command's own
                // allocations and not those of the test setup.
                mem_fail_at(n);
                ErrorCode e = run(extend ? CMD_EXTEND : CMD_APPEND);
                // Switched off before the checks, since building the texts to compare may allocate
                // too.
                mem_fail_at(0);
                // Success means the command finished without reaching allocation n, so there are
                // no further failure points to try.
                if (e == E_NONE) break;
                ASSERT_EQ(e, E_INSUFFICIENT_MEMORY) << n;
                EXPECT_EQ(show(level(1)), "{1 2}") << n;
                EXPECT_EQ(show(level(0)), "{4 5}") << n;
                EXPECT_EQ(show(get("L")), "{1 2}") << n;
            }
            // If n were still 1, no allocation would have failed and the loop above would have
            // tested nothing.
            EXPECT_GT(n, 1);
            EXPECT_EQ(show(level(0)), extend ? "{1 2 4 5}" : "{1 2 {4 5}}");
            EXPECT_TRUE(is_real(level(1), 7));
            EXPECT_EQ(show(get("L")), "{1 2}");
        }
    }
}

// SUBSTR takes the source and a start, with an optional end, and works on strings and lists alike.
TEST_F(StringCommands, Substr) {
    struct Case {
        const char *source;  // a string, or "{}" for the list {0 1 2 3 4}
        int start;
        int end;             // 1000: the two-operand form
        const char *result;  // nullptr: Invalid Data
    };
    // Positions count from 0 and the end is not included: 1 to 3 of "HELLO" gives "EL". Negative
    // positions count back from the end, so -5 to -1 becomes 0 to 4, "HELL". A start equal to the
    // length gives an empty result, but one past it is an error, as is an end before the start.
    const Case cases[] = {
        {"HELLO", 1, 3, "EL"},    {"HELLO", -2, 1000, "LO"}, {"HELLO", 3, 2, nullptr},
        {"HELLO", 0, 5, "HELLO"}, {"HELLO", 0, 1000, "HELLO"}, {"HELLO", 5, 1000, ""},
        {"HELLO", 6, 1000, nullptr}, {"HELLO", -6, 1000, nullptr}, {"HELLO", -5, -1, "HELL"},
        {"HELLO", 2, 6, nullptr}, {"HELLO", 2, 2, ""},  {"", 0, 1000, ""},
        {"{}", 1, 3, "{1 2}"}, {"{}", -2, 1000, "{3 4}"}, {"{}", 0, 5, "{0 1 2 3 4}"},
        {"{}", 4, 1, nullptr},
    };
    for (const Case &c : cases) {
        for (bool dynamic : {false, true}) {
            Value *source = std::string(c.source) == "{}" ? ints({0, 1, 2, 3, 4}) : str_v(c.source);
            // Without an end operand the source sits in Y instead of Z; the command has to tell
            // the two forms apart by the type of Y.
            if (c.end == 1000) set_stack({real_v(9), source, real_v(c.start)}, dynamic);
            else set_stack({real_v(9), source, real_v(c.start), real_v(c.end)}, dynamic);
            std::string what = std::string(c.source) + " " + std::to_string(c.start) + " " + std::to_string(c.end);
            if (c.result == nullptr) {
                EXPECT_EQ(run(CMD_SUBSTR), E_INVALID_DATA) << what;
                continue;
            }
            ASSERT_EQ(run(CMD_SUBSTR), E_NONE) << what;
            std::string got = val_as_list(level(0)) ? show(level(0)) : text_of(level(0));
            EXPECT_EQ(got, c.result) << what;
            EXPECT_TRUE(is_real(level(1), 9)) << what;
            // LASTx gets the old X, which is the end in the three-operand form and the start in
            // the two-operand form.
            EXPECT_TRUE(is_real(stack_lastx_value(), c.end == 1000 ? c.start : c.end)) << what;
        }
    }
}

TEST_F(StringCommands, SubstrRefusals) {
    // Reals in both X and Y are read as end and start, so the source is looked for in Z, and a
    // number there is refused.
    set_stack({real_v(1), real_v(2), real_v(3)});
    EXPECT_EQ(run(CMD_SUBSTR), E_INVALID_TYPE);   // Z no text or list
    set_stack({str_v("AB"), str_v("1")});
    EXPECT_EQ(run(CMD_SUBSTR), E_INVALID_TYPE);   // a start that is no real
    // 2147483648 is one more than a 32-bit signed integer can hold. The range must be checked
    // before the conversion, for an end such as -3E9 as well as for a start.
    set_stack({str_v("AB"), val_new_real(real_from_string("2147483648"))});
    EXPECT_EQ(run(CMD_SUBSTR), E_INVALID_DATA);
    set_stack({str_v("AB"), real_v(0), val_new_real(real_from_string("-3E9"))});
    EXPECT_EQ(run(CMD_SUBSTR), E_INVALID_DATA);
    // On a dynamic stack with two levels there is no Z at all, so the three-operand form reports
    // missing arguments instead of a wrong type.
    set_stack({real_v(1), real_v(2)}, true);
    EXPECT_EQ(run(CMD_SUBSTR), E_TOO_FEW_ARGUMENTS);
    EXPECT_EQ(depth(), 2);
    // fractions are cut toward zero
    set_stack({str_v("HELLO"), val_new_real(real_from_string("1.9")), val_new_real(real_from_string("3.9"))});
    // 1.9 and 3.9 become 1 and 3, hence "EL". Rounding would give 2 and 4, and with them "LL".
    ASSERT_EQ(run(CMD_SUBSTR), E_NONE);
    EXPECT_EQ(text_of(level(0)), "EL");
}

TEST_F(StringCommands, LengthAndRev) {
    set_stack({str_v("HELLO")});
    ASSERT_EQ(run(CMD_REV), E_NONE);
    EXPECT_EQ(text_of(level(0)), "OLLEH");
    EXPECT_EQ(text_of(stack_lastx_value()), "HELLO");
    ASSERT_EQ(run(CMD_LENGTH), E_NONE);
    EXPECT_TRUE(is_real(level(0), 5));
    // Only the outer order is reversed: the inner {2 3} keeps its own. LASTx must still show the
    // original order, so the reversal may not write into a body that LASTx shares.
    set_stack({list_v({real_v(1), ints({2, 3}), str_v("X")})});
    ASSERT_EQ(run(CMD_REV), E_NONE);
    EXPECT_EQ(show(level(0)), "{\"X\" {2 3} 1}");
    EXPECT_EQ(show(stack_lastx_value()), "{1 {2 3} \"X\"}");
    ASSERT_EQ(run(CMD_LENGTH), E_NONE);
    EXPECT_TRUE(is_real(level(0), 3));
    set_stack({str_v("")});
    ASSERT_EQ(run(CMD_REV), E_NONE);
    EXPECT_EQ(text_of(level(0)), "");
    set_stack({real_v(4)});
    EXPECT_EQ(run(CMD_LENGTH), E_INVALID_TYPE);
}

// POS looks for X in the string or list below it, optionally from a start position, and returns a
// zero-based index or -1.
TEST_F(StringCommands, Pos) {
    struct Case {
        Value *(*haystack)();
        int start;   // -1: the two-operand form
        Value *(*needle)();
        // -1 is a genuine answer, not found, so the expected errors need other negative numbers as
        // markers.
        int expect;  // -100 Invalid Data, -200 Invalid Type
    };
    auto banana = []() -> Value * { return str_v("BANANA"); };
    auto a = []() -> Value * { return str_v("A"); };
    auto list = []() -> Value * { return ints({1, 2, 3, 2}); };
    // From position 2, "NAN" is found in "BANANA" at 2 itself; from 3 only "ANA" is left, so the
    // answer is -1. A real needle in a string is a character code with its sign dropped: -78 finds
    // "N" at 2, while 256 fits no byte. In a list, elements are compared as whole values, so the
    // string "2" does not match the number 2.
    const Case cases[] = {
        {banana, -1, a, 1},
        {banana, 2, a, 3},
        {banana, 6, a, -1},
        {banana, 100, a, -1},
        {banana, -1, []() -> Value * { return str_v("X"); }, -1},
        {banana, -1, []() -> Value * { return str_v("NAN"); }, 2},
        {banana, 2, []() -> Value * { return str_v("NAN"); }, 2},
        {banana, 3, []() -> Value * { return str_v("NAN"); }, -1},
        {banana, -1, []() -> Value * { return str_v(""); }, -1},
        {banana, -1, []() -> Value * { return real_v(65); }, 1},
        {banana, -1, []() -> Value * { return real_v(-78); }, 2},
        {banana, -1, []() -> Value * { return real_v(256); }, -100},
        {banana, -1, []() -> Value * { return ints({}); }, -200},
        {list, -1, []() -> Value * { return real_v(2); }, 1},
        {list, 2, []() -> Value * { return real_v(2); }, 3},
        {list, -1, []() -> Value * { return str_v("2"); }, -1},
        {list, -1, []() -> Value * { return real_v(7); }, -1},
        {[]() -> Value * { return list_v({real_v(1), ints({2})}); }, -1, []() -> Value * { return ints({2}); }, 1},
        {[]() -> Value * { return real_v(5); }, 0, a, -200},
    };
    for (const Case &c : cases) {
        if (c.start < 0) set_stack({real_v(9), c.haystack(), c.needle()});
        else set_stack({real_v(9), c.haystack(), real_v(c.start), c.needle()});
        ErrorCode e = run(CMD_POS);
        if (c.expect == -100 || c.expect == -200) {
            EXPECT_EQ(e, c.expect == -100 ? E_INVALID_DATA : E_INVALID_TYPE) << c.expect;
            EXPECT_EQ(depth(), 4);
            continue;
        }
        ASSERT_EQ(e, E_NONE);
        EXPECT_TRUE(is_real(level(0), c.expect)) << c.expect;
        EXPECT_TRUE(is_real(level(1), 9)) << c.expect;
    }
    set_stack({str_v("AB"), val_new_real(real_from_string("3E9")), str_v("A")});
    EXPECT_EQ(run(CMD_POS), E_INVALID_DATA);
    // Y a real asks for the haystack in Z
    set_stack({real_v(1), str_v("A")});
    EXPECT_EQ(run(CMD_POS), E_INVALID_TYPE);
    set_stack({real_v(1), str_v("A")}, true);
    EXPECT_EQ(run(CMD_POS), E_TOO_FEW_ARGUMENTS);
}

// HEAD takes the first character or element out of the place its argument names and pushes it. An
// empty string or list answers No instead of failing, which lets a program use HEAD as a loop
// test.
TEST_F(StringCommands, HeadOfVariablesAndStackLevels) {
    put("S", str_v("AB"));
    put("L", ints({4, 5}));
    put("E", str_v(""));
    put("N", list_v({}));
    put("R", real_v(3));
    set_stack({real_v(1)});
    ASSERT_EQ(run(CMD_HEAD, arg_var("S")), E_NONE);
    EXPECT_EQ(text_of(level(0)), "A");
    EXPECT_EQ(text_of(get("S")), "B");
    ASSERT_EQ(run(CMD_HEAD, arg_var("L")), E_NONE);
    EXPECT_TRUE(is_real(level(0), 4));
    EXPECT_EQ(show(get("L")), "{5}");
    EXPECT_EQ(run(CMD_HEAD, arg_var("E")), E_NO);
    EXPECT_EQ(run(CMD_HEAD, arg_var("N")), E_NO);
    EXPECT_EQ(run(CMD_HEAD, arg_var("R")), E_INVALID_TYPE);
    EXPECT_EQ(run(CMD_HEAD, arg_var("MISSING")), E_NONEXISTENT);
    // X still holds the 4 from the last successful HEAD, so neither the two No answers nor the two
    // errors pushed anything.
    EXPECT_TRUE(is_real(level(0), 4));

    // a long string loses its first character in place
    put("S", str_v("0123456789AB"));
    ASSERT_EQ(run(CMD_HEAD, arg_var("S", false)), E_NONE);
    EXPECT_EQ(text_of(get("S")), "123456789AB");

    set_stack({real_v(0), str_v("XY")});
    // The source is X itself: it is shortened to "Y" and then lifted to level 1 by the push of
    // "X".
    ASSERT_EQ(run(CMD_HEAD, arg_st('X')), E_NONE);
    EXPECT_EQ(text_of(level(0)), "X");
    EXPECT_EQ(text_of(level(1)), "Y");
    set_stack({str_v("Q")}, true);
    EXPECT_EQ(run(CMD_HEAD, arg_st('Y')), E_STACK_DEPTH_ERROR);
    // IND: the name held in X
    put("S", str_v("AB"));
    set_stack({str_v("S")});
    ASSERT_EQ(run(CMD_HEAD, arg_st('X', true)), E_NONE);
    EXPECT_EQ(text_of(level(0)), "A");
    EXPECT_EQ(text_of(level(1)), "S");
}

// The variable in the parent directory can be found from the subdirectory, but HEAD has to shorten
// it, so being readable is not enough. The refusal must come before anything is pushed.
TEST_F(StringCommands, HeadOnlyWritesWhatIsInScope) {
    put("S", str_v("AB"));
    enter_subdir("SUB");
    set_stack({real_v(1)});
    EXPECT_EQ(run(CMD_HEAD, arg_var("S")), E_VARIABLE_NOT_WRITABLE);
    EXPECT_TRUE(is_real(level(0), 1));
}

// For a register HEAD edits a text cell of the matrix in REGS. Three cells are made, so register 3
// is already out of range. A number cell has no head, and an empty text answers No.
TEST_F(StringCommands, HeadOfARegister) {
    set_stack({real_v(1)});
    EXPECT_EQ(run(CMD_HEAD, arg_reg(0)), E_SIZE_ERROR);   // no "REGS"
    make_regs(3, {7});
    // A text of 20 characters leaves 19 after HEAD, so the check covers the whole remainder and
    // not just a few characters.
    ASSERT_TRUE(val_matrix_set_text(regs(), 1, "ABCDEFGHIJKLMNOPQRST", 20));
    ASSERT_TRUE(val_matrix_set_text(regs(), 2, "", 0));
    EXPECT_EQ(run(CMD_HEAD, arg_reg(0)), E_INVALID_TYPE);   // a number cell
    EXPECT_EQ(run(CMD_HEAD, arg_reg(2)), E_NO);
    EXPECT_EQ(run(CMD_HEAD, arg_reg(3)), E_SIZE_ERROR);
    ASSERT_EQ(run(CMD_RCL, arg_var("REGS")), E_NONE);   // a copy sharing the body
    ASSERT_EQ(run(CMD_HEAD, arg_reg(1)), E_NONE);
    EXPECT_EQ(text_of(level(0)), "A");
    const char *text;
    int length;
    val_matrix_get_text_c(regs(), 1, &text, &length);
    EXPECT_EQ(std::string(text, length), "BCDEFGHIJKLMNOPQRST");
    // The matrix recalled earlier was lifted to level 1 by the result. It must keep all 20
    // characters, so HEAD has to separate the shared body before it edits the cell.
    val_matrix_get_text_c(val_as_real_matrix(level(1)), 1, &text, &length);
    EXPECT_EQ(std::string(text, length), "ABCDEFGHIJKLMNOPQRST");
    put("REGS", str_v("X"));
    EXPECT_EQ(run(CMD_HEAD, arg_reg(0)), E_INVALID_TYPE);
}

TEST_F(StringCommands, HeadLeavesTheRecalledCopyAlone) {
    put("L", ints({1, 2, 3}));
    set_stack({real_v(0)});
    ASSERT_EQ(run(CMD_RCL, arg_var("L")), E_NONE);
    ASSERT_EQ(run(CMD_HEAD, arg_var("L")), E_NONE);
    EXPECT_TRUE(is_real(level(0), 1));
    EXPECT_EQ(show(level(1)), "{1 2 3}");
    EXPECT_EQ(show(get("L")), "{2 3}");
}

TEST_F(StringCommands, NumbersAndCharacters) {
    set_fix(4);
    set_stack({val_new_real(real_div(R(1), R(3)))});
    ASSERT_EQ(run(CMD_N_TO_S), E_NONE);
    EXPECT_EQ(text_of(level(0)), "0.3333");
    ASSERT_EQ(run(CMD_N_TO_S), E_NONE);   // a string stays as it is
    EXPECT_EQ(text_of(level(0)), "0.3333");
    EXPECT_EQ(text_of(stack_lastx_value()), "0.3333");

    // Unlike the conversion above, this one ignores FIX 4 and gives the number in full.
    set_stack({val_new_real(real_div(R(10), R(3)))});
    ASSERT_EQ(run(CMD_NN_TO_S), E_NONE);
#if VORNAK_BINARY
    // The first 17 characters are the 3, the point and 15 decimals. Whatever digits follow depend
    // on binary rounding and are left out of the comparison.
    EXPECT_EQ(text_of(level(0)).substr(0, 17), "3.333333333333333");
#else
    // Python: str(Decimal(10) / Decimal(3)) at 34 digits
    EXPECT_EQ(text_of(level(0)), "3.333333333333333333333333333333333");
#endif
    EXPECT_EQ(flag_byte(40), 1);   // FIX 4 comes back
    EXPECT_EQ(flag_byte(41), 0);

    struct Scan {
        const char *text;
        const char *number;   // nullptr: Invalid Data
    };
    // The scan takes the first number it finds and ignores the text around it: "abc 42 7" gives 42
    // and "1e-2x" stops at the x with 0.01. Text without a number is an error, not zero.
    const Scan scans[] = {{"X=-12.5E3", "-12500"}, {"abc 42 7", "42"}, {"--5", "5"}, {"1e-2x", "0.01"},
                          {"none", nullptr},      {"", nullptr}};
    for (const Scan &s : scans) {
        set_stack({str_v(s.text)});
        if (s.number == nullptr) {
            EXPECT_EQ(run(CMD_S_TO_N), E_INVALID_DATA) << s.text;
            continue;
        }
        ASSERT_EQ(run(CMD_S_TO_N), E_NONE) << s.text;
        EXPECT_TRUE(real_eq(num_of(level(0)), real_from_string(s.number))) << s.text;
    }

    // Only the first character counts, and an empty string gives 0. "\377" checks that the byte is
    // read as unsigned: through a signed char it would come out as -1.
    const std::pair<const char *, int> codes[] = {{"", 0}, {"A", 65}, {"\377Z", 255}};
    for (auto [text, code] : codes) {
        set_stack({str_v(text)});
        ASSERT_EQ(run(CMD_C_TO_N), E_NONE);
        EXPECT_TRUE(is_real(level(0), code)) << text;
    }
    // The sign is dropped and the fraction cut, giving 65, "A". Rounding would give 66, "B".
    set_stack({val_new_real(real_from_string("-65.7"))});
    ASSERT_EQ(run(CMD_N_TO_C), E_NONE);
    EXPECT_EQ(text_of(level(0)), "A");
    set_stack({real_v(255)});
    ASSERT_EQ(run(CMD_N_TO_C), E_NONE);
    EXPECT_EQ(text_of(level(0)), "\377");
    set_stack({real_v(256)});
    EXPECT_EQ(run(CMD_N_TO_C), E_INVALID_DATA);
    set_stack({str_v("A")});
    EXPECT_EQ(run(CMD_N_TO_C), E_ALPHA_DATA_IS_INVALID);
}

TEST_F(StringCommands, ListTestAndNewList) {
    set_stack({ints({1})});
    EXPECT_EQ(run(CMD_LIST_Q), E_YES);
    // A string that merely looks like a list is still a string; the test goes by type, and it
    // leaves X where it is.
    set_stack({str_v("{1}")});
    EXPECT_EQ(run(CMD_LIST_Q), E_NO);
    EXPECT_EQ(text_of(level(0)), "{1}");
    set_stack({}, true);
    ASSERT_EQ(run(CMD_NEWLIST), E_NONE);
    EXPECT_EQ(show(level(0)), "{}");
    EXPECT_EQ(depth(), 1);
}

TEST_F(StringCommands, ToListOnFourLevels) {
    // X is the count. The two values below it become {2 3}, deepest first, and the 1 moves down to
    // level 1. The levels freed at the far end are filled with 0, not with copies of the last
    // value.
    set_stack({real_v(1), real_v(2), real_v(3), real_v(2)});
    ASSERT_EQ(run(CMD_TO_LIST), E_NONE);
    EXPECT_EQ(show(level(0)), "{2 3}");
    EXPECT_TRUE(is_real(level(1), 1));
    EXPECT_TRUE(is_real(level(2), 0));
    EXPECT_TRUE(is_real(level(3), 0));
    EXPECT_TRUE(is_real(stack_lastx_value(), 2));

    // A count of 0 uses up the count and pushes an empty list in its place, so the other three
    // levels stay where they were.
    set_stack({real_v(1), real_v(2), real_v(3), real_v(0)});
    ASSERT_EQ(run(CMD_TO_LIST), E_NONE);
    EXPECT_EQ(show(level(0)), "{}");
    EXPECT_TRUE(is_real(level(1), 3));
    EXPECT_TRUE(is_real(level(3), 1));

    // The sign of the count is ignored, so -3 collects three values.
    set_stack({real_v(1), real_v(2), real_v(3), real_v(-3)});
    ASSERT_EQ(run(CMD_TO_LIST), E_NONE);
    EXPECT_EQ(show(level(0)), "{1 2 3}");
    // Four levels with the count in X leave at most three values to collect. The huge count must
    // be refused by comparing it with the depth, before any list of that size is made.
    for (int n : {4, 1 << 30}) {
        set_stack({real_v(1), real_v(2), real_v(3), real_v(n)});
        EXPECT_EQ(run(CMD_TO_LIST), E_STACK_DEPTH_ERROR);
        EXPECT_TRUE(is_real(level(0), n));
    }
    // 1E40 fits no integer type, so the count has to be checked while it is still a real.
    set_stack({val_new_real(real_from_string("1E40"))});
    EXPECT_EQ(run(CMD_TO_LIST), E_STACK_DEPTH_ERROR);
}

TEST_F(StringCommands, ListToOnFourLevels) {
    // Three elements and their count fill all four levels exactly, so the 5 is pushed off the end.
    set_stack({real_v(5), ints({7, 8, 9})});
    ASSERT_EQ(run(CMD_LIST_TO), E_NONE);
    EXPECT_TRUE(is_real(level(0), 3));
    EXPECT_TRUE(is_real(level(1), 9));
    EXPECT_TRUE(is_real(level(2), 8));
    EXPECT_TRUE(is_real(level(3), 7));
    EXPECT_EQ(show(stack_lastx_value()), "{7 8 9}");

    // The list leaves X first, then two elements and the count go in. Three levels are needed, so
    // of 4, 5 and 6 just the nearest, 6, remains.
    set_stack({real_v(4), real_v(5), real_v(6), ints({7, 8})});
    ASSERT_EQ(run(CMD_LIST_TO), E_NONE);
    EXPECT_TRUE(is_real(level(0), 2));
    EXPECT_TRUE(is_real(level(1), 8));
    EXPECT_TRUE(is_real(level(2), 7));
    EXPECT_TRUE(is_real(level(3), 6));

    // Four elements and a count would need five levels. The command refuses before it unpacks
    // anything, so the list is still whole in X.
    set_stack({ints({1, 2, 3, 4})});
    EXPECT_EQ(run(CMD_LIST_TO), E_STACK_DEPTH_ERROR);
    EXPECT_EQ(show(level(0)), "{1 2 3 4}");
}

// LIST-> then ->LIST gives back an equal list, in both stack modes.
TEST_F(StringCommands, ListRoundTrips) {
    struct Case {
        bool dynamic;
        Value *(*list)();
    };
    const Case cases[] = {
        {true, []() -> Value * { return ints({}); }},
        {true, []() -> Value * { return ints({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}); }},
        {true, []() -> Value * { return list_v({str_v("A"), ints({1, 2}), cpx_v(1, 2)}); }},
        {false, []() -> Value * { return ints({}); }},
        {false, []() -> Value * { return list_v({str_v("A"), ints({1}), real_v(3)}); }},
    };
    for (const Case &c : cases) {
        Value *original = c.list();
        // The stack gets a copy because the original is needed for the comparison afterwards and
        // is freed by the test.
        set_stack({real_v(42), val_duplicate(original)}, c.dynamic);
        int depth_before = depth();
        ASSERT_EQ(run(CMD_LIST_TO), E_NONE);
        ASSERT_EQ(run(CMD_TO_LIST), E_NONE);
        EXPECT_TRUE(val_equal(level(0), original)) << show(original);
        // Checked on the dynamic stack alone: on four levels, three elements and a count push the
        // 42 off the end.
        if (c.dynamic) {
            EXPECT_EQ(depth(), depth_before);
            EXPECT_TRUE(is_real(level(1), 42));
        }
        val_free(original);
    }
    set_stack({real_v(1), real_v(2)}, true);
    EXPECT_EQ(run(CMD_TO_LIST), E_STACK_DEPTH_ERROR);   // one level below X
}

TEST_F(StringCommands, XviewShowsAndStops) {
    // The display size is shared with other tests, so it is noted here and put back at the end.
    const int rows = disp_screen().rows, columns = disp_screen().cols;
    display_reset(4, 22);
    flag_set(FLAG_DECIMAL_POINT);
    set_stack({str_v("HELLO\nWORLD")});
    EXPECT_EQ(run(CMD_XVIEW), E_STOP);   // from the keyboard, printer off
    ASSERT_GE(disp_screen().messages.size(), 2u);
    EXPECT_EQ(disp_screen().messages[0], "HELLO");
    EXPECT_EQ(disp_screen().messages[1], "WORLD");
    flag_set(FLAG_PRINTER);
    // The string is still in X, since XVIEW shows it without consuming it. With the printer on,
    // both lines are printed and the command no longer stops.
    EXPECT_EQ(run(CMD_XVIEW), E_NONE);
    ASSERT_EQ(host_double_printed.size(), 2u);
    EXPECT_EQ(host_double_printed[0], "HELLO");
    EXPECT_EQ(host_double_printed[1], "WORLD");
    host_double_printed.clear();
    // The engine is only marked as running; no program is started. The printer flag stays set,
    // which shows that it is not enough by itself for printing from a program.
    eng_set_running(true);
    EXPECT_EQ(run(CMD_XVIEW), E_NONE);   // a running program goes on, unprinted
    EXPECT_TRUE(host_double_printed.empty());
    flag_set(FLAG_PRINT_RUNNING);
    EXPECT_EQ(run(CMD_XVIEW), E_NONE);
    EXPECT_EQ(host_double_printed.size(), 2u);
    eng_set_running(false);
    disp_clear_messages();
    display_restore();
    // With no rows noted at the start there was no earlier size to put back.
    if (rows > 0) disp_set_size(rows, columns);   // as the test found it
}

// HEAD answers No on an empty string, so a running program skips a line.
class HeadInAProgram : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        // The string commands must have their handlers before a program with XSTR and HEAD can
        // run; a failed binding ends the setup at once.
        ASSERT_TRUE(command_bind_handlers(string_command_bindings, string_command_binding_count));
    }
    // XSTR text, HEAD ST X, XSTR "P", XSTR "Q"; the stack from X up.
    std::string run_program(const char *text) {
        EXPECT_TRUE(append(CMD_XSTR, arg_long(text, static_cast<int>(std::strlen(text)))));
        EXPECT_TRUE(append(CMD_HEAD, arg_letter('X', AK_STACK)));
        EXPECT_TRUE(append(CMD_XSTR, arg_long("P", 1)));
        EXPECT_TRUE(append(CMD_XSTR, arg_long("Q", 1)));
        // Old messages are removed before the start, so any message found after the run came from
        // the program itself.
        disp_clear_messages();
        start();
        int ticks = 0;
        while (tick()) EXPECT_LT(++ticks, 100);
        // The message text is read only when the check fails, so indexing the first element of an
        // empty list cannot happen.
        EXPECT_TRUE(disp_screen().messages.empty()) << disp_screen().messages[0];
        std::string stack;
        // Items are numbered from the deepest level up, so walking down from the top index lists X
        // first.
        for (int i = stack_top_index(); i >= 0; i--) stack += text_of(stack_item(i)) + ",";
        return stack;
    }
};

// XSTR pushes the empty text and HEAD answers No, so the step that pushes "P" is skipped and "Q"
// lands on the empty text. The other two levels hold no strings.
TEST_F(HeadInAProgram, AnEmptyTextSkipsTheNextLine) { EXPECT_EQ(run_program(""), "Q,,<not a string>,<not a string>,"); }

// HEAD splits "AB" into "A" over "B" and the next line runs, so "P" and then "Q" go on top and
// fill the four levels.
TEST_F(HeadInAProgram, ATextGoesOn) { EXPECT_EQ(run_program("AB"), "Q,P,A,B,"); }

}  // namespace
