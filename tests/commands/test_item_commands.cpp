// Element access where the matrix or list lives, FMA, COMPLEX in a fixed
// form, IDENT, and the menu and print commands over a program's variables.
#include <string>

#include "commands/item_commands.h"
#include "display/catalog.h"
#include "display/menu_program_fixture.h"
#include "display/menu_user.h"
#include "string_fixture.h"
#include "display/menus_own.h"

namespace {

using ItemCommands = StringTest;

// The index i is flat and row by row: in a 2x2 matrix, row 2 column 1 is i = 2. The value must
// hold a real matrix, and the cell a number, as the kind is not looked at.
CalcReal cell_of(Value *m, int i) { return val_as_real_matrix(m)->body->cells[i].number; }

// GETMI takes the row from Y and the column from X and pushes the element above them, so the
// matrix named by the argument never has to be recalled.
TEST_F(ItemCommands, GetmiReadsWhereTheMatrixLives) {
    put("M", rmat(2, 3, {1, 2, 3, 4, 5, 6}));
    struct Case {
        int row, column;
        int expect;   // -1: Dimension Error
    };
    // The sign of an index is ignored: row -2 is row 2, so (-2, 1) reads 4, and (1, -3) reads 3.
    // Zero and anything past the edge are refused.
    const Case cases[] = {{1, 1, 1}, {2, 3, 6}, {-2, 1, 4}, {1, -3, 3}, {0, 1, -1}, {3, 1, -1},
                          {1, 0, -1}, {1, 4, -1}, {2, 2, 5}};
    for (const Case &c : cases) {
        set_stack({real_v(9), real_v(c.row), real_v(c.column)});
        if (c.expect == -1) {
            EXPECT_EQ(run(CMD_GETMI, arg_var("M")), E_DIMENSION_ERROR) << c.row << "," << c.column;
            continue;
        }
        ASSERT_EQ(run(CMD_GETMI, arg_var("M")), E_NONE);
        EXPECT_TRUE(is_real(level(0), c.expect)) << c.row << "," << c.column;
        EXPECT_TRUE(is_real(level(1), c.column));
        EXPECT_TRUE(is_real(level(2), c.row));
    }
    // 2147483648 is one more than a signed 32-bit integer holds. It must end as a dimension error
    // and not wrap into some other row.
    set_stack({val_new_real(real_from_string("2147483648")), real_v(1)});
    EXPECT_EQ(run(CMD_GETMI, arg_var("M")), E_DIMENSION_ERROR);

    // a complex matrix in a stack register, and the refusals
    set_stack({cmat(1, 2, {{1, 2}, {3, 4}}), real_v(1), real_v(2)});
    // The matrix sits in Z under row 1 (Y) and column 2 (X), so the element pushed is 3+4i.
    ASSERT_EQ(run(CMD_GETMI, arg_st('Z')), E_NONE);
    ComplexValue *c = val_as_complex(level(0));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(real_eq(c->re, R(3)) && real_eq(c->im, R(4)));
    put("R", real_v(1));
    set_stack({real_v(1), real_v(1)});
    EXPECT_EQ(run(CMD_GETMI, arg_var("R")), E_INVALID_TYPE);
    EXPECT_EQ(run(CMD_GETMI, arg_var("NONE")), E_NONEXISTENT);
    // With true the stack holds just the values given, so there is no Z here and the refusal is
    // about depth, not about type.
    set_stack({real_v(1), real_v(1)}, true);
    EXPECT_EQ(run(CMD_GETMI, arg_st('Z')), E_STACK_DEPTH_ERROR);
    // IND: the name in a variable
    put("P", str_v("M"));
    // Row 1 and column 1 are still on the stack from the refused call above, so the read through P
    // finds M(1, 1) = 1.
    ASSERT_EQ(run(CMD_GETMI, arg_var("P", true)), E_NONE);
    EXPECT_TRUE(is_real(level(0), 1));
}

// PUTMI takes the row from Z, the column from Y and the value from X. It consumes none of them.
TEST_F(ItemCommands, PutmiWritesTextNumbersAndPairs) {
    put("M", rmat(2, 2, {1, 2, 3, 4}));
    set_stack({real_v(1), real_v(2), str_v("ABC")});
    ASSERT_EQ(run(CMD_PUTMI, arg_var("M")), E_NONE);
    EXPECT_EQ(text_of(level(0)), "ABC");   // the stack stays
    // A store does not count as a use of X, so LASTX keeps its 0 and does not become the text.
    EXPECT_TRUE(is_real(stack_lastx_value(), 0));
    // Row 1, column 2 of two columns is flat index (1-1)*2 + (2-1) = 1.
    ASSERT_NE(val_as_real_matrix(get("M"))->body->kinds[1], CK_NUMBER);
    set_stack({real_v(1), real_v(2)});
    ASSERT_EQ(run(CMD_GETMI, arg_var("M")), E_NONE);
    EXPECT_EQ(text_of(level(0)), "ABC");
    // a long text, then a number over it
    set_stack({real_v(2), real_v(1), str_v("A TEXT OF MORE THAN FIFTEEN")});
    ASSERT_EQ(run(CMD_PUTMI, arg_var("M")), E_NONE);
    set_stack({real_v(2), real_v(1), real_v(-7)});
    ASSERT_EQ(run(CMD_PUTMI, arg_var("M")), E_NONE);
    EXPECT_EQ(val_as_real_matrix(get("M"))->body->kinds[2], CK_NUMBER);
    EXPECT_TRUE(real_eq(cell_of(get("M"), 2), R(-7)));

    // The rows hold functions that make the operands, not the operands themselves, so a row's
    // values come into being only when its stack is set up.
    struct Refusal {
        Value *(*z)();
        Value *(*y)();
        Value *(*x)();
        ErrorCode expect;
    };
    // In order: a text as row, a complex number as column, column 3 of a matrix with two, and a
    // complex value for a real matrix.
    const Refusal refusals[] = {
        {[]() -> Value * { return str_v("1"); }, []() -> Value * { return real_v(1); }, []() -> Value * { return real_v(0); }, E_ALPHA_DATA_IS_INVALID},
        {[]() -> Value * { return real_v(1); }, []() -> Value * { return cpx_v(1, 0); }, []() -> Value * { return real_v(0); }, E_INVALID_TYPE},
        {[]() -> Value * { return real_v(1); }, []() -> Value * { return real_v(3); }, []() -> Value * { return real_v(0); }, E_DIMENSION_ERROR},
        {[]() -> Value * { return real_v(1); }, []() -> Value * { return real_v(1); }, []() -> Value * { return cpx_v(1, 1); }, E_INVALID_TYPE},
    };
    for (const Refusal &r : refusals) {
        set_stack({r.z(), r.y(), r.x()});
        EXPECT_EQ(run(CMD_PUTMI, arg_var("M")), r.expect);
        // M(1, 1) is still 1, though the rows offer 0 or 1+i for it: a refused store writes
        // nothing.
        EXPECT_TRUE(real_eq(cell_of(get("M"), 0), R(1)));
    }

    put("C", cmat(1, 2, {{1, 1}, {2, 2}}));
    set_stack({real_v(1), real_v(1), real_v(5)});
    ASSERT_EQ(run(CMD_PUTMI, arg_var("C")), E_NONE);
    set_stack({real_v(1), real_v(2), cpx_v(6, -6)});
    ASSERT_EQ(run(CMD_PUTMI, arg_var("C")), E_NONE);
    // Complex cells lie as pairs of real and imaginary part, so element k starts at 2k. The real 5
    // is stored as 5+0i, and 6-6i fills indices 2 and 3.
    const CalcReal *pairs = val_as_complex_matrix(get("C"))->body->cells;
    EXPECT_TRUE(real_eq(pairs[0], R(5)) && real_eq(pairs[1], R(0)));
    EXPECT_TRUE(real_eq(pairs[2], R(6)) && real_eq(pairs[3], R(-6)));
    // A real matrix takes a text in a cell, as above, but a complex matrix refuses it.
    set_stack({real_v(1), real_v(1), str_v("A")});
    EXPECT_EQ(run(CMD_PUTMI, arg_var("C")), E_ALPHA_DATA_IS_INVALID);
}

// The recalled matrix and the variable may share one body until a write. PUTMI must therefore
// change the variable alone.
TEST_F(ItemCommands, PutmiLeavesTheRecalledCopyAlone) {
    put("M", rmat(1, 2, {1, 2}));
    set_stack({real_v(0)});
    ASSERT_EQ(run(CMD_RCL, arg_var("M")), E_NONE);
    // Row 1, column 2 and the value 9 go on top of the recalled matrix, which ends up at level 3
    // and must still read 2 there.
    ASSERT_EQ(stack_push_quiet(real_v(1)), E_NONE);
    ASSERT_EQ(stack_push_quiet(real_v(2)), E_NONE);
    ASSERT_EQ(stack_push_quiet(real_v(9)), E_NONE);
    ASSERT_EQ(run(CMD_PUTMI, arg_var("M")), E_NONE);
    EXPECT_TRUE(real_eq(cell_of(get("M"), 1), R(9)));
    EXPECT_TRUE(real_eq(cell_of(level(3), 1), R(2)));
}

TEST_F(ItemCommands, Getli) {
    set_stack({list_v({real_v(1), ints({2, 3})}), real_v(0)});
    ASSERT_EQ(run(CMD_GETLI, arg_st('X')), E_INVALID_TYPE);   // X is the position
    // The sign of the position is ignored as in GETMI, so -2 is the second element, here a list,
    // which comes back whole.
    set_stack({list_v({real_v(1), ints({2, 3})}), real_v(-2)});
    ASSERT_EQ(run(CMD_GETLI, arg_st('Y')), E_NONE);
    EXPECT_EQ(show(level(0)), "{2 3}");
    EXPECT_TRUE(is_real(level(1), -2));
    // Positions count from 1, so in a list of two both 0 and 3 lie outside. Unlike PUTLI, reading
    // does not extend the list.
    for (int position : {0, 3}) {
        set_stack({ints({1, 2}), real_v(position)});
        EXPECT_EQ(run(CMD_GETLI, arg_st('Y')), E_DIMENSION_ERROR) << position;
    }
    set_stack({real_v(5), real_v(1)});
    EXPECT_EQ(run(CMD_GETLI, arg_st('Y')), E_INVALID_TYPE);
    set_stack({str_v("1")});
    EXPECT_EQ(run(CMD_GETLI, arg_st('L')), E_ALPHA_DATA_IS_INVALID);
}

// PUTLI takes the position from Y and the value from X and leaves both on the stack.
TEST_F(ItemCommands, PutliReplacesAndGrows) {
    put("L", ints({1, 2}));
    set_stack({real_v(1), real_v(8)});
    ASSERT_EQ(run(CMD_PUTLI, arg_var("L")), E_NONE);
    EXPECT_EQ(show(get("L")), "{8 2}");
    // Position 5 in a list of two makes it five long: the gap at 3 and 4 is filled with zeros and
    // the text goes last.
    set_stack({real_v(5), str_v("E")});
    ASSERT_EQ(run(CMD_PUTLI, arg_var("L")), E_NONE);
    EXPECT_EQ(show(get("L")), "{8 2 0 0 \"E\"}");
    EXPECT_EQ(text_of(level(0)), "E");
    EXPECT_TRUE(is_real(level(1), 5));
    // An empty list is stored as one element. It neither deletes position 3 nor is spliced in.
    set_stack({real_v(3), ints({})});
    ASSERT_EQ(run(CMD_PUTLI, arg_var("L")), E_NONE);
    EXPECT_EQ(show(get("L")), "{8 2 {} 0 \"E\"}");

    // Growth works only past the end: position 0 is still an error, and after all three refusals
    // the list is as it was.
    set_stack({real_v(0), real_v(1)});
    EXPECT_EQ(run(CMD_PUTLI, arg_var("L")), E_DIMENSION_ERROR);
    set_stack({str_v("1"), real_v(1)});
    EXPECT_EQ(run(CMD_PUTLI, arg_var("L")), E_ALPHA_DATA_IS_INVALID);
    set_stack({cpx_v(1, 0), real_v(1)});
    EXPECT_EQ(run(CMD_PUTLI, arg_var("L")), E_INVALID_TYPE);
    EXPECT_EQ(show(get("L")), "{8 2 {} 0 \"E\"}");
}

// The same rule as for PUTMI, with two operands, so the recalled list ends up at level 2 and keeps
// {1 2} while the variable becomes {1 7}.
TEST_F(ItemCommands, PutliLeavesTheRecalledCopyAlone) {
    put("L", ints({1, 2}));
    set_stack({real_v(0)});
    ASSERT_EQ(run(CMD_RCL, arg_var("L")), E_NONE);
    ASSERT_EQ(stack_push_quiet(real_v(2)), E_NONE);
    ASSERT_EQ(stack_push_quiet(real_v(7)), E_NONE);
    ASSERT_EQ(run(CMD_PUTLI, arg_var("L")), E_NONE);
    EXPECT_EQ(show(get("L")), "{1 7}");
    EXPECT_EQ(show(level(2)), "{1 2}");
}

// Far past the end a list does not grow: 34 at once, nothing made.
TEST_F(ItemCommands, PutliFarPastTheEndIsRefusedCleanly) {
    put("L", ints({1, 2}));
    // The negative position counts by its size, like the first. 1E9 fits a 32-bit integer but is
    // above VAL_LIST_MAX_ITEMS, which the last check holds below 268435455.
    const char *positions[] = {"2147483647", "-2147483647", "1E9"};
    for (const char *p : positions) {
        set_stack({val_new_real(real_from_string(p)), real_v(1)});
        mem_fail_at(0);
        // Taken once the operands are on the stack, so the comparison after the command sees only
        // blocks that PUTLI itself left behind.
        long live = mem_live_blocks();
        EXPECT_EQ(run(CMD_PUTLI, arg_var("L")), E_INSUFFICIENT_MEMORY) << p;
        // So few allocation calls show that the limit is tested before the gap is filled; filling
        // first would make zeros by the million.
        EXPECT_LT(mem_alloc_calls(), 10) << p;
        EXPECT_EQ(mem_live_blocks(), live) << p;
        EXPECT_EQ(show(get("L")), "{1 2}");
    }
    EXPECT_GT(VAL_LIST_MAX_ITEMS, 1000000);
    // Eight times the largest count stays below 2^31, so the size of a list with 8-byte slots fits
    // a signed 32-bit integer.
    EXPECT_LT(VAL_LIST_MAX_ITEMS, 2147483647 / 8);
}

// Each pass makes the nth allocation of the same PUTLI fail, until n is past the last one and the
// command succeeds. After each failure the list must be unchanged, so growth may not alter it
// before everything needed is there.
TEST_F(ItemCommands, AFailingGrowthLeavesTheList) {
    put("L", ints({1, 2}));
    long n = 1;
    for (;; n++) {
        set_stack({real_v(6), real_v(3)});
        val_drain_pools();   // every zero is a fresh allocation
        mem_fail_at(n);
        ErrorCode e = run(CMD_PUTLI, arg_var("L"));
        // Disarmed before the checks, because show may allocate too and would otherwise meet the
        // failure meant for PUTLI.
        mem_fail_at(0);
        if (e == E_NONE) break;
        ASSERT_EQ(e, E_INSUFFICIENT_MEMORY) << n;
        ASSERT_EQ(show(get("L")), "{1 2}") << n;
    }
    EXPECT_GT(n, 3);   // the copy, the slots and the zeros each failed once
    EXPECT_EQ(show(get("L")), "{1 2 0 0 0 3}");
}

TEST_F(ItemCommands, FmaRoundsOnce) {
#if VORNAK_BINARY
    // (1 + 2^-52)(1 - 2^-52) - 1 = -2^-104; a product rounded first gives 0
    const CalcReal e = real_scalbn(R(1), -52);
    const CalcReal expect = real_neg(real_scalbn(R(1), -104));
#else
    // (1 + 1E-33)(1 - 1E-33) - 1 = -1E-66; a product rounded first gives 0
    const CalcReal e = real_from_string("1E-33");
    const CalcReal expect = real_from_string("-1E-66");
#endif
    // FMA computes Z*Y + X. The three operands give way to one result, so the 7 below them moves
    // to level 1, and LASTX receives the old X, -1.
    set_stack({real_v(7), val_new_real(R(1) + e), val_new_real(R(1) - e), real_v(-1)});
    ASSERT_EQ(run(CMD_FMA), E_NONE);
    EXPECT_TRUE(real_eq(num_of(level(0)), expect));
    EXPECT_FALSE(real_iszero(num_of(level(0))));
    EXPECT_TRUE(is_real(level(1), 7));
    EXPECT_TRUE(is_real(stack_lastx_value(), -1));

    // 2*3 + 4 = 10, and a stack of exactly three values shrinks to one.
    set_stack({real_v(2), real_v(3), real_v(4)}, true);
    ASSERT_EQ(run(CMD_FMA), E_NONE);
    EXPECT_TRUE(is_real(level(0), 10));
    EXPECT_EQ(depth(), 1);

    const CalcReal big = REAL_POS_HUGE;
    for (int sign : {1, -1}) {
        // The product of two largest numbers overflows with either sign. The failed run leaves its
        // operands in place, so the second run, with the range flag set, works on the same ones
        // and gives the largest number of that sign.
        set_stack({val_new_real(big), val_new_real(real_int_mul(sign, big)), real_v(0)});
        EXPECT_EQ(run(CMD_FMA), E_OUT_OF_RANGE);
        flag_set(FLAG_RANGE_IGNORE);
        ASSERT_EQ(run(CMD_FMA), E_NONE);
        EXPECT_TRUE(real_same_bits(num_of(level(0)), sign > 0 ? REAL_POS_HUGE : REAL_NEG_HUGE));
        // Cleared within the loop, since the next sign must again meet the error first.
        flag_clear(FLAG_RANGE_IGNORE);
    }
}

TEST_F(ItemCommands, RcomplxAndPcomplxKeepTheMode) {
    // The flag is set against the command: read as polar, 1 and 2 would be a magnitude and an
    // angle, not the parts 1+2i expected here.
    flag_set(FLAG_POLAR);
    set_stack({real_v(1), real_v(2)});
    ASSERT_EQ(run(CMD_RCOMPLX), E_NONE);
    ComplexValue *c = val_as_complex(level(0));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(real_eq(c->re, R(1)) && real_eq(c->im, R(2)));
    EXPECT_EQ(flag_byte(FLAG_POLAR), 1);

    flag_clear(FLAG_POLAR);
    // The opposite case: in rectangular mode 0+2i still splits into magnitude 2 in Y and angle 90
    // in X.
    set_stack({cpx_v(0, 2)});
    ASSERT_EQ(run(CMD_PCOMPLX), E_NONE);   // degrees: 2 at 90
    EXPECT_TRUE(is_real(level(0), 90));
    EXPECT_TRUE(is_real(level(1), 2));
    EXPECT_EQ(flag_byte(FLAG_POLAR), 0);

    set_stack({}, true);
    EXPECT_EQ(run(CMD_RCOMPLX), E_TOO_FEW_ARGUMENTS);
    set_stack({real_v(1), str_v("A")});
    EXPECT_EQ(run(CMD_PCOMPLX), E_ALPHA_DATA_IS_INVALID);
    EXPECT_EQ(flag_byte(FLAG_POLAR), 0);
}

// The number is major*1000000 + minor*10000 + patch*100 + the place of a letter in the alphabet:
// "10.20.30z" gives 10000000 + 200000 + 3000 + 26. Absent parts count as 0, and a word after a
// space adds nothing.
TEST_F(ItemCommands, IdentReadsTheVersion) {
    struct Case {
        const char *version;
        int64_t expect;
    };
    const Case cases[] = {{"1.2.3", 1020300},    {"1.2.3b", 1020302}, {"1.2", 1020000},   {"7", 7000000},
                          {"3.0.1 MacOS", 3000100}, {"10.20.30z", 10203026}, {"", 0},   {"x", 24}};
    for (const Case &c : cases) EXPECT_EQ(ident_from_version(c.version), c.expect) << c.version;
    set_stack({real_v(1)});
    ASSERT_EQ(run(CMD_IDENT), E_NONE);
    // IDENT pushes the number negated, above what was in X.
    EXPECT_TRUE(real_eq(num_of(level(0)), real_from_int64(-ident_from_version(host_version_string()))));
    EXPECT_TRUE(is_real(level(1), 1));
}

// The menu and print commands over a program's MVAR steps.
class ItemMenus : public MenuProgramTest {
protected:
    // The catalog sections are copied before a test can move them, and TearDown puts them back. P
    // has two menu variables and Q none, which gives the tests both a usable label and one to
    // refuse.
    void SetUp() override {
        MenuProgramTest::SetUp();
        std::memcpy(saved_sections, catalog_state().section, sizeof saved_sections);
        ASSERT_EQ(stack_init(), E_NONE);
        command_reset_handlers();
        command_bind_all_handlers();
        keys_set_var_menu_last_key(false);
        add_program(dir_home_dir(), {{CMD_LBL, "P"}, {CMD_MVAR, "A"}, {CMD_MVAR, "BB"}, {CMD_CLX, nullptr}});
        add_program(dir_home_dir(), {{CMD_LBL, "Q"}, {CMD_CLX, nullptr}});
    }
    void TearDown() override {
        keys_set_var_menu_last_key(false);
        menu_clear_varmenu();
        eng_set_running(false);
        command_reset_handlers();
        std::memcpy(catalog_state_own().section, saved_sections, sizeof saved_sections);
        MenuProgramTest::TearDown();
    }
    // Both copies take their size from this array, so it must have the same length and element
    // type as the catalog's section array.
    int saved_sections[MENU_LEVELS];
    static ErrorCode run(int command, CommandArg arg) { return exec_invoke(command, &arg); }
};

TEST_F(ItemMenus, Varmnu1ArmsTheChoice) {
    ASSERT_EQ(run(CMD_VARMNU1, name_arg("P")), E_NONE);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_VARMENU);
    EXPECT_TRUE(key_flags().var_menu_last_key);
    EXPECT_EQ(varmenu_state().role, 0);

