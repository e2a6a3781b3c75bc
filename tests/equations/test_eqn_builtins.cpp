// Built-in equation functions: the program lines each class compiles to, and
// what they compute when the equation runs, against values computed
// independently (tools/gen_eqn_builtin_table.py: Python decimal at 34 digits
// and mpmath), with the results that are not reals, the errors, the display
// format RND and TRN must give back, and the stack registers an equation reads.
#include <cmath>
#include <fstream>
#include <sstream>

#include "commands/program_run_fixture.h"
#include "display/menus.h"
#include "eqn_program_fixture.h"
#include "equations/eqn_data.h"
#include "numbers/number_text.h"

namespace {

// ---- golden listings ---------------------------------------------------------------------------
struct ListingCase {
    // The text goes through make(); one that does not parse lists as "ERR n" and so fails its
    // comparison with the position shown.
    const char *text;
    const char *lines;   // FSTART and END left out
};

// Each listing is compared as one joined string, so a step that is added, lost or moved fails the
// case, as does a changed jump target.
class EqnBuiltinListing : public EqnProgramTest {
protected:
    static void check(const ListingCase *cases, size_t n) {
        // EXPECT rather than ASSERT lets the loop go on, so one run reports every case that
        // differs, each under its equation text.
        for (size_t i = 0; i < n; i++)
            EXPECT_EQ(listing(cases[i].text), std::string("FSTART; ") + cases[i].lines + "; END") << cases[i].text;
    }
};

// Arguments are recalled left to right, which leaves the first in Y and the last in X when the
// command runs. IDIV(A:B) therefore divides A by B, and IP then cuts the quotient to its integer
// part.
TEST_F(EqnBuiltinListing, RenamedCommandsAndPairs) {
    const ListingCase cases[] = {
        {"COMB(N:K)", "RCL \"N\"; RCL \"K\"; COMB"},
        {"PERM(N:K)", "RCL \"N\"; RCL \"K\"; PERM"},
        {"MOD(A:B)", "RCL \"A\"; RCL \"B\"; MOD"},
        {"NEWMAT(2:3)", "2; 3; NEWMAT"},
        {"DOT(U:V)", "RCL \"U\"; RCL \"V\"; DOT"},
        {"CROSS(U:V)", "RCL \"U\"; RCL \"V\"; CROSS"},
        {"IDIV(A:B)", "RCL \"A\"; RCL \"B\"; /; IP"},
        {"BAND(A:B)", "RCL \"A\"; RCL \"B\"; AND"},
        {"BOR(A:B)", "RCL \"A\"; RCL \"B\"; OR"},
        {"SPPV(I:N)", "RCL \"I\"; RCL \"N\"; SPPV"},
        {"SPFV(I:N)", "RCL \"I\"; RCL \"N\"; SPFV"},
        {"USPV(I:N)", "RCL \"I\"; RCL \"N\"; USPV"},
        {"USFV(I:N)", "RCL \"I\"; RCL \"N\"; USFV"},
        {"EXTEND(L:M)", "RCL \"L\"; RCL \"M\"; EXTEND"},
    };
    check(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(EqnBuiltinListing, FixedSequences) {
    const ListingCase cases[] = {
        {"SIZES(M)", "RCL \"M\"; LIST?; GTOL 08; DIM?; *; GTOL 09; LENGTH"},
        {"MROWS(M)", "RCL \"M\"; DIM?; DROP"},
        {"MCOLS(M)", "RCL \"M\"; DIM?; X<>Y; DROP"},
        {"SIZEC(M)", "RCL \"M\"; DIM?; DROP; 1; -"},
        {"SGN(A)", "RCL \"A\"; UNIT?; UVAL; REAL?; X!=0?; SIGN"},
        {"REAL?(A)", "RCL \"A\"; REAL?; GTOL 08; DROP; 0; GTOL 10; DROP; 1"},
        {"CPXMAT?(A)", "RCL \"A\"; CPXMAT?; GTOL 08; DROP; 0; GTOL 10; DROP; 1"},
        {"HEAD(L)", "RCL \"L\"; HEAD ST X; SKIP; GTOL 08; X<>Y; DROP"},
        {"TAIL(L)", "RCL \"L\"; HEAD ST X; DROP"},
        // the flags are recalled before the operands; labels are taken after them
        {"RND(A:D)", "RCLFLAG; RCL \"A\"; RCL \"D\"; X<0?; GTOL 09; FIX IND ST X; GTOL 13; -1; X<>Y; -; "
                     "SCI IND ST X; DROP; RND; X<>Y; 36,41; STOFLAG; DROPN 2"},
        {"TRN(A:D)", "RCLFLAG; RCL \"A\"; RCL \"D\"; X<0?; GTOL 09; FIX IND ST X; GTOL 13; -1; X<>Y; -; "
                     "SCI IND ST X; DROP; TRUNC; X<>Y; 36,41; STOFLAG; DROPN 2"},
        {"ANGLE(A:B)", "RCL \"A\"; RCL \"B\"; X<>Y; ->POL; DROP"},
        {"RADIUS(A:B)", "RCL \"A\"; RCL \"B\"; X<>Y; ->POL; X<>Y; DROP"},
        {"XCOORD(R:T)", "RCL \"R\"; RCL \"T\"; X<>Y; ->REC; X<>Y; DROP"},
        {"YCOORD(R:T)", "RCL \"R\"; RCL \"T\"; X<>Y; ->REC; DROP"},
        {"ANGLE(Z)", "RCL \"Z\"; CPX?; GTOL 10; 0; X<>Y; ->POL; DROP; GTOL 13; PCOMPLX; X<>Y; DROP"},
        {"RADIUS(Z)", "RCL \"Z\"; CPX?; GTOL 11; 0; X<>Y; ->POL; X<>Y; DROP; GTOL 13; PCOMPLX; DROP"},
        {"XCOORD(Z)", "RCL \"Z\"; CPX?; GTOL 06; GTOL 08; RCOMPLX; DROP"},
        {"YCOORD(Z)", "RCL \"Z\"; CPX?; GTOL 08; DROP; 0; GTOL 11; RCOMPLX; X<>Y; DROP"},
        // a sequence inside another: the inner one's labels are its own
        {"SIZES(HEAD(L))", "RCL \"L\"; HEAD ST X; SKIP; GTOL 08; X<>Y; DROP; LIST?; GTOL 13; DIM?; *; GTOL 14; "
                           "LENGTH"},
    };
    // In SGN a real zero fails X!=0?, which skips SIGN and leaves the 0; a value that is not real
    // skips the zero test and goes straight to SIGN. One-argument ANGLE and RADIUS treat a real as
    // a point with second coordinate 0: "0; X<>Y" puts the 0 in Y before ->POL.
    check(cases, sizeof cases / sizeof cases[0]);
}

// The check subroutine sits after the RTN that ends the main code, so its line depends on the
// length of the whole equation: XEQL 07 for one call, XEQL 17 for the sum of three. MAX and MIN
// fold from the left: when the new value in X wins, X<>Y moves it to Y, and DROP then removes the
// loser. Three-argument POS and SUBSTR test the second argument before the code of the third, so a
// wrong type stops the run before the third is evaluated.
TEST_F(EqnBuiltinListing, CheckedAndManyArgumentForms) {
    const ListingCase cases[] = {
        // one check subroutine for every call of the equation
        {"RCOMPLX(A:B)", "RCL \"A\"; RCL \"B\"; XEQL 07; RCOMPLX; RTN; REAL?; GTOL 10; RTNERR 4; X<>Y; REAL?; "
                         "GTOL 15; X<>Y; RTNERR 4; X<>Y"},
        {"RCOMPLX(A:B)+PCOMPLX(B:A)+RCOMPLX(1:2)",
         "RCL \"A\"; RCL \"B\"; XEQL 17; RCOMPLX; RCL \"B\"; RCL \"A\"; XEQL 17; PCOMPLX; +; 1; 2; XEQL 17; "
         "RCOMPLX; +; RTN; REAL?; GTOL 20; RTNERR 4; X<>Y; REAL?; GTOL 25; X<>Y; RTNERR 4; X<>Y"},
        {"MAX()", "-9999999999999999999999999999999999E6111"},
        {"MIN()", "9999999999999999999999999999999999E6111"},
        {"MAX(5)", "5"},
        {"MAX(A:B:C)", "RCL \"A\"; RCL \"B\"; X>Y?; X<>Y; DROP; RCL \"C\"; X>Y?; X<>Y; DROP"},
        {"MIN(A:B:C)", "RCL \"A\"; RCL \"B\"; X<Y?; X<>Y; DROP; RCL \"C\"; X<Y?; X<>Y; DROP"},
        {"APPEND(L:A:B)", "RCL \"L\"; RCL \"A\"; APPEND; RCL \"B\"; APPEND"},
        {"POS(S:T)", "RCL \"S\"; RCL \"T\"; POS"},
        {"SUBSTR(S:A)", "RCL \"S\"; RCL \"A\"; SUBSTR"},
        {"POS(S:A:T)", "RCL \"S\"; RCL \"A\"; REAL?; SKIP; RAISE 5; RCL \"T\"; POS"},
        {"SUBSTR(S:A:B)", "RCL \"S\"; RCL \"A\"; REAL?; SKIP; RAISE 5; RCL \"B\"; SUBSTR"},
    };
#if VORNAK_BINARY
    // the extremes are a double's
    const std::string max_none = listing("MAX()"), min_none = listing("MIN()");
    // With no arguments MAX gives the lowest number there is and MIN the highest. The canonical
    // text has no decimal point: 17976931348623157E292 is 1.7976931348623157 times ten to the 308.
    EXPECT_EQ(max_none, "FSTART; -17976931348623157E292; END");
    EXPECT_EQ(min_none, "FSTART; 17976931348623157E292; END");
    for (const ListingCase &c : cases) {
        // The table holds the decimal extremes for these two texts, so they are left out here; the
        // other cases list the same in both builds and are checked one at a time.
        if (std::string(c.text) != "MAX()" && std::string(c.text) != "MIN()") check(&c, 1);
    }
#else
    check(cases, sizeof cases / sizeof cases[0]);
#endif
}

// FSTACK takes its level from X: 0 for LASTX, 1 to 4 for REGX to REGT, or whatever the index of
// STACK[...] computes. MEAN and SDEV leave the x result in X and the y result in Y, so the X forms
// swap before the DROP and the Y forms just drop.
TEST_F(EqnBuiltinListing, RecallsAndRegisters) {
    const ListingCase cases[] = {
        {"REGX", "1; FSTACK"},
        {"LASTX", "0; FSTACK"},
        {"REGY+REGZ*REGT", "2; FSTACK; 3; FSTACK; 4; FSTACK; *; +"},
        {"STACK[2+1]", "2; 1; +; FSTACK"},
        {"PI+\x07", "PI; PI; +"},
        {"RAN#", "RAN"},
        {"CDATE", "DATE"},
        {"CTIME", "TIME"},
        {"NEWLIST", "NEWLIST"},
        {"\x05N+\x05X+\x05X2+\x05Y+\x05Y2+\x05XY", "\x05N; \x05X; +; \x05X2; +; \x05Y; +; \x05Y2; +; \x05XY; +"},
        {"\x05LNX+\x05LNX2+\x05LNY+\x05LNY2", "\x05LNX; \x05LNX2; +; \x05LNY; +; \x05LNY2; +"},
        {"\x05LNXLNY+\x05XLNY+\x05YLNX", "\x05LNXLNY; \x05XLNY; +; \x05YLNX; +"},
        {"WMEAN+CORR+SLOPE+YINT", "WMEAN; CORR; +; SLOPE; +; YINT; +"},
        {"MEANX", "MEAN; X<>Y; DROP"},
        {"MEANY", "MEAN; DROP"},
        {"SDEVX", "SDEV; X<>Y; DROP"},
        {"SDEVY", "SDEV; DROP"},
    };
    check(cases, sizeof cases / sizeof cases[0]);
}

// The lines carry the text position of the node that made them.
TEST_F(EqnBuiltinListing, LinesCarryTheirNodesPosition) {
    // Positions count characters from 0: "1" is at 0, "+" at 1, MAX at 2, A at 6 and B at 8. The
    // three steps that compare and drop belong to MAX, so all of them map to 2.
    EquationValue *v = make("1+MAX(A:B)");
    ASSERT_NE(v, nullptr);
    // FSTART; 1; RCL A; RCL B; X>Y?; X<>Y; DROP; +; END
    const int32_t expected[] = {-1, 0, 0, 6, 8, 2, 2, 2, 1, 0};
    // Lines count from 1, so entry 0 of the table asks for a line before FSTART and expects -1.
    // FSTART and END both map to position 0.
    for (int line = 0; line < 10; line++)
        EXPECT_EQ(eqn_find_text_pos(v->eqn->line_map, line), expected[line]) << line;
    val_free(v);
}

// A node without code generation still makes its whole equation
// uncompilable, wherever it sits in the tree, and leaves no code behind.
class NodeWithoutCode : public Evaluator {
public:
    // This class overrides no code generation method, so the compiler meets what Evaluator itself
    // does there; the overrides below are what it takes to create an object.
    explicit NodeWithoutCode(int32_t pos) : Evaluator(pos) {}
    Evaluator *copy_tree(For *) const override { return new NodeWithoutCode(text_position()); }
    void gather_names(EqnNames *, EqnNames *) const override {}
    int32_t count_uses(const std::string &) const override { return 0; }
    void dump(std::string *out) const override { *out += "NodeWithoutCode"; }
};

TEST_F(EqnBuiltinListing, NodeWithoutCodeGenerationIsRefused) {
    // The positions are those of a text such as MAX(1:?), with the literal at 4 and the refused
    // node at 6. The literal comes first, so the refusal arrives after an argument that does
    // compile.
    Max tree(0, EqnNodes{new Literal(4, real_from_int(1)), new NodeWithoutCode(6)});
    const int slot = dir_alloc_equation_program();
    bool refused = false;
    // The fourth argument receives the refusal; without this check a null code pointer alone would
    // not tell why nothing was compiled.
    gen_compile_equation(&tree, slot, nullptr, &refused);
    EXPECT_TRUE(refused);
    ProgramEntry &e = dir_equations_dir()->programs[slot];
    EXPECT_EQ(e.code, nullptr);
    // The slot was allocated by hand and no equation value owns it, so the test has to give it
    // back itself.
    e = dir_program_empty();
}

// ---- running them --------------------------------------------------------------------------------
class EqnBuiltinRun : public ProgramRun {
protected:
    // A stack that grows, so that what a sequence leaves behind shows in its depth.
    void SetUp() override {
        // The base fixture is set up before any command is sent. After NSTK and CLST the stack is
        // empty and grows by one for each push, so a stack_top_index() of 1 means exactly two
        // values.
        ProgramRun::SetUp();
        drv_command(CMD_NSTK);
        drv_command(CMD_CLST);
    }
    static void put(const char *name, Value *v) { store(name, v); }
    // EVAL of an equation from the keyboard on a cleared stack; the run ends by itself.
    static void eval_from_keys(const std::string &text) {
        int pos = 0;
        EquationValue *eq = val_new_equation(text.data(), static_cast<int>(text.size()), false, &pos);
        // A failed ASSERT returns from this helper alone and the calling test carries on, which is
        // why callers still check message() and the stack.
        ASSERT_NE(eq, nullptr) << text << " fails at " << pos;
        ASSERT_EQ(stack_push(eq), E_NONE);
        // EVAL starts the equation's program and drv_run() carries it to its end; results read
        // before that would be those of an unfinished run.
        drv_command(CMD_EVAL);
        drv_run();
    }
    static std::string x_row() { return screen_row_text(disp_screen().rows - 1); }
    // Gives a list of reals as "{1 2 3}" and an empty one as "{}". An item that is not a real
    // shows as "?", so a nested list cannot pass for a number.
    static std::string list_text(Value *v) {
        const ListValue *l = val_as_list(v);
        if (l == nullptr) return "<not a list>";
        std::string s = "{";
        for (int i = 0; i < l->count; i++) {
            const RealValue *r = val_as_real(l->body->items[i]);
            s += std::string(i ? " " : "") + (r ? real_format_canonical(r->x) : "?");
        }
        return s + "}";
    }
    static std::vector<uint8_t> format_flags() {
        // The end is exclusive: this copies flags 36 to 41, the same range that the 36,41 before
        // STOFLAG restores in RND and TRN.
        return std::vector<uint8_t>(flag_register().bytes + 36, flag_register().bytes + 42);
    }
};

struct TableRow {
    // The fields are kept as text so that each build converts them with its own number type. A "="
    // in binary means that the decimal value serves there too, within a tolerance.
    std::string kind, text, decimal, binary;
};

// A file that cannot be opened gives no rows rather than an error, so the caller has to check for
// an empty result.
std::vector<TableRow> read_table() {
    std::vector<TableRow> rows;
    std::ifstream in(std::string(VORNAK_TEST_DATA) + "/eqn_builtins.txt", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Only a '#' in the first column marks a comment; one inside an equation, as in RAN#, is
        // kept.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        // Fields are separated by tabs, so equation texts may contain spaces. Fields missing at
        // the end of a line stay empty.
        TableRow r;
        std::getline(fields, r.kind, '\t');
        std::getline(fields, r.text, '\t');
        std::getline(fields, r.decimal, '\t');
        std::getline(fields, r.binary, '\t');
        rows.push_back(r);
    }
    return rows;
}

TEST_F(EqnBuiltinRun, RealResultsAgainstTheReference) {
    const std::vector<TableRow> rows = read_table();
    ASSERT_FALSE(rows.empty());
    bool stats_added = false;
    for (const TableRow &r : rows) {
        // A data row holds x y pairs for the statistics registers instead of an equation, so it is
        // consumed here and never evaluated.
        if (r.kind == "data") {
            std::istringstream pairs(r.text);
            std::string xs, ys;
            while (pairs >> xs >> ys) {
                // y is pushed before x, which puts x in X and y in Y for the summation command.
                ASSERT_EQ(stack_push(val_new_real(real_from_string(ys.c_str()))), E_NONE);
                ASSERT_EQ(stack_push(val_new_real(real_from_string(xs.c_str()))), E_NONE);
                drv_command(CMD_SIGMA_PLUS);
                ASSERT_EQ(message(), "");
                // Removes what the summation leaves on the stack, so the next pair starts from an
                // empty one.
                drv_command(CMD_CLST);
            }
            stats_added = true;
            continue;
        }
        // Fails in both directions: a "stat" row before the data would run on empty registers, and
        // once data is in, every further equation row has to be a "stat" row.
        ASSERT_EQ(r.kind == "stat", stats_added) << "statistics rows follow the data";
        eval_from_keys(r.text);
        ASSERT_EQ(message(), "") << r.text;
        ASSERT_NE(val_as_real(level(0)), nullptr) << r.text;
        // one value in place of the arguments; the equation stays below it
        EXPECT_EQ(stack_top_index(), 1) << r.text;
        EXPECT_EQ(level(1)->kind, VK_EQUATION) << r.text;
#if VORNAK_BINARY
        // An explicit binary value has to match to the last bit. With "=" the decimal reference is
        // used and the error may reach 1e-13 times (1 + |expected|).
        const std::string &want = r.binary == "=" ? r.decimal : r.binary;
        const double expected = std::stod(want), got = x();
        if (r.binary == "=")
            EXPECT_NEAR(got, expected, 1e-13 * (1 + std::fabs(expected))) << r.text;
        else
            EXPECT_EQ(got, expected) << r.text;
#else
        const CalcReal exact = real_from_string(r.decimal.c_str());
        const CalcReal diff = real_abs(real_sub(xr(), exact));
        // The bound is absolute near zero and relative for large values: 1e-30 for a reference of
        // 0, about 1e-27 for one of 1000.
        EXPECT_TRUE(real_le(diff, real_mul(real_from_string("1e-30"), real_add(real_from_int(1), real_abs(exact)))))
            << r.text << " = " << real_format_canonical(xr()) << ", reference " << r.decimal;
#endif
        drv_command(CMD_CLST);
    }
    // Without a data row the statistics functions would go untested and the loop would still pass.
    EXPECT_TRUE(stats_added);
}

// Results that are not reals.
TEST_F(EqnBuiltinRun, HeadTailAppendAndListResults) {
    // HEAD ST X skips the next step when the list is empty. HEAD's code then reaches its GTOL and
    // TAIL's passes over DROP, so both leave the empty list itself as the result. Otherwise the
    // first item is in X with the rest in Y, and one of the two is dropped.
    struct Case {
        const char *text;
        const char *list;   // the result as a list of numbers
    } cases[] = {
        {"HEAD({1:2:3})", nullptr}, {"TAIL({1:2:3})", "{2 3}"},   {"HEAD({})", "{}"},
        {"TAIL({})", "{}"},         {"TAIL({4})", "{}"},          {"APPEND({1}:2:3)", "{1 2 3}"},
        {"APPEND({}:{5})", nullptr}, {"EXTEND({1}:{2:3})", "{1 2 3}"}, {"NEWLIST", "{}"},
        {"SUBSTR({1:2:3:4}:1:3)", "{2 3}"}, {"SUBSTR({1:2:3:4}:2)", "{3 4}"},
    };
    for (const Case &c : cases) {
        eval_from_keys(c.text);
        ASSERT_EQ(message(), "") << c.text;
        EXPECT_EQ(stack_top_index(), 1) << c.text;
        // A null list marks a result that list_text() cannot show in full; those two are evaluated
        // again below and checked by value.
        if (c.list) {
            EXPECT_EQ(list_text(level(0)), c.list) << c.text;
        }
        drv_command(CMD_CLST);
    }
    eval_from_keys("HEAD({1:2:3})");
    EXPECT_EQ(x(), 1.0);
    drv_command(CMD_CLST);
    // APPEND adds a list as one item
    eval_from_keys("APPEND({}:{5})");
    const ListValue *l = val_as_list(level(0));
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->count, 1);
    EXPECT_EQ(list_text(l->body->items[0]), "{5}");
}

// SUBSTR counts from 0 and excludes the end: 2:4 of "ABCDEF" is "CD". A negative start counts from
// the end, so -2 gives "EF".
TEST_F(EqnBuiltinRun, StringResults) {
    const struct {
        const char *text, *result;
    } cases[] = {
        {"HEAD(\"ABC\")", "A"},        {"TAIL(\"ABC\")", "BC"},          {"HEAD(\"\")", ""},
        {"TAIL(\"\")", ""},            {"TAIL(\"A\")", ""},              {"APPEND(\"AB\":\"C\":\"D\")", "ABCD"},
        {"SUBSTR(\"ABCDEF\":2:4)", "CD"}, {"SUBSTR(\"ABCDEF\":-2)", "EF"}, {"HEAD(TAIL(\"XYZ\"))", "Y"},
    };
    for (const auto &c : cases) {
        eval_from_keys(c.text);
        ASSERT_EQ(message(), "") << c.text;
        EXPECT_EQ(stack_top_index(), 1) << c.text;
        EXPECT_EQ(text_of(level(0)), c.result) << c.text;
        drv_command(CMD_CLST);
    }
}

// SGN of 3+4i divides by the modulus 5, giving 0.6+0.8i. The polar cases go through sine and
// cosine, hence a small tolerance instead of equality.
TEST_F(EqnBuiltinRun, ComplexAndMatrixResults) {
    struct Case {
        const char *text;
        double re, im;
    } cases[] = {
        {"RCOMPLX(1:2)", 1, 2},
        {"PCOMPLX(2:90)", 0, 2},             // degrees mode
        {"SGN(RCOMPLX(3:4))", 0.6, 0.8},      // a complex value goes through SIGN
        {"RCOMPLX(XCOORD(2:60):YCOORD(2:60))", 1, std::sqrt(3.0)},
    };
    for (const Case &c : cases) {
        eval_from_keys(c.text);
        ASSERT_EQ(message(), "") << c.text;
        const ComplexValue *z = val_as_complex(level(0));
        ASSERT_NE(z, nullptr) << c.text;
        EXPECT_NEAR(real_to_double(z->re), c.re, 1e-14) << c.text;
        EXPECT_NEAR(real_to_double(z->im), c.im, 1e-14) << c.text;
        drv_command(CMD_CLST);
    }

    eval_from_keys("NEWMAT(2:3)");
    const RealMatrixValue *m = val_as_real_matrix(level(0));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->rows, 2);
    EXPECT_EQ(m->columns, 3);
    drv_command(CMD_CLST);

    eval_from_keys("CROSS([1:0:0]:[0:1:0])");
    ASSERT_EQ(message(), "");
    m = val_as_real_matrix(level(0));
    ASSERT_NE(m, nullptr);
    // The product of rows and columns accepts the vector as a row or as a column.
    ASSERT_EQ(m->rows * m->columns, 3);
    const double cross[] = {0, 0, 1};
    for (int i = 0; i < 3; i++) EXPECT_EQ(real_to_double(m->body->cells[i].number), cross[i]) << i;
}

// Values that compare equal: the earlier one stays, in its own unit.
TEST_F(EqnBuiltinRun, TiesKeepTheEarlierValue) {
    // 1 m equals 100 cm, so the strict X>Y? or X<Y? fails, the swap is skipped and DROP removes
    // the later value. 101 cm does exceed 1 m and replaces it.
    const struct {
        const char *text, *unit;
        double value;
    } cases[] = {
        {"MAX(1_\"m\":100_\"cm\")", "m", 1},
        {"MAX(100_\"cm\":1_\"m\")", "cm", 100},
        {"MIN(1_\"m\":100_\"cm\":2_\"m\")", "m", 1},
        {"MAX(1_\"m\":101_\"cm\")", "cm", 101},
    };
    for (const auto &c : cases) {
        eval_from_keys(c.text);
        ASSERT_EQ(message(), "") << c.text;
        const UnitValue *u = val_as_unit(level(0));
        ASSERT_NE(u, nullptr) << c.text;
        // Exact equality is right here, since the winner is handed on unconverted.
        EXPECT_EQ(real_to_double(u->x), c.value) << c.text;
        EXPECT_EQ(std::string(u->text, static_cast<size_t>(u->length)), c.unit) << c.text;
        drv_command(CMD_CLST);
    }
}

TEST_F(EqnBuiltinRun, TypeTestOfAnEquationAndWhatItLeaves) {
    int pos;
    put("E", val_new_equation("A+1", 3, false, &pos));
    put("S", val_new_string("X", 1));
    // a truth value is no number: IF turns each into one
    eval_from_keys("IF(EQN?(E):1:0)+10*IF(STR?(S):1:0)+100*IF(REAL?(E):1:0)");
    ASSERT_EQ(message(), "");
    // The first two tests hold and the third does not: 1 + 10 + 0. Each term has its own decimal
    // place, so a wrong sum tells which test failed.
    EXPECT_EQ(x(), 11.0);
    EXPECT_EQ(stack_top_index(), 1) << "no tested value stays on the stack";
}

// "Invalid Type" for RCOMPLX and PCOMPLX comes from the check subroutine's RTNERR 4, and "Invalid
// Data" from the RAISE 5 in POS and SUBSTR. SIZES has no check of its own: a string is not a list,
// so it falls through to DIM?, which reports the error.
TEST_F(EqnBuiltinRun, Errors) {
    const struct {
        const char *text, *message;
    } cases[] = {
        {"RCOMPLX(\"A\":1)", "Invalid Type"},
        {"RCOMPLX(1:\"A\")", "Invalid Type"},
        {"PCOMPLX({1}:2)", "Invalid Type"},
        {"RCOMPLX(RCOMPLX(1:2):3)", "Invalid Type"},
        {"POS(\"ABC\":\"X\":\"B\")", "Invalid Data"},   // three strings: the check stops it
        {"SUBSTR(\"ABC\":\"B\":2)", "Invalid Data"},
        {"POS(\"ABC\":\"X\":1/0)", "Invalid Data"},       // before the third argument runs
        {"SUBSTR(1/0:\"B\":2)", "Divide by 0"},            // the arguments before it do run
        {"MROWS(5)", "Invalid Type"},
        // the commands' own errors
        {"SIZES(\"AB\")", "Alpha Data Is Invalid"},
        {"MAX(1:\"A\")", "Alpha Data Is Invalid"},
        {"IDIV(1:0)", "Divide by 0"},
    };
    for (const auto &c : cases) {
        eval_from_keys(c.text);
        EXPECT_EQ(message(), c.message) << c.text;
        drv_command(CMD_CLST);
        drv_keys("EXIT");
    }
}

// Whatever the display format was, RND and TRN leave it as they found it,
// and round by the digits they were given, not by it.
TEST_F(EqnBuiltinRun, RoundingGivesTheDisplayFormatBack) {
    const char *modes[] = {"FIX 4", "SCI 2", "ENG 3", "ALL", "FIX 11", "SCI 0"};
    // A digit count of 0 or more goes to FIX, a negative one to SCI with -1 minus the count. For
    // -2 that is SCI 1, two significant digits, so 12345 becomes 12000; for -1 it is SCI 0, one
    // digit, so -0.0456 is cut to -0.04.
    const char *texts[] = {"RND(1.25:1)", "TRN(1.25:1)", "RND(12345:-2)", "TRN(-0.0456:-1)"};
    const double values[] = {1.3, 1.2, 12000, -0.04};
    for (const char *mode : modes) {
        // The mode is set by running a one-step program, so the flags compared later are those the
        // calculator itself stores for it.
        std::string listing = std::string("LBL \"M\"\n") + mode + "\nEND\n";
        paste_and_run(listing);
        ASSERT_EQ(message(), "") << mode;
        drv_command(CMD_CLST);
        // Taken after the mode is set and before the first equation, so a format changed by one
        // text also shows in the texts after it.
        const std::vector<uint8_t> before = format_flags();
        flag_clear(FLAG_RANGE_IGNORE);
        for (size_t i = 0; i < 4; i++) {
            eval_from_keys(texts[i]);
            ASSERT_EQ(message(), "") << mode << " " << texts[i];
            EXPECT_NEAR(x(), values[i], 1e-12) << mode << " " << texts[i];
            EXPECT_EQ(format_flags(), before) << mode << " " << texts[i];
            EXPECT_EQ(stack_top_index(), 1) << "the saved flags and the range are gone";
            drv_command(CMD_CLST);
        }
    }
}

// A digit count FIX cannot take stops before the format changes; a value
// RND cannot round stops after it: the rounding format then stays.
TEST_F(EqnBuiltinRun, FailedRoundingAndTheFormat) {
    paste_and_run("LBL \"M\"\nFIX 4\nEND\n");
    drv_command(CMD_CLST);
    const std::vector<uint8_t> fix4 = format_flags();
    // The code stops at FIX IND ST X, before any flag has changed, so there is nothing to restore.
    eval_from_keys("RND(1.25:12)");
    EXPECT_NE(message(), "");
    EXPECT_EQ(format_flags(), fix4);
    drv_command(CMD_CLST);
    drv_keys("EXIT");

    // FIX 2 has already taken effect when RND meets the string, and the error ends the run before
    // STOFLAG, so 2 digits remain instead of the 4 set above.
    eval_from_keys("RND(\"A\":2)");
    EXPECT_EQ(message(), "Alpha Data Is Invalid");
    EXPECT_EQ(flag_display_digits(), 2);
    EXPECT_TRUE(flag_is_set(FLAG_FIX_OR_ALL));
    EXPECT_FALSE(flag_is_set(FLAG_ENG_OR_ALL));
}

// REGX to REGT, LASTX and STACK[n] read the stack of the equation's caller.
TEST_F(EqnBuiltinRun, StackRegistersOfTheCaller) {
    // The program leaves 10, 20, 30 and 40 in T, Z, Y and X, and 3 in LASTX from the addition. The
    // factors give each register its own decimal places, so the sum is 10203040.003 and a mixed-up
    // register shows at once.
    paste_and_run("LBL \"R\"\n7\n3\n+\n20\n30\n40\nEVAL 'REGX+100*REGY+10000*REGZ+1000000*REGT+LASTX/1000'\nEND\n");
    ASSERT_EQ(message(), "");
    EXPECT_DOUBLE_EQ(x(), 40 + 100 * 30 + 10000 * 20 + 1000000 * 10 + 0.003);
    drv_command(CMD_CLST);

    // X to T hold 4, 3, 2 and 1, so STACK[3] is 2 and STACK[4] is 1, which gives 21. The operands
    // the equation pushes do not shift the count.
    paste_and_run("LBL \"S\"\n1\n2\n3\n4\nEVAL 'STACK[1+2]*10+STACK[4]'\nEND\n");
    ASSERT_EQ(message(), "");
    EXPECT_DOUBLE_EQ(x(), 2 * 10 + 1);
    drv_command(CMD_CLST);

    // The stack was cleared and holds few values, so level 5 does not exist.
    paste_and_run("LBL \"D\"\n1\nEVAL 'STACK[5]'\nEND\n");
    EXPECT_EQ(message(), "Stack Depth Error");
}

TEST_F(EqnBuiltinRun, ClockAndRandomRecalls) {
    host_double_date = 20261227;
    host_double_time = 1234560;   // 12:34:56.00
    drv_command(CMD_DATE);
    drv_command(CMD_TIME);
    // DATE ran first, so its value has moved up to level 1. Taking the expected values from the
    // commands keeps the test independent of how dates and times are encoded.
    const double date = x(1), time = x();
    drv_command(CMD_CLST);
    eval_from_keys("CDATE");
    ASSERT_EQ(message(), "");
    EXPECT_EQ(x(), date);
    drv_command(CMD_CLST);
    eval_from_keys("CTIME");
    EXPECT_EQ(x(), time);
    drv_command(CMD_CLST);
    // RAN# has no fixed value to compare with, so repeated draws are checked against the range
    // from 0 up to but not including 1.
    for (int i = 0; i < 20; i++) {
        eval_from_keys("RAN#");
        ASSERT_EQ(message(), "");
        EXPECT_GE(x(), 0.0);
        EXPECT_LT(x(), 1.0);
        drv_command(CMD_CLST);
    }
}

// Typed into ALPHA, parsed, evaluated: the result on the display.
TEST_F(EqnBuiltinRun, TypedParsedAndEvaluatedFromTheKeys) {
    // IDIV(-7:2) cuts -3.5 toward zero to -3, so the first sum is 7 - 3 = 4; rounding down would
    // give 3. The second is 3.14 * 100, the third 3 items plus a sign of -1.
    const struct {
        const char *typed, *shown;
    } cases[] = {
        {"MAX(3:7:5)+IDIV(-7:2)", "4.0000"},
        {"RND(PI:2)*100", "314.0000"},
        {"SIZES({7:8:9})+SGN(-4)", "2.0000"},
    };
    for (const auto &c : cases) {
        // The ALPHA menu has to be up before typing, so that the characters go into the ALPHA
        // register; EXIT leaves it again before the commands below.
        menu_set(MENU_LEVEL_ALPHA, MENUID_ALPHA1);
        drv_type(c.typed);
        drv_keys("EXIT");
        // XASTO waits for a destination, which the next keys supply.
        drv_command(CMD_XASTO);
        drv_keys(". F3");   // ST X
        ASSERT_EQ(text_of(level(0)), c.typed);
        // PARSE replaces the string in X by the equation, which EVAL then takes from there.
        drv_command(CMD_PARSE);
        ASSERT_EQ(message(), "") << c.typed;
        ASSERT_EQ(level(0)->kind, VK_EQUATION) << c.typed;
        drv_command(CMD_EVAL);
        drv_run();
        ASSERT_EQ(message(), "") << c.typed;
        // level 1 of the growing stack, in the FIX 4 the calculator starts in
        EXPECT_EQ(x_row(), std::string("1{128}") + c.shown) << c.typed;
        drv_command(CMD_CLST);
        // ALPHA keeps its text between commands, so without this the next case would be typed
        // behind the previous one.
        drv_command(CMD_CLA);
    }
}

}  // namespace
