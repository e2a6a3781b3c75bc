// Equations evaluated as the calculator runs them: typed, parsed, stored and
// evaluated from the keys, called from pasted programs, and a table of
// random expressions against values computed independently
// (tools/gen_eqn_eval_table.py, mpmath at 60 digits).
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "commands/program_run_fixture.h"
#include "display/menus.h"
#include "equations/eqn_data.h"
#include "numbers/number_text.h"

namespace {

class EqnRun : public ProgramRun {
protected:
    static void put(const char *name, Value *v) { store(name, v); }
    static void put_real(const char *name, const char *text) { put(name, val_new_real(real_from_string(text))); }
    static EquationValue *equation(const std::string &text) {
        int pos;
        return val_new_equation(text.data(), static_cast<int>(text.size()), false, &pos);
    }
    // EVAL of an equation from the keyboard; the run ends by itself.
    static void eval_from_keys(const std::string &text) {
        EquationValue *eq = equation(text);
        ASSERT_NE(eq, nullptr) << text;
        ASSERT_EQ(stack_push(eq), E_NONE);
        drv_command(CMD_EVAL);
        drv_run();
    }
    static std::string x_row() { return screen_row_text(disp_screen().rows - 1); }
};

TEST_F(EqnRun, RandomExpressionsAgainstTheReference) {
    flag_set(FLAG_RAD);
    std::ifstream in(std::string(VORNAK_TEST_DATA) + "/eqn_eval.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string text, a, b, c, value;
        std::getline(fields, text, '\t');
        std::getline(fields, a, '\t');
        std::getline(fields, b, '\t');
        std::getline(fields, c, '\t');
        std::getline(fields, value, '\t');
        put_real("A", a.c_str());
        put_real("B", b.c_str());
        put_real("C", c.c_str());
        eval_from_keys(text);
        ASSERT_EQ(message(), "") << text;
        const double expected = std::stod(value);
        const double got = x();
#if VORNAK_BINARY
        const double tolerance = 1e-9;
#else
        const double tolerance = 1e-14;   // what a double can show of 34 digits
        // the digits beyond a double, against the reference's own
        const CalcReal exact = real_from_string(value.c_str());
        const CalcReal diff = real_abs(real_sub(xr(), exact));
        EXPECT_TRUE(real_le(diff, real_mul(real_from_string("1e-28"),
                                           real_add(real_from_int(1), real_abs(exact)))))
            << text << " = " << real_format_canonical(xr()) << ", reference " << value;
#endif
        EXPECT_NEAR(got, expected, tolerance * (1 + std::fabs(expected))) << text;
        // the equation stays in Y: EVAL consumed nothing
        EXPECT_EQ(level(1)->kind, VK_EQUATION) << text;
        drv_command(CMD_CLST);
        cases++;
    }
    EXPECT_GE(cases, 300);
}

TEST_F(EqnRun, TypedStringParsedStoredAndEvaluated) {
    menu_set(MENU_LEVEL_ALPHA, MENUID_ALPHA1);
    drv_type("A*B+1");
    drv_keys("EXIT");
    drv_command(CMD_XASTO);
    drv_keys(". F3");   // ST X
    ASSERT_EQ(text_of(level(0)), "A*B+1");
    drv_command(CMD_PARSE);
    ASSERT_EQ(level(0)->kind, VK_EQUATION);
    EXPECT_NE(x_row().find("A*B+1"), std::string::npos) << x_row();
    drv_keys("K7 ENTER");
    drv_type("E");
    drv_keys("ENTER");
    drv_keys("3 K7 ENTER");
    drv_type("A");
    drv_keys("ENTER 4 K7 ENTER");
    drv_type("B");
    drv_keys("ENTER");
    drv_command(CMD_CLST);
    drv_command(CMD_EVALN);
    drv_keys("ENTER");
    drv_type("E");
    drv_keys("ENTER");
    drv_run();
    EXPECT_EQ(message(), "");
    EXPECT_DOUBLE_EQ(x(), 13.0);
    EXPECT_NE(x_row().find("13"), std::string::npos) << x_row();
}

TEST_F(EqnRun, ErrorShowsTheEquationTextAtItsPlace) {
    put_real("A", "1");
    put_real("B", "0");
    eval_from_keys("A+A/B");
    EXPECT_EQ(message(), "Divide by 0");
    ASSERT_GE(disp_screen().message_rows, 2);
    // the row under the message shows the text with the cursor at "/"
    EXPECT_NE(disp_screen().messages[1].find(std::string("A+A") + '\6' + "/B"), std::string::npos) << disp_screen().messages[1];
    EXPECT_EQ(prog_state().pos.dir, dir_home_dir()->id) << "back where the evaluation began";
}

// Tracing prints, before each line of the equation's program, the text
// around the place the line came from (character 6 marks it), once a place.
TEST_F(EqnRun, TracePrintsTheEquationTextAtEachPlace) {
    put_real("A", "2");
    put_real("B", "3");
    flag_set(FLAG_PRINTER);
    flag_set(FLAG_PRINT_TRACE);
    host_double_printed.clear();
    eval_from_keys("A+B*2");
    EXPECT_DOUBLE_EQ(x(), 8.0);
    std::vector<std::string> text_lines;
    for (const std::string &l : host_double_printed)
        if (l.find('\6') != std::string::npos) text_lines.push_back(l);
    const std::string sep(1, '\6');
    const std::vector<std::string> expected = {
        "         " + sep + "A+B*2         ",   // RCL "A"
        "        A" + sep + "+B*2          ",   // +
        "       A+" + sep + "B*2           ",   // RCL "B"
        "      A+B" + sep + "*2            ",   // x
        "     A+B*" + sep + "2             ",   // 2
    };
    for (const std::string &e : expected)
        EXPECT_NE(std::find(text_lines.begin(), text_lines.end(), e), text_lines.end()) << e;
    EXPECT_TRUE(std::all_of(text_lines.begin(), text_lines.end(), [](const std::string &l) { return l.size() == 24; }));
    for (size_t i = 1; i < text_lines.size(); i++) EXPECT_NE(text_lines[i], text_lines[i - 1]) << "a place prints once";

    flag_set(FLAG_PRINT_WIDE);
    host_double_printed.clear();
    eval_from_keys("A+B*2");
    // The host double records a double-wide character c as "c_", a blank as two.
    std::string wide;
    for (char c : "  A+" + sep + "B*2    ") wide += c == ' ' ? std::string("  ") : std::string(1, c) + "_";
    EXPECT_NE(std::find(host_double_printed.begin(), host_double_printed.end(), wide), host_double_printed.end())
        << "12 characters, 4 before the place: " << testing::PrintToString(host_double_printed);
}

struct ValueCase {
    const char *text;
    double value;
};

TEST_F(EqnRun, ValuesOfStructureNodes) {
    put_real("A", "2");
    ListValue *m = val_new_list(3);
    for (int i = 0; i < 3; i++) m->body->items[i] = val_new_real(real_from_int(10 * (i + 1)));
    put("L", m);
    RealMatrixValue *mat = val_new_real_matrix(2, 3);
    for (int i = 0; i < 6; i++) val_matrix_set_number(mat, i, real_from_int(i + 1));
    put("M", mat);
    const ValueCase cases[] = {
        {"INT(2.5)", 2}, {"INT(-2.5)", -3}, {"INT(-3)", -3}, {"INT(3)", 3}, {"INT(A-0.5)", 1},
        {"IF(A>1:10:20)", 10}, {"IF(A<1:10:20)", 20}, {"IF(A=2 AND NOT A<>2:1:0)", 1},
        {"A=5", -3},   // an equation's value is the difference of its sides
        {"FOR(5:A<0:A:7)", 5},                 // a false condition: the initialiser's value
        {"FOR(5:1>0:A:IF(1>0:BREAK:9))", 5},   // BREAK at once keeps the initialiser's value
        {"ITEM(L:2)", 20}, {"ITEM(L:-3)", 30}, {"ITEM(M:2:1)", 4}, {"ITEM(M:1:3)", 3},
        {"PV(360:6:-1199.1010503:0:12:0)", 199999.99999},
    };
    for (const ValueCase &c : cases) {
        eval_from_keys(c.text);
        EXPECT_EQ(message(), "") << c.text;
        EXPECT_NEAR(x(), c.value, 1e-6 * (1 + std::fabs(c.value))) << c.text;
        drv_command(CMD_CLST);
    }
}

TEST_F(EqnRun, IntKeepsTheUnit) {
    eval_from_keys("INT(-2.5_\"m\")");
    EXPECT_EQ(message(), "");
    const UnitValue *u = val_as_unit(level(0));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(real_to_double(u->x), -3.0);
    EXPECT_EQ(std::string(u->text, static_cast<size_t>(u->length)), "m");
}

TEST_F(EqnRun, ListAndMatrixLiterals) {
    eval_from_keys("{1:2:3}");
    EXPECT_EQ(message(), "");
    const ListValue *l = val_as_list(level(0));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->count, 3);
    drv_command(CMD_CLST);

