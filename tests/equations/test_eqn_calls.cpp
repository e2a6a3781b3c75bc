// Variables recalled, stored and bound in equations, cash-flow elements,
// sequences, summation and integration, and calls of programs and of other
// equations: the lines they compile to and what they compute when run.
// Summation and integral values come from tools/gen_eqn_calls_references.py
// (34-digit decimal and binary doubles for the sums, mpmath for integrals).
#include <cmath>

#include "commands/program_run_fixture.h"
#include "eqn_program_fixture.h"
#include "equations/eqn_nodes.h"

namespace {

// ---- listings ---------------------------------------------------------------------------------

struct CallListing {
    const char *text;
    bool compat;
    const char *lines;   // FSTART and END left out
};

class EqnCallListing : public EqnProgramTest {
protected:
    static void check_call_listings(const CallListing *cases, size_t n) {
        for (size_t i = 0; i < n; i++)
            EXPECT_EQ(listing(cases[i].text, cases[i].compat), std::string("FSTART; ") + cases[i].lines + "; END")
                << cases[i].text << (cases[i].compat ? " (COMP)" : "");
    }
};

TEST_F(EqnCallListing, VariablesRecalledStoredAndBound) {
    const CallListing cases[] = {
        {"G(A)", false, "RCL \"A\""},
        {"G(A)", true, "GRCL \"A\""},   // past any local variable A
        {"S(A)", false, "XSTR \"A\"; SVAR"},
        {"L(A:2*B)", false, "2; RCL \"B\"; *; STO \"A\""},
        {"L(A:2)", true, "2; GSTO \"A\""},
        {"L(LONGNAME1:1)", false, "1; STO \"LONGNAM\""},
        // the target form: the item's name and index, the value, PUTITEM
        {"L(ITEM(M:2):5)", false, "XSTR \"M\"; 2; 5; PUTITEM"},
        {"L(ITEM(M:1:2):A)", false, "XSTR \"M\"; 1; 2; RCL \"A\"; PUTITEM"},
        // a local subroutine: the value into a local, then each body term
        // replacing the one before
        {"LL(A:3:A*A:A+1)", false,
         "XEQL 04; RTN; 3; LSTO \"A\"; DROP; RCL \"A\"; RCL \"A\"; *; DROP; RCL \"A\"; 1; +"},
    };
    check_call_listings(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(EqnCallListing, FlowsAndSequences) {
    const CallListing cases[] = {
        {"FLOW(CF:0)", false, "XSTR \"CF\"; 0; 1; +; 1; GETITEM"},
        // #T: the count, or 1 when the list has no count column
        {"#T(CF:2)", false,
         "XSTR \"CF\"; 2; 1; +; 2; SF 25; GETITEM; FS?C 25; GTOL 15; SIGN; GETITEM; CLX; LASTX"},
        // plain variables that are not the result compile to nothing
        {"SEQ(A:B:A+B)", false, "RCL \"A\"; RCL \"B\"; +"},
        {"VIEW(A:B)", false, "VIEW \"A\"; RCL \"B\"; VIEW \"B\""},
        {"VIEW(\"HI\":A+1)", false,
         "XSTR \"HI\"; XVIEW; DROP; RCL \"A\"; 1; +; STR?; GTOL 12; VIEW ST X; GTOL 13; XVIEW"},
        {"VIEW(L(A:2))", false, "2; STO \"A\"; VIEW \"A\""},
        {"VIEW(L(A:2))", true, "2; GSTO \"A\"; XEQL 06; RTN; LSTO \"A\"; VIEW \"A\""},
        {"VIEW(G(A))", true, "GRCL \"A\"; XEQL 05; RTN; LSTO \"A\"; VIEW \"A\""},
    };
    check_call_listings(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(EqnCallListing, SummationAndIntegration) {
    const CallListing cases[] = {
        // 0, to, step (zero fails), from; then the loop in its own frame
        {"\x05(I:1:N:1:I*X)", false,
         "0; RCL \"N\"; 1; X=0?; RAISE 5; 1; XEQL 10; RTN; LSTO \"I\"; DROP; GTOL 20; R\x0eN 3; RCL \"I\"; "
         "RCL \"X\"; *; +; R\x0eN 3; STO+ \"I\"; X<0?; GTOL 26; R\x0eN 3; X>=? \"I\"; GTOL 13; GTOL 29; "
         "R\x0eN 3; X<=? \"I\"; GTOL 13; R^N 3; DROPN 2"},
        // the limits and the variable become locals; the integrand's text
        // carries the mode it was written in
        {"\x03(X^2:X:0:1)", false,
         "0; 1; 0; XEQL 07; RTN; LSTO \"X\"; DROP; LSTO \"ULIM\"; DROP; LSTO \"LLIM\"; DROP; XSTR \":STD:X^2\"; "
         "PARSE; EQNINT ST X; DROP; INTEG \"X\"; X<>Y; DROP"},
        {"\x03(X:X:A:B:1E-5)", false,
         "RCL \"A\"; RCL \"B\"; 1E-5; 0; XEQL 08; RTN; LSTO \"X\"; DROP; LSTO \"ACC\"; DROP; LSTO \"ULIM\"; "
         "DROP; LSTO \"LLIM\"; DROP; XSTR \":STD:X\"; PARSE; EQNINT ST X; DROP; INTEG \"X\"; X<>Y; DROP"},
        {"\x03(A*B:A*B:0:1)", true,
         "0; 1; 0; XEQL 07; RTN; LSTO \"A*B\"; DROP; LSTO \"ULIM\"; DROP; LSTO \"LLIM\"; DROP; "
         "XSTR \":COMP:A*B\"; PARSE; EQNINT ST X; DROP; INTEG \"A*B\"; X<>Y; DROP"},
    };
    check_call_listings(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(EqnCallListing, CallsOfProgramsAndEquations) {
    const CallListing cases[] = {
        {"XEQ(P:1:2)", false, "XEQL 04; RTN; FUNC 01; 1; 2; 2; XSTR \"P\"; ->PAR; XEQ IND ST L"},
        {"EVALN(E:A)", false, "XEQL 04; RTN; RCL \"A\"; 1; RCL \"E\"; ->PAR; EVALN ST L"},
        {"F(2)", false, "XEQL 04; RTN; 2; 1; XSTR \"F\"; GETEQN; ->PAR; EVALN ST L"},
        {"F()+1", false, "XEQL 06; 1; +; RTN; 0; XSTR \"F\"; GETEQN; ->PAR; EVALN ST L"},
    };
    check_call_listings(cases, sizeof cases / sizeof cases[0]);
}

// Each compilation takes fresh labels and gives the same lines.
TEST_F(EqnCallListing, CopiesCompileAlike) {
    const char *texts[] = {"LL(A:3:A*A:A+1)", "\x05(I:1:4:1:\x05(J:1:I:1:I*J))", "\x03(X^2:X:0:1:1E-6)",
                           "VIEW(\"A\":B:L(C:1))", "#T(CF:2)+FLOW(CF:1)", "XEQ(P:1)+F(L(A:2):3)"};
    for (const char *t : texts) {
        EquationValue *v = make(t);
        ASSERT_NE(v, nullptr) << t;
        Evaluator *copy = v->eqn->tree->copy_tree(nullptr);
        EXPECT_EQ(listing_of_tree(copy), eqn_joined(eqn_listing(v->eqn->slot))) << t;
        delete copy;
        val_free(v);
    }
}

// ---- running --------------------------------------------------------------------------------

// EVAL from the keys leaves the equation in Y, the caller's stack above it.
class EqnCallRun : public ProgramRun {
protected:
    static void put_real(const char *name, const char *text) { store(name, val_new_real(real_from_string(text))); }
    static EquationValue *equation(const std::string &text, bool compat = false) {
        int pos;
        return val_new_equation(text.data(), static_cast<int>(text.size()), compat, &pos);
    }
    // EVAL from the keyboard; the run ends by itself.
    static void eval_from_keys(const std::string &text, bool compat = false) {
        EquationValue *eq = equation(text, compat);
        ASSERT_NE(eq, nullptr) << text;
        ASSERT_EQ(stack_push(eq), E_NONE);
        drv_command(CMD_EVAL);
        drv_run();
    }
    static double var_real(const char *name) {
        RealValue *r = val_as_real(var_find(name, static_cast<int>(std::strlen(name)), nullptr));
        return r ? real_to_double(r->x) : __builtin_nan("");
    }
    static bool var_exists(const char *name) {
        return var_find(name, static_cast<int>(std::strlen(name)), nullptr) != nullptr;
    }
    // |x - expected| <= tol * max(1, |expected|), in the build's own numbers
    static bool near(const CalcReal &x, const char *expected, const char *tol) {
        const CalcReal e = real_from_string(expected);
        CalcReal scale = real_abs(e);
        if (real_lt(scale, real_from_int(1))) scale = real_from_int(1);
        return !real_lt(real_mul(real_from_string(tol), scale), real_abs(real_sub(x, e)));
    }
    // The rows of the reference table, sums or integrals.
    static void check_references(bool integrals);
};

struct Reference {
    const char *text, *decimal, *binary;
};
const Reference references[] = {
#include "eqn_calls_references.inc"
};

void EqnCallRun::check_references(bool integrals) {
    put_real("I", "-7");
    put_real("J", "-8");
    put_real("X", "-9");
    put_real("T", "-10");
    put_real("LLIM", "5");
    put_real("ULIM", "6");
    put_real("ACC", "1E-10");
    for (const Reference &r : references) {
        if ((r.text[0] == '\x03') != integrals) continue;
        eval_from_keys(r.text);
        EXPECT_EQ(message(), "") << r.text;
#if VORNAK_BINARY
        const char *expected = r.binary;
        const char *tol = integrals ? "1E-8" : "1E-15";
#else
        const char *expected = r.decimal;
        const char *tol = integrals ? "1E-8" : "1E-30";
#endif
        EXPECT_TRUE(near(xr(), expected, tol)) << r.text << " gives " << x() << ", expected " << expected;
        EXPECT_EQ(var_real("I"), -7.0) << r.text;
        EXPECT_EQ(var_real("J"), -8.0) << r.text;
        EXPECT_EQ(var_real("X"), -9.0) << r.text;
        EXPECT_EQ(var_real("T"), -10.0) << r.text;
        EXPECT_EQ(var_real("LLIM"), 5.0) << r.text;
        EXPECT_EQ(var_real("ULIM"), 6.0) << r.text;
        EXPECT_EQ(var_real("ACC"), 1e-10) << r.text;
        drv_command(CMD_CLST);
    }
}

TEST_F(EqnCallRun, SumsAgainstTheReference) { check_references(false); }

TEST_F(EqnCallRun, IntegralsAgainstTheReference) { check_references(true); }

TEST_F(EqnCallRun, ZeroStepFailsBeforeFromIsComputed) {
    put_real("I", "3");
    // from would divide by zero: the step is checked first
    eval_from_keys("\x05(I:1/0:4:0:I)");
    EXPECT_EQ(message(), "Invalid Data");
    EXPECT_EQ(var_real("I"), 3.0);
}

// With the fifth argument the integrator works under a local ACC: an
// integrand that reads ACC sees it, and the outside one is untouched.
TEST_F(EqnCallRun, IntegralWithItsOwnAccuracy) {
    put_real("ACC", "0.5");
    eval_from_keys("\x03(ACC+0*X:X:0:2:0.001)");
    EXPECT_EQ(message(), "");
    EXPECT_NEAR(x(), 0.002, 1e-12);
    EXPECT_EQ(var_real("ACC"), 0.5);
    EXPECT_FALSE(var_exists("LLIM"));
    EXPECT_FALSE(var_exists("ULIM"));
}

// A COMP equation's integrand keeps its mode when the calculator is in STD
// mode: A*B is one variable there, not a product.
TEST_F(EqnCallRun, IntegrandIsReadInItsEquationsMode) {
    put_real("A", "100");
    put_real("B", "100");
    flag_clear(FLAG_EQN_COMPAT);
    eval_from_keys("\x03(A*B:A*B:0:1)", true);
    EXPECT_EQ(message(), "");
    EXPECT_NEAR(x(), 0.5, 1e-8);
    // and a STD equation's integrand under COMP
    flag_set(FLAG_EQN_COMPAT);
    drv_command(CMD_CLST);
    eval_from_keys("\x03(A*X:X:0:1)", false);
    EXPECT_EQ(message(), "");
    EXPECT_NEAR(x(), 50.0, 1e-6);
    flag_clear(FLAG_EQN_COMPAT);
}

struct ValueCase {
    const char *text;
    double value;
};

TEST_F(EqnCallRun, VariablesRecalledStoredAndBound) {
    put_real("A", "7");
    put_real("B", "5");
    const ValueCase cases[] = {
        {"G(B)+1", 6},
        {"S(B)", 0},                  // no solve is running
        {"LL(A:3:A*A:A+1)", 4},       // the 9 of A*A is dropped
        {"LL(A:B:LL(A:A+1:A*A))", 36},   // the inner A is the newer one
        {"A+LL(A:2:A)+A", 16},        // A outside keeps its value on both sides
    };
    for (const ValueCase &c : cases) {
        eval_from_keys(c.text);
        EXPECT_EQ(message(), "") << c.text;
        EXPECT_EQ(x(), c.value) << c.text;
        EXPECT_EQ(var_real("A"), 7.0) << c.text;
        drv_command(CMD_CLST);
    }
    eval_from_keys("L(C:2*B)+1");
    EXPECT_EQ(message(), "");
    EXPECT_EQ(x(), 11.0) << "L yields the stored value";
    EXPECT_EQ(var_real("C"), 10.0);

    ListValue *l = val_new_list(2);
    l->body->items[0] = val_new_real(real_from_int(1));
    l->body->items[1] = val_new_real(real_from_int(2));
    store("M", l);
    eval_from_keys("L(ITEM(M:2):B*3)");
    EXPECT_EQ(message(), "");
    EXPECT_EQ(x(), 15.0);
    const ListValue *m = val_as_list(var_find("M", 1, nullptr));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(real_to_double(val_real(m->body->items[1])->x), 15.0);
}

// Flow 0 is the first row; #T reads the count column, or counts 1 when the
// list has none, but a flow beyond the list still fails.
TEST_F(EqnCallRun, FlowsAndTheirCounts) {
    RealMatrixValue *two = val_new_real_matrix(3, 2);
    const int cells[] = {-100, 1, 20, 4, 30, 2};
    for (int i = 0; i < 6; i++) val_matrix_set_number(two, i, real_from_int(cells[i]));
    store("CF", two);
    RealMatrixValue *one = val_new_real_matrix(3, 1);
    for (int i = 0; i < 3; i++) val_matrix_set_number(one, i, real_from_int(10 * (i + 1)));
    store("CF1", one);
    const ValueCase cases[] = {
        {"FLOW(CF:0)", -100}, {"FLOW(CF:2)", 30}, {"#T(CF:1)", 4}, {"#T(CF:2)", 2},
        {"FLOW(CF1:1)", 20}, {"#T(CF1:2)", 1}, {"#T(CF1:0)+FLOW(CF1:2)", 31},
    };
    for (const ValueCase &c : cases) {
        eval_from_keys(c.text);
        EXPECT_EQ(message(), "") << c.text;
        EXPECT_EQ(x(), c.value) << c.text;
        EXPECT_FALSE(flag_is_set(25)) << c.text;
        drv_command(CMD_CLST);
    }
    const char *failing[] = {"#T(CF1:3)", "#T(CF:3)", "FLOW(CF:3)"};
    for (const char *t : failing) {
        eval_from_keys(t);
        EXPECT_EQ(message(), "Dimension Error") << t;
        EXPECT_FALSE(flag_is_set(25)) << t;
        drv_command(CMD_CLST);
    }
}

TEST_F(EqnCallRun, SequencesAndWhatTheyShow) {
    put_real("A", "2");
    put_real("B", "3");
    eval_from_keys("SEQ(A:B:A+B)");
    EXPECT_EQ(message(), "");
    EXPECT_EQ(x(), 5.0);
    EXPECT_EQ(x(2), 0.0) << "items before the last leave nothing";
    drv_command(CMD_CLST);

    eval_from_keys("SEQ(L(C:4):C*A)");
    EXPECT_EQ(x(), 8.0);
    EXPECT_EQ(x(2), 0.0);
    drv_command(CMD_CLST);

    eval_from_keys("VIEW(A:B)");
    EXPECT_EQ(x(), 3.0);
    EXPECT_NE(message().find("B=3"), std::string::npos) << message();
    drv_command(CMD_CLST);

    // an unnamed item is shown as what it is: a string as text
    eval_from_keys("VIEW(A+B)");
    EXPECT_EQ(x(), 5.0);
    EXPECT_NE(message().find('5'), std::string::npos) << message();
    drv_command(CMD_CLST);
    eval_from_keys("VIEW(\"HELLO\")");
    EXPECT_EQ(text_of(level(0)), "HELLO");
    EXPECT_NE(message().find("HELLO"), std::string::npos) << message();
}

// A named equation of the list and a program, each with its arguments bound
// to its parameters as locals that vanish with the call.
TEST_F(EqnCallRun, EquationsCallEquationsAndPrograms) {
    put_real("X", "-1");
    ListValue *eqns = val_new_list(2);
    eqns->body->items[0] = equation("SQ1(X):X*X+1");
    eqns->body->items[1] = equation("TWICE(X):2*SQ1(X+1)");
    store("EQNS", eqns);
    const ValueCase cases[] = {
        {"SQ1(3)+1", 11},
        {"TWICE(2)", 20},   // an equation calling another
        {"SQ1(SQ1(1))", 5},
    };
    for (const ValueCase &c : cases) {
        eval_from_keys(c.text);
        EXPECT_EQ(message(), "") << c.text;
        EXPECT_EQ(x(), c.value) << c.text;
        EXPECT_EQ(x(2), 0.0) << c.text;
        EXPECT_EQ(var_real("X"), -1.0) << c.text;
        drv_command(CMD_CLST);
    }
    eval_from_keys("NOSUCH(1)");
    EXPECT_EQ(message(), "Nonexistent");
    drv_command(CMD_CLST);

    // EVALN: the equation held in a variable
    store("E", equation("H(X):X-10"));
    eval_from_keys("EVALN(E:4)*2");
    EXPECT_EQ(message(), "");
    EXPECT_EQ(x(), -12.0);
    drv_command(CMD_CLST);

    // XEQ: a program whose MVARs are its parameters; FSTACK inside it reads
    // the equation's stack as the call's FUNC saved it (the 5 already there)
    paste("LBL \"P\"\nMVAR \"U\"\nMVAR \"V\"\nRCL \"U\"\nRCL \"V\"\n-\n1\nFSTACK\n+\nRTN\nEND\n");
    eval_from_keys("5+XEQ(P:10:4)");
    EXPECT_EQ(message(), "");
    EXPECT_EQ(x(), 16.0);
    EXPECT_EQ(x(2), 0.0);
    EXPECT_FALSE(var_exists("U"));
    EXPECT_FALSE(var_exists("V"));
    drv_command(CMD_CLST);
    eval_from_keys("XEQ(NOPROG:1)");
    EXPECT_EQ(message(), "Label Not Found");
}

}  // namespace
