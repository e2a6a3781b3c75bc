// Isolation of a variable: the program lines of the isolated form, the
// equations that have no direct solution, the record the direct solution
// makes, and running out of memory anywhere on the way.
#include "eqn_program_fixture.h"
#include "small_stack.h"

namespace {

class EqnIsolate : public EqnProgramTest {
protected:
    static Value *solved(EquationValue *eq, const char *name) {
        return eqn_solve_directly(eq, name, static_cast<int>(std::strlen(name)));
    }
    // The listing of `text` solved for `name`, FSTART and END left out;
    // "none" when there is no direct solution.
    static std::string isolated(const std::string &text, const char *name) {
        EquationValue *eq = make(text);
        if (eq == nullptr) return "ERR";
        Value *v = solved(eq, name);
        std::string s = "none";
        if (v != nullptr) {
            s = eqn_joined(eqn_listing(val_equation(v)->eqn->slot));
            if (s.rfind("FSTART; ", 0) == 0) s = s.substr(8);
            if (s.size() >= 5 && s.compare(s.size() - 5, 5, "; END") == 0) s.resize(s.size() - 5);
        }
        val_free(v);
        val_free(eq);
        return s;
    }
};

TEST_F(EqnIsolate, IsolatedLines) {
    struct Case {
        const char *text, *name, *lines;
    } cases[] = {
        {"A=B+C", "B", "RCL \"A\"; RCL \"C\"; -"},
        {"A=B-C", "C", "RCL \"A\"; RCL \"B\"; X<>Y; -"},                 // C = B-A
        {"A=B*C", "C", "RCL \"A\"; RCL \"B\"; /"},
        {"A=B/C", "C", "RCL \"A\"; RCL \"B\"; X<>Y; /"},                 // C = B/A
        {"A=B/C", "B", "RCL \"A\"; RCL \"C\"; *"},
        {"X^2=Y", "X", "RCL \"Y\"; 2; 1/X; Y^X"},
        {"2^X=Y", "X", "RCL \"Y\"; LN; 2; LN; /"},
        {"SIN(X)=Y", "X", "RCL \"Y\"; ASIN"},
        {"EXP(X)=Y", "X", "RCL \"Y\"; LN"},
        {"-X=Y", "X", "RCL \"Y\"; +/-"},
        {"X=5", "X", "5"},
        {"5=X", "X", "5"},
        {"X+1", "X", "0; 1; -"},                                           // an expression is solved for 0
        {"DATE(X:30)=D", "X", "RCL \"D\"; 30; +/-; DATE+"},
        {"DATE(D0:X)=D", "X", "RCL \"D\"; RCL \"D0\"; 1; DDAYSC; +/-"},
        {"HMSSUB(A:X)=B", "X", "RCL \"B\"; RCL \"A\"; X<>Y; HMS-"},
        {"BSUB(A:X)=B", "X", "RCL \"B\"; RCL \"A\"; X<>Y; BASE-"},
        // a value with a unit: the target as a plain number in that unit
        {"X_\"m\"=A", "X", "RCL \"A\"; 1; XSTR \"m\"; ->UNIT; /; UBASE; UNIT?; RAISE 5"},
        // PV's first argument holds X: $N computes it, P takes the place of PV
        {"P=PV(X:I:M:F:12:0)", "X", "RCL \"I\"; RCL \"P\"; RCL \"M\"; RCL \"F\"; 12; 0; $N"},
        {"F=FV(N:I:P:X:12:1)", "X", "RCL \"N\"; RCL \"I\"; RCL \"P\"; RCL \"F\"; 12; 1; $PMT"},
        {"I=I%YR(N:P:M:X+1:12:0)", "X", "RCL \"N\"; RCL \"I\"; RCL \"P\"; RCL \"M\"; 12; 0; $FV; 1; -"},
        // both branches: the target once, in a local subroutine both call;
        // the else-branch's call is followed by +/-
        {"IF(A>0:X:-X)=5", "X",
         "RCL \"A\"; 0; >; IF?; GTOL 10; XEQL 12; +/-; GTOL 11; XEQL 12; RTN; 5"},
        // only the then-branch: the else-branch fails at run time
        {"IF(A>0:X:0)=5", "X", "RCL \"A\"; 0; >; IF?; GTOL 09; RAISE 5; GTOL 10; 5"},
        {"IF(A>0:0:X)=5", "X", "RCL \"A\"; 0; >; IF?; GTOL 09; 5; GTOL 10; RAISE 5"},
        // the earlier items of a sequence still run before the target
        {"SEQ(A+1:X)=5", "X", "RCL \"A\"; 1; +; DROP; 5"},
        // a name header is passed by
        {"F:A=B+C", "C", "RCL \"A\"; RCL \"B\"; -"},
    };
    for (const Case &c : cases) EXPECT_EQ(isolated(c.text, c.name), c.lines) << c.text << " for " << c.name;
}

// The deepest trees the parser builds (chains of operators are read without
// recursion) go through every recursive walk on a small stack: code
// generation, isolation with its copies, the isolated form's code and the
// freeing of both trees.
TEST_F(EqnIsolate, TheDeepestTreesAreWalkedOnASmallStack) {
    struct Chain {
        const char *link;
        const char *first_lines;
    } chains[] = {
        {"+A", "RCL \"B\"; RCL \"A\"; -; "},
        {"*A", "RCL \"B\"; RCL \"A\"; /; "},
        {"^2", "RCL \"B\"; 2; 1/X; Y^X; "},
    };
    auto chain_of = [](const char *link, int links) {
        std::string text = "X";
        for (int i = 0; i < links; i++) text += link;
        return text + "=B";
    };
    for (const Chain &c : chains) {
        const std::string text = chain_of(c.link, EQN_MAX_DEPTH - 2);   // the "=" is one level more
        std::string lines;
        run_on_small_stack([&] { lines = isolated(text, "X"); });
        EXPECT_EQ(lines.substr(0, std::strlen(c.first_lines)), c.first_lines) << c.link << ": " << lines.substr(0, 60);
        EXPECT_EQ(isolated(chain_of(c.link, EQN_MAX_DEPTH - 1), "X").substr(0, 60), "ERR") << c.link << ": one level too deep";
    }
}

TEST_F(EqnIsolate, NoDirectSolution) {
    struct Case {
        const char *text, *name;
    } cases[] = {
        {"X*X=4", "X"},                   // two uses
        {"X+X=3", "X"},
        {"ABS(X)=3", "X"},                // not invertible
        {"A=B+C", "D"},                   // not used
        {"IF(A>0:X*X:0)+X=5", "X"},       // a branch uses X twice
        {"IF(X>0:1:2)=5", "X"},           // in the condition
        {"X_\"m\"=A_\"m\"+X", "X"},
        {"UNIT(A:X)=B", "X"},             // the unit operand
        {"DDAYS(X:A:1)=B", "X"},
        {"PV(N:I:M:F:X:0)=P", "X"},       // P/YR and BEGIN cannot be solved for
        {"PV(X:I:M:F:12:0)=P+X", "X"},
        {"{X:1}=A", "X"},
        {"ITEM(X:1)=A", "X"},
    };
    for (const Case &c : cases) {
        EquationValue *eq = make(c.text);
        ASSERT_NE(eq, nullptr) << c.text;
        const long live = mem_live_blocks();
        EXPECT_EQ(solved(eq, c.name), nullptr) << c.text;
        EXPECT_EQ(mem_live_blocks(), live) << c.text;
        val_free(eq);
    }
    // not an equation at all
    Value *s = val_new_string("X", 1);
    EXPECT_EQ(eqn_solve_directly(s, "X", 1), nullptr);
    val_free(s);
}

// The source's tree is only read: copies go into the isolated form.
TEST_F(EqnIsolate, SourceTreeUnchanged) {
    EquationValue *eq = make("IF(A>0:X:-X)=SIN(B)*C");
    std::string before, after;
    eq->eqn->tree->dump(&before);
    const std::string listing = eqn_joined(eqn_listing(eq->eqn->slot));
    Value *v = solved(eq, "X");
    ASSERT_NE(v, nullptr);
    eq->eqn->tree->dump(&after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(eqn_joined(eqn_listing(eq->eqn->slot)), listing);
    val_free(v);
    val_free(eq);
}

TEST_F(EqnIsolate, TheIsolatedRecord) {
    EquationValue *eq = make("A=B+C");
    EquationValue *v = val_equation(solved(eq, "B"));
    ASSERT_NE(v, nullptr);
    const EqnRecord *r = v->eqn;
    EXPECT_TRUE(r->isolated);
    EXPECT_EQ(r->refcount, 1);
    EXPECT_EQ(r->text_length, 0);
    EXPECT_EQ(r->text, nullptr);
    EXPECT_EQ(r->line_map, nullptr);
    EXPECT_EQ(r->tree, nullptr) << "compiled once, then the tree goes";
    EXPECT_NE(r->slot, eq->eqn->slot);
    EXPECT_FALSE(r->mode_given);
    val_free(v);
    val_free(eq);

    // B = the expression: the text stays, so errors point into it
    eq = make("B=A*2");
    v = val_equation(solved(eq, "B"));
    ASSERT_NE(v, nullptr);
    r = v->eqn;
    EXPECT_TRUE(r->isolated);
    EXPECT_FALSE(r->compat_mode);
    ASSERT_EQ(r->text_length, 5);
    EXPECT_EQ(std::string(r->text, 5), "B=A*2");
    ASSERT_NE(r->line_map, nullptr);
    // RCL "A" comes from position 2 of the text, the * from 3
    // the copied side's lines point where the source's same lines do (the
    // source has RCL "B" in front of them)
    EXPECT_EQ(eqn_find_text_pos(r->line_map, 2), 2);
    for (int line = 2; line <= 4; line++)
        EXPECT_EQ(eqn_find_text_pos(r->line_map, line), eqn_find_text_pos(eq->eqn->line_map, line + 1)) << line;
    val_free(v);
    val_free(eq);

    // the source's mode goes over ("A*2" is one name there)
    eq = make("B=A*2", true);
    v = val_equation(solved(eq, "B"));
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->eqn->compat_mode);
    EXPECT_EQ(eqn_joined(eqn_listing(v->eqn->slot)), "FSTART; RCL \"A*2\"; END");
    val_free(v);
    val_free(eq);
}

// An isolated form is never handed out for its text: making the source text
// again gives the source's program, with the isolated form still alive.
TEST_F(EqnIsolate, TheSourceTextGivesTheSource) {
    EquationValue *eq = make("B=A*2");
    const int source_slot = eq->eqn->slot;
    EquationValue *v = val_equation(solved(eq, "B"));
    ASSERT_NE(v, nullptr);
    EquationValue *again = make("B=A*2");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->eqn->slot, source_slot);
    val_free(eq);
    val_free(again);
    // with the source gone, a fresh record is made, not the isolated one
    EquationValue *fresh = make("B=A*2");
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->eqn, v->eqn);
    EXPECT_FALSE(fresh->eqn->isolated);
    EXPECT_EQ(eqn_joined(eqn_listing(fresh->eqn->slot)), "FSTART; RCL \"B\"; RCL \"A\"; 2; *; -; END");
    // and an empty text is no equation, not the text-less isolated form
    EquationValue *w = val_equation(solved(fresh, "A"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(make(""), nullptr);
    val_free(w);
    val_free(fresh);
    val_free(v);
}

// Every allocation of the direct solution failing in turn: no result and
// nothing left behind; past the last one the same lines as without failures.
TEST_F(EqnIsolate, OutOfMemoryLeavesNothing) {
    struct Case {
        const char *text, *name;
    } cases[] = {
        {"A=B+C", "B"},
        {"B=A*2", "B"},                   // text and line map copied
        {"IF(A>0:X:-X)=5", "X"},          // shared subroutine
        {"DATE(D0:X)=SIN(D)", "X"},
        {"P=PV(X:I:M:F:12:0)", "X"},
        {"X^2=Y", "X"},
    };
    for (const Case &c : cases) {
        const std::string expected = isolated(c.text, c.name);
        EquationValue *eq = make(c.text);
        ASSERT_NE(eq, nullptr);
        bool done = false;
        for (long n = 1; n < 2000 && !done; n++) {
            const long live = mem_live_blocks();
            mem_fail_at(n);
            Value *v = solved(eq, c.name);
            done = mem_alloc_calls() < n;   // the failure was never reached
            mem_fail_at(0);
            if (v == nullptr) {
                EXPECT_EQ(mem_live_blocks(), live) << c.text << " failing at " << n;
                EXPECT_FALSE(done) << c.text;
                continue;
            }
            // a line map that could not be made only costs the text
            std::string s = eqn_joined(eqn_listing(val_equation(v)->eqn->slot));
            EXPECT_EQ(s, "FSTART; " + expected + "; END") << c.text << " failing at " << n;
            val_free(v);
            EXPECT_EQ(mem_live_blocks(), live) << c.text << " failing at " << n;
        }
        EXPECT_TRUE(done) << c.text;
        val_free(eq);
    }
}

}  // namespace