    struct MatrixCase {
        const char *text;
        int rows, columns;
        std::vector<double> cells;
    } cases[] = {
        {"[[1:2:3]:[4]]", 2, 3, {1, 2, 3, 4, 0, 0}},
        {"[[1]:[2:3]]", 2, 2, {1, 0, 2, 3}},
        {"[[1]:[2]:[3:4:5]]", 3, 3, {1, 0, 0, 2, 0, 0, 3, 4, 5}},
        {"[1:2:3]", 3, 1, {1, 2, 3}},
    };
    for (const MatrixCase &c : cases) {
        eval_from_keys(c.text);
        EXPECT_EQ(message(), "") << c.text;
        const RealMatrixValue *m = val_as_real_matrix(level(0));
        ASSERT_NE(m, nullptr) << c.text;
        EXPECT_EQ(m->rows, c.rows) << c.text;
        EXPECT_EQ(m->columns, c.columns) << c.text;
        for (int i = 0; i < c.rows * c.columns && i < static_cast<int>(c.cells.size()); i++)
            EXPECT_EQ(real_to_double(m->body->cells[i].number), c.cells[static_cast<size_t>(i)]) << c.text << " " << i;
        EXPECT_EQ(var_find("_TMPMAT", 7, nullptr), nullptr) << "the local went with its frame";
        drv_command(CMD_CLST);
    }
}

TEST_F(EqnRun, CalledFromAProgram) {
    // the plain step pushes the equation; EVAL calls it and leaves it below
    paste_and_run("LBL \"T\"\n3\nSTO \"A\"\n4\nSTO \"B\"\n'A*B+1'\nEVAL\nEND\n");
    EXPECT_EQ(message(), "");
    EXPECT_DOUBLE_EQ(x(), 13.0);
    EXPECT_EQ(level(1)->kind, VK_EQUATION);
    EXPECT_DOUBLE_EQ(x(2), 4.0) << "the caller's stack below the result";

    // the EVAL form calls it without leaving it on the stack
    paste_and_run("LBL \"U\"\n5\nSTO \"A\"\nEVAL 'A-2'\nEND\n");
    EXPECT_EQ(message(), "");
    EXPECT_DOUBLE_EQ(x(), 3.0);
    EXPECT_DOUBLE_EQ(x(1), 5.0);
    EXPECT_DOUBLE_EQ(x(2), 13.0);
}

}  // namespace