    // Cleared by hand so that the next check proves that the second call sets the flag itself. The
    // role differs by caller: 0 from the keyboard, 3 from a running program.
    keys_set_var_menu_last_key(false);
    eng_set_running(true);
    ASSERT_EQ(run(CMD_VARMNU1, name_arg("P")), E_NONE);
    EXPECT_TRUE(key_flags().var_menu_last_key);
    EXPECT_EQ(varmenu_state().role, 3);
    eng_set_running(false);

    keys_set_var_menu_last_key(false);
    EXPECT_EQ(run(CMD_VARMNU1, name_arg("Q")), E_NO_MENU_VARIABLES);
    EXPECT_EQ(run(CMD_VARMNU1, name_arg("NONE")), E_LABEL_NOT_FOUND);
    // Both refusals come before the choice is armed; otherwise the next key would be taken for a
    // menu that was never shown.
    EXPECT_FALSE(key_flags().var_menu_last_key);
}

TEST_F(ItemMenus, Pgmmenu) {
    ASSERT_EQ(run(CMD_PGMMENU, CommandArg{}), E_NONE);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_CATALOG);
    EXPECT_EQ(catalog_get_section(), CATSECT_PGM_MENU);
}

TEST_F(ItemMenus, PgmvarPrintsTheVariables) {
    EXPECT_EQ(run(CMD_PGMVAR, name_arg("P")), E_PRINTING_IS_DISABLED);
    flag_set(FLAG_PRINTER);
    EXPECT_EQ(run(CMD_PGMVAR, name_arg("Q")), E_NO_MENU_VARIABLES);
    EXPECT_EQ(run(CMD_PGMVAR, name_arg("NONE")), E_LABEL_NOT_FOUND);
    EXPECT_TRUE(host_double_printed.empty());
    put(dir_home_dir(), "A", val_new_string("HI", 2));
    ASSERT_EQ(run(CMD_PGMVAR, name_arg("P")), E_NONE);
    // One blank line, then a line for each MVAR step in program order.
    ASSERT_EQ(host_double_printed.size(), 3u);
    EXPECT_EQ(host_double_printed[0], "");
    // The value is pushed to the right edge of a 24-character line: 2 + 18 + 4 here, and 3 + 14 +
    // 7 for the unset BB.
    EXPECT_EQ(host_double_printed[1], "A=" + std::string(18, ' ') + "\"HI\"");
    EXPECT_EQ(host_double_printed[2], "BB=" + std::string(14, ' ') + "<Unset>");

    // a running program prints only with flag 21
    host_double_printed.clear();
    eng_set_running(true);
    // Without flag 21 the command succeeds and prints nothing, so a program does not stop here,
    // whereas the disabled printer was an error.
    EXPECT_EQ(run(CMD_PGMVAR, name_arg("P")), E_NONE);
    EXPECT_TRUE(host_double_printed.empty());
    flag_set(FLAG_PRINT_RUNNING);
    EXPECT_EQ(run(CMD_PGMVAR, name_arg("P")), E_NONE);
    EXPECT_EQ(host_double_printed.size(), 3u);
}

