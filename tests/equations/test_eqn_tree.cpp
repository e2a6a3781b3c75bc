// Operations on the parsed tree: variable lists, occurrence counts, copies
// and the split into sides.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "equations/eqn_data.h"

namespace {

// Parses equation text into Evaluator trees and checks what the tree operations report, with
// nothing evaluated. The tests take a tree from tree_of, which gives the parser's raw pointer to a
// unique_ptr, then compare name lists, use counts or the dumped text with literals. A text that
// does not parse records a failure and yields an empty pointer, so a test that goes on must check
// the pointer before using it.
std::unique_ptr<Evaluator> tree_of(const std::string &text, bool comp = false) {
    // The parser takes the mode by address, so it gets a local to work on; what it leaves there
    // and in given is not looked at.
    bool mode = comp, given;
    int pos = 0;
    Evaluator *t = parse_equation_text(text.data(), static_cast<int>(text.size()), &mode, &given, &pos);
    EXPECT_NE(t, nullptr) << text << " fails at " << pos;
    return std::unique_ptr<Evaluator>(t);
}

// Keeps the order of the list, so a comparison checks the order of the names as well as the set.
// An empty list gives an empty string.
std::string joined(const EqnNames &names) {
    std::string out;
    for (const std::string &n : names) out += (out.empty() ? "" : ",") + n;
    return out;
}

std::string dump(const Evaluator *e) {
    std::string out;
    e->dump(&out);
    return out;
}

TEST(EqnTree, GatherNames) {
    const struct {
        const char *text;
        const char *names;
    } cases[] = {
        {"A+B*A", "A,B"},
        {"F(P:Q):Q+R", "P,Q,R"},
        {"ANGLE(B)", "B"},
        {"MAX(A:B:A)", "A,B"},
        {"IF(S(B):G(A):0)", ""},
        {"L(A:2*B)", "B"},
        {"LL(A:3:A*B)", "B"},
        {"LL(A:A:A)", "A"},   // the value is read before the local exists
        {"\x05(I:1:N:1:I*X)", "N,X"},
        {"\x03(X*K:X:A:B:C)", "K,A,B,C"},
        {"ITEM(M:I:J)+M[K]", "I,J,K"},
        {"FLOW(CF:N)", "N"},
        {"STACK[N]+REGX+PI", "N"},
        {"IF(A<B:C:D)", "A,B,C,D"},
        {"FOR(I:I<N:I+1:X)", "I,N,X"},
        {"{A:[[B:C]:[A]]}", "A,B,C"},
        {"PV(N:I:P:F:B:E)", "N,I,P,F,B,E"},
        {"XEQ(P:A)+EVALN(Q:B)+F(C)", "A,B,C"},
        {"SEQ(A:L(B:C):B)", "A,C,B"},
        {"X=\"s\"+1", "X"},
    };
    for (const auto &c : cases) {
        auto t = tree_of(c.text);
        // The parse failure is already recorded, so the rest of the table still runs.
        if (!t) continue;
        EqnNames vars, locals;
        t->gather_names(&vars, &locals);
        EXPECT_EQ(joined(vars), c.names) << c.text;
        // The walk uses locals as a working list and must take back whatever it adds, or a name
        // bound in one part would hide a variable of the same name in a later one.
        EXPECT_TRUE(locals.empty()) << c.text;
    }
}

// Names already in locals on entry count as bound, so A+B with A given leaves just B.
TEST(EqnTree, GatherSkipsOuterLocals) {
    auto t = tree_of("A+B");
    EqnNames vars, locals = {"A"};
    t->gather_names(&vars, &locals);
    EXPECT_EQ(joined(vars), "B");
}

// Zero means the name is not used as a variable, and -1 that a use sits where it cannot be
// counted. One such use decides the whole result: ABS(A)+A gives -1, not 1. Position matters: X in
// a branch of IF counts, in its condition it gives -1; the last item of SEQ counts, an earlier one
// does not. A local hides the name, so LL(A:2:A*3) has no use of A.
TEST(EqnTree, CountUses) {
    const struct {
        const char *text;
        const char *name;
        int count;
    } cases[] = {
        {"A*B", "A", 1},
        {"A*A", "A", 2},
        {"SIN(A)", "A", 1},
        {"IF(A<B:1:2)", "A", -1},
        {"IF(B<C:1:2)", "A", 0},
        {"ABS(A)+A", "A", -1},
        {"ANGLE(B)", "A", 0},
        {"-A^2/3-B=C", "A", 1},
        {"A_\"m\"", "A", 1},
        {"2_A", "A", -1},
        {"DATE(A:B)+HMSADD(A:1)", "A", 2},
        {"MAX(A:X)", "X", -1},
        {"MAX(A:B)", "X", 0},
        {"ITEM(M:2:3)", "M", -1},
        {"ITEM(M:I)", "I", -1},
        {"ITEM(M:2)", "X", 0},
        {"IF(S(A):G(A):0)", "A", 0},
        {"L(A:2*B)", "A", 0},
        {"LL(A:2:A*3)", "A", 0},
        {"LL(A:2:A*3)", "C", 0},
        {"LL(A:2:A*B)", "B", -1},
        {"LL(A:B:A*3)", "B", -1},
        {"\x05(I:1:N:1:I*X)", "I", 0},
        {"\x05(I:1:N:1:I*X)", "X", -1},
        {"\x03(X^2:X:0:1)", "X", 0},
        {"\x03(X*K:X:0:1)", "K", -1},
        {"\x03(X:X:0:B)", "B", -1},
        {"FLOW(CF:1)", "CF", -1},
        {"SEQ(L(A:2):A*X)", "X", 1},
        {"SEQ(X:1)", "X", -1},
        {"IF(C>0:X:0)+1", "X", 1},
        {"IF(A>0:X*X:0)+X", "X", -1},
        {"IF(X>0:1:2)", "X", -1},
        {"PV(X:I:P:F:1:0)", "X", 1},
        {"PV(N:I:P:F:X:0)", "X", -1},
        {"PV(X:X:P:F:1:0)", "X", 2},
        {"FOR(I:I<3:I+1:X)", "X", -1},
        {"{X}", "X", -1},
        {"[X]", "X", -1},
        {"XEQ(P:X)+F(1)", "X", -1},
        {"STACK[X]", "X", -1},
        {"F(X:Y):X*Y", "X", 1},
        {"X*X=4", "X", 2},
        {"ABS(X)=3", "X", -1},
    };
    for (const auto &c : cases) {
        auto t = tree_of(c.text);
        ASSERT_TRUE(t) << c.text;
        EXPECT_EQ(t->count_uses(c.name), c.count) << c.text << " for " << c.name;
    }
}

// The left side comes first only if it uses the name exactly once; otherwise the right side does,
// even when the name is in neither. For A, A+1=B has one use on the left and keeps its order,
// while A*A=B has two and is swapped. Without an equals sign the whole expression is first and
// there is no second.
TEST(EqnTree, SplitSides) {
    const struct {
        const char *text;
        const char *name;
        const char *first;
        const char *second;
    } cases[] = {
        {"A+1=B", "B", "B", "Sum(A,1)"},
        {"A+1=B", "A", "Sum(A,1)", "B"},
        {"A+1=B", "Z", "B", "Sum(A,1)"},
        {"A*A=B", "A", "B", "Product(A,A)"},   // only a single use picks the left side
        {"F(X):X=2", "X", "X", "2"},
        {"A+1", "A", "Sum(A,1)", "-"},
    };
    for (const auto &c : cases) {
        auto t = tree_of(c.text);
        if (!t) continue;
        // Neither side is deleted here, and both are dumped while t is still alive.
        Evaluator *first = nullptr, *second = nullptr;
        t->split_sides(c.name, &first, &second);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(dump(first), c.first) << c.text;
        EXPECT_EQ(second ? dump(second) : "-", c.second) << c.text;
    }
}

// Similar queries differ by node: G(X) has a value name but no variable name, and -2 is a negation
// applied to 2, so it is not a constant. A tag without parentheses has a null parameter list,
// whereas a missing name is an empty string.
TEST(EqnTree, QueriesOfTheNodes) {
    auto tag = tree_of("F(X:Y):X");
    EXPECT_EQ(tag->equation_name(), "F");
    ASSERT_NE(tag->parameter_names(), nullptr);
    EXPECT_EQ(joined(*tag->parameter_names()), "X,Y");
    EXPECT_EQ(tree_of("F:X")->parameter_names(), nullptr);
    EXPECT_EQ(tree_of("X")->variable_name(), "X");
    EXPECT_EQ(tree_of("X")->value_name(), "X");
    EXPECT_EQ(tree_of("G(X)")->value_name(), "X");
    EXPECT_EQ(tree_of("G(X)")->variable_name(), "");
    EXPECT_EQ(tree_of("L(X:1)")->value_name(), "X");
    EXPECT_EQ(tree_of("L(M[1]:1)")->value_name(), "");
    EXPECT_TRUE(tree_of("\"s\"")->is_text());
    EXPECT_FALSE(tree_of("S")->is_text());
    EXPECT_TRUE(tree_of("2")->is_constant());
    EXPECT_FALSE(tree_of("-2")->is_constant());
    EXPECT_TRUE(tree_of("S(X)")->yields_truth_value());
    EXPECT_FALSE(tree_of("X")->as_store_target());
}

// Copies are deep: deleting either tree leaves the other whole.
TEST(EqnTree, CopyIsIndependent) {
    // The last text writes its control character in octal because an octal escape ends after three
    // digits; in hexadecimal the C after it would be read as part of the escape.
    const char *texts[] = {
        "F(X:Y):IF(A<B AND NOT C=D:SIN(X)*{1:\"a\"}:[[1:2]:[3:Y]])",
        "FOR(I:I<3:I+1:IF(I>1:BREAK:CONTINUE):I)+\x05(J:1:N:1:FOR(K:K<J:K+1:BREAK))",
        "\x03(X^2:X:0:1:ACC)+LL(A:1:A)+L(M[1:2]:3)+L(Z:4)+STACK[N]+REGY",
        "PV(N:I:P:F:1:0)+MAX()+XEQ(P:1)+EVALN(Q)+SEQ(A:B)+FLOW(C:1)+#T(C:2)+G(A)+IF(S(B):1:0)",
        "ANGLE(A)+RADIUS(A:B)+RND(A:1)+TRN(A:1)+SPPV(1:2)+UNIT(1:\"m\")+3_\"s\"+MROWS(M)+HEAD(L)",
        ":COMP:A*B\001C",
    };
    for (const char *text : texts) {
        auto original = tree_of(text);
        if (!original) continue;
        std::string before = dump(original.get());
        std::unique_ptr<Evaluator> copy(original->copy_tree(nullptr));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(dump(copy.get()), before) << text;
        EXPECT_EQ(copy->text_position(), original->text_position());
        copy.reset();
        EXPECT_EQ(dump(original.get()), before) << text;   // still whole (ASan watches the reads)
        // The first copy is gone, so a new one is needed to test the other direction, where the
        // original is deleted and the copy must survive.
        std::unique_ptr<Evaluator> second(original->copy_tree(nullptr));
        original.reset();
        EXPECT_EQ(dump(second.get()), before) << text;
    }
}

// A copied BREAK is bound to the copy of its own loop, not the original.
TEST(EqnTree, CopiedBreakBindsToTheCopiedLoop) {
    auto original = tree_of("FOR(I:I<3:I+1:BREAK:CONTINUE)");
    auto *loop = dynamic_cast<For *>(original.get());
    ASSERT_NE(loop, nullptr);
    // Stops the test here if the body is not two items long, since both are indexed below.
    ASSERT_EQ(loop->body.size(), 2u);
    EXPECT_EQ(dynamic_cast<Break *>(loop->body[0])->loop, loop);
    EXPECT_EQ(dynamic_cast<Continue *>(loop->body[1])->loop, loop);
    std::unique_ptr<Evaluator> copy(original->copy_tree(nullptr));
    auto *copied = dynamic_cast<For *>(copy.get());
    ASSERT_NE(copied, nullptr);
    // The original is still alive, so a wrong binding would point at a valid loop and go unnoticed
    // without comparing addresses.
    EXPECT_EQ(dynamic_cast<Break *>(copied->body[0])->loop, copied);
    EXPECT_EQ(dynamic_cast<Continue *>(copied->body[1])->loop, copied);
}

// The dump marks ITEM as a target when it is the place L stores to, so a copy that lost the flag
// would show different text.
TEST(EqnTree, CopyKeepsTheStoreTargetFlag) {
    auto original = tree_of("L(ITEM(M:1):2)");
    std::unique_ptr<Evaluator> copy(original->copy_tree(nullptr));
    EXPECT_EQ(dump(copy.get()), "Ell[](Item[M target](1),2)");
}

}  // namespace