TEST_F(ItemMenus, EqnvarNeedsAnEquation) {
    flag_set(FLAG_PRINTER);
    put(dir_home_dir(), "R", real_v(1));
    EXPECT_EQ(run(CMD_EQNVAR, name_arg("R")), E_INVALID_TYPE);
    EXPECT_EQ(run(CMD_EQNVAR, name_arg("NONE")), E_NONEXISTENT);
    EXPECT_EQ(run(CMD_EQNMNU1, name_arg("NONE")), E_NONEXISTENT);
    EXPECT_FALSE(key_flags().var_menu_last_key);
    // an equation that reads no variable has no menu
    int pos;
    put(dir_home_dir(), "EQ", val_new_equation("2+1", 3, false, &pos));
    EXPECT_EQ(run(CMD_EQNVAR, name_arg("EQ")), E_NO_MENU_VARIABLES);
    EXPECT_EQ(run(CMD_EQNMNU1, name_arg("EQ")), E_NO_MENU_VARIABLES);
    EXPECT_TRUE(host_double_printed.empty());
    // one that reads variables lists them
    put(dir_home_dir(), "EQ2", val_new_equation("A+B*A", 5, false, &pos));
    EXPECT_EQ(run(CMD_EQNVAR, name_arg("EQ2")), E_NONE);
    EXPECT_FALSE(host_double_printed.empty());
    host_double_printed.clear();
    flag_clear(FLAG_PRINTER);
    // R is not an equation, yet the error is now about printing: the printer flag is tested before
    // the type.
    EXPECT_EQ(run(CMD_EQNVAR, name_arg("R")), E_PRINTING_IS_DISABLED);
}

}  // namespace
