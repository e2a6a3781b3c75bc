// Equation text read into the node tree: precedence, both modes, prefixes
// and headers, the built-ins with their argument counts, and the error
// position of each failure.
#include <gtest/gtest.h>

#include <string>

#include "equations/eqn_data.h"
#include "equations/eqn_parser.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "small_stack.h"

namespace {

// The tree as text, or "ERR@position".
std::string parsed(const std::string &text, bool comp = false, bool *comp_out = nullptr,
                   bool *given = nullptr) {
    bool mode = comp, mode_given = false;
    int pos = -5;
    Evaluator *tree = parse_equation_text(text.data(), static_cast<int>(text.size()), &mode, &mode_given, &pos);
    if (comp_out) *comp_out = mode;
    if (given) *given = mode_given;
    if (tree == nullptr) return "ERR@" + std::to_string(pos);
    std::string out;
    tree->dump(&out);
    delete tree;
    return out;
}

struct ParseCase {
    const char *text;
    const char *tree;
};

void check(const ParseCase *cases, size_t n, bool comp) {
    for (size_t i = 0; i < n; i++) EXPECT_EQ(parsed(cases[i].text, comp), cases[i].tree) << cases[i].text;
}

TEST(EqnParser, Precedence) {
    const ParseCase cases[] = {
        {"A+B*C", "Sum(A,Product(B,C))"},
        {"A-B-C", "Difference(Difference(A,B),C)"},
        {"A/B*C", "Product(Quotient(A,B),C)"},
        {"-A^2", "Negative(Power(A,2))"},
        {"-A*B", "Negative(Product(A,B))"},
        {"A^B^C", "Power(Power(A,B),C)"},
        {"A*-B", "Product(A,Negative(B))"},
        {"A*-B^2", "Product(A,Power(Negative(B),2))"},   // A times B squared, as the levels give it
        {"A^-B^2", "Power(Power(A,Negative(B)),2)"},
        {"+A*B", "Product(A,B)"},
        {"--A", "Negative(Negative(A))"},
        {"A-+B", "Difference(A,B)"},
        {"(A+B)*C", "Product(Sum(A,B),C)"},
        {"A\x1e" "2", "Power(A,2)"},
        {"A=B+1", "Equation(A,Sum(B,1))"},
        {"2_\"m\"", "Unit(2,\"m\")"},
        {"A_B^2", "Power(Unit(A,B),2)"},
        {" A + B ", "Sum(A,B)"},
    };
    check(cases, sizeof cases / sizeof cases[0], false);
}

TEST(EqnParser, Failures) {
    const ParseCase cases[] = {
        {"A=B=C", "ERR@3"},
        {"(A=B)", "ERR@2"},
        {"A<B", "ERR@1"},
        {"A AND B", "ERR@2"},
        {"NOT A", "ERR@4"},
        {"IF(A:1:2)", "ERR@4"},
        {"1+(A<B)", "ERR@4"},
        {"SIN(X:Y)", "ERR@5"},
        {"F():X", "ERR@3"},
        {"A B", "ERR@2"},
        {"A  B", "ERR@3"},
        {"", "ERR@0"},
        {"A+", "ERR@2"},
        {"(A", "ERR@2"},
        {"A)", "ERR@1"},
        {"1.2.3", "ERR@0"},
        {"\"AB", "ERR@0"},
        {"9E99999", "ERR@0"},
        {"1234567890123456789012345678901234567", "ERR@0"},
        {"[]", "ERR@1"},
        {"[[]]", "ERR@2"},
        {"[[1]:[[2]]]", "ERR@6"},    // at the nested "["
        {"{1:2", "ERR@4"},           // an unclosed list, not a header named "{1"
        {"({1:2)", "ERR@5"},
        {"{1;2}", "ERR@2"},
        {"BREAK", "ERR@5"},   // the token after a name is read before the name fails
        {"FOR(I:I<3:I+1:{BREAK})", "ERR@20"},
        {"\x05(I:1:3:1:BREAK)", "ERR@15"},
        {"SIN()", "ERR@4"},
        {"COMB(1)", "ERR@6"},
        {"ANGLE(1:2:3)", "ERR@9"},
        {"L(2:3)", "ERR@2"},
        {"G(2)", "ERR@2"},
        {"IF(A<B:1)", "ERR@8"},
        {"IF(A<B:C<D:1)", "ERR@8"},
        {"NOT NOT A", "ERR@4"},
        {"A*", "ERR@2"},
        {"@", "@"},
        {"*", "ERR@0"},
        {":STD:A B", "ERR@7"},
    };
    check(cases, sizeof cases / sizeof cases[0], false);
}

TEST(EqnParser, BooleanContexts) {
    const ParseCase cases[] = {
        {"IF(A<B AND C>D:1:2)", "If(And(CompareLT(A,B),CompareGT(C,D)),1,2)"},
        {"IF((A<B) OR C=D:1:2)", "If(Or(CompareLT(A,B),CompareEQ(C,D)),1,2)"},
        {"IF(NOT A<>B XOR A<=B:1:2)", "If(Xor(Not(CompareNE(A,B)),CompareLE(A,B)),1,2)"},
        // NOT takes one comparison, ahead of AND and OR
        {"IF(NOT A<B AND C>D:1:2)", "If(And(Not(CompareLT(A,B)),CompareGT(C,D)),1,2)"},
        {"IF(NOT A<B OR C>D:1:2)", "If(Or(Not(CompareLT(A,B)),CompareGT(C,D)),1,2)"},
        {"IF(A>=B:1:2)", "If(CompareGE(A,B),1,2)"},
        {"IF(A!=B:1:2)", "If(CompareNE(A,B),1,2)"},
        {"IF(REAL?(X):X:0)", "If(TypeTest[REAL?](X),X,0)"},
        {"IF(S(X):1:0)", "If(Ess[X],1,0)"},
    };
    check(cases, sizeof cases / sizeof cases[0], false);
}

TEST(EqnParser, Literals) {
    const ParseCase cases[] = {
        {"[1:2:3]", "Array[vector]([1,2,3])"},
        {"[[1:2]:[3:4]]", "Array[matrix]([1,2],[3,4])"},
        {"[[1:2]:[3]]", "Array[matrix]([1,2],[3])"},
        {"{}", "List()"},
        {"{A:\"x\":{1}}", "List(A,\"x\",List(1))"},
        {"\"a\\\"b\"", "\"a\"b\""},
        {"STACK[2]", "Register(2)"},
        {"STACK[2:3]", "Register(2)"},
        {"X[1:2]", "Item[X](1,2)"},
        {"X[I]", "Item[X](I)"},
        {"PI+\x07", "Sum(RecallFunction[PI],RecallFunction[PI])"},
        {"RAN#*CDATE-CTIME", "Difference(Product(RecallFunction[RAN],RecallFunction[DATE]),RecallFunction[TIME])"},
        {"NEWLIST", "RecallFunction[NEWLIST]"},
        {"WMEAN+MEANX+SDEVY", "Sum(Sum(RecallFunction[WMEAN],RecallOneOfTwoFunction[MEAN X]),RecallOneOfTwoFunction[SDEV Y])"},
        {"\x05XY", "RecallFunction[\x05XY]"},
        {"REGX+REGT+LASTX", "Sum(Sum(Register[1],Register[4]),Register[0])"},
    };
    check(cases, sizeof cases / sizeof cases[0], false);
    // both radix marks read as the radix mark, whatever flag 28 says
    const ParseCase numbers[] = {
        {"1.5+.5+5.", "Sum(Sum(1.5,0.5),5)"},
        {"1,5", "1.5"},
        {"2E3+2e3", "Sum(2\x18" "3,2\x18" "3)"},
        {"2\x18" "3", "2\x18" "3"},
        {"1E-2", "0.01"},
    };
    uint8_t saved = flag_byte(FLAG_DECIMAL_POINT);
    for (uint8_t f : {0, 1}) {
        flag_put(FLAG_DECIMAL_POINT, f);
        for (const ParseCase &c : numbers) {
            std::string want = c.tree;
            if (!f)
                for (char &ch : want)
                    if (ch == '.') ch = ',';
            EXPECT_EQ(parsed(c.text), want) << c.text << " flag " << int(f);
        }
    }
    flag_put(FLAG_DECIMAL_POINT, saved);
}

TEST(EqnParser, CompatibilityModeNames) {
    const struct {
        std::string text;
        const char *tree;
    } cases[] = {
        {"A*B", "A*B"},
        {"A\001B", "Product(A,B)"},
        {std::string("A\000B", 3), "Quotient(A,B)"},
        {"X[1]", "X[1]"},
        {"X!=Y", "Equation(X!,Y)"},
        {"{A}", "{A}"},
        {"A_B", "A_B"},
        {"IF(A<B:X*Y:Z)", "If(CompareLT(A,B),X*Y,Z)"},
    };
    for (const auto &c : cases) EXPECT_EQ(parsed(c.text, true), c.tree) << c.text;
}

TEST(EqnParser, PrefixesAndHeaders) {
    bool comp, given;
    EXPECT_EQ(parsed(":COMP:A*B", false, &comp, &given), "A*B");
    EXPECT_TRUE(comp);
    EXPECT_TRUE(given);
    EXPECT_EQ(parsed(":STD:A*B", true, &comp, &given), "Product(A,B)");
    EXPECT_FALSE(comp);
    EXPECT_TRUE(given);
    EXPECT_EQ(parsed("A*B", true, &comp, &given), "A*B");
    EXPECT_TRUE(comp);
    EXPECT_FALSE(given);
    EXPECT_EQ(parsed("F:STD:A*B", true, &comp, &given), "NameTag[F](Product(A,B))");
    EXPECT_FALSE(comp);
    EXPECT_TRUE(given);
    EXPECT_EQ(parsed("F:COMP:A*B", false, &comp, &given), "NameTag[F](A*B)");
    EXPECT_TRUE(comp);
    const ParseCase cases[] = {
        {"F(X:Y):X*Y", "NameTag[F(X:Y)](Product(X,Y))"},
        {"F:A+1", "NameTag[F](Sum(A,1))"},
        {"F*G(X):X", "NameTag[F*G(X)](X)"},   // a header name may hold COMP characters
        {"F(X):A=B", "NameTag[F(X)](Equation(A,B))"},
        {"F(X:):X", "ERR@4"},
        {"F(X)", "Call[F](X)"},
        {"F()", "Call[F]()"},
        {"F(X) :X", "NameTag[F(X)](X)"},
    };
    check(cases, sizeof cases / sizeof cases[0], false);
}

// Where a text that may or may not start with a header fails: the larger
// position of the two readings, and a literal's opening bracket never
// starts a header name in standard mode.
TEST(EqnParser, HeaderErrorPositions) {
    const ParseCase std_cases[] = {
        {"{1:2", "ERR@4"},
        {"{1:2}", "List(1,2)"},
        {"{A}:B", "ERR@3"},             // trailing ":" after the list
        {"[1:2", "ERR@4"},
        {"[1:2]", "Array[vector]([1,2])"},
        {"[[1]:[[2]]]", "ERR@6"},
        {"[A]:1", "ERR@3"},
        {"F:{1:2", "ERR@6"},            // a header, then the unclosed list
        {"F(X):[1:2", "ERR@9"},
        {"F(X:Y):X+", "ERR@9"},
        {"F(X:Y:X", "ERR@7"},           // no header: the call's arguments run to the end
        {"F(1):X", "ERR@4"},            // a number is no parameter: F(1) is a call, ":" trails
        {"F(X)):X", "ERR@4"},
        {"F::X", "ERR@2"},              // header F, then ":X" is no expression
        {"A{1:2}", "ERR@5"},            // header "A{1" (a "{" inside a name), then "}" trails
    };
    for (const ParseCase &c : std_cases) EXPECT_EQ(parsed(c.text), c.tree) << c.text;
    const ParseCase comp_cases[] = {
        {"{1:2", "NameTag[{1](2)"},     // in compatibility mode "{1" is a name like any other
        {"[A]:1", "NameTag[[A]](1)"},
    };
    for (const ParseCase &c : comp_cases) EXPECT_EQ(parsed(c.text, true), c.tree) << c.text;
}

TEST(EqnParser, BuiltinsAndTheirArgumentCounts) {
    const ParseCase cases[] = {
        {"SIN(X)+ATANH(X)", "Sum(InvertibleUnaryFunction[SIN/ASIN](X),InvertibleUnaryFunction[ATANH/TANH](X))"},
        {"DEG(X)", "InvertibleUnaryFunction[\x0f" "DEG/\x0f" "RAD](X)"},
        {"LNP1(X)", "InvertibleUnaryFunction[LN1+X/E^X-1](X)"},
        {"INV(X)", "InvertibleUnaryFunction[1/X/1/X](X)"},
        {"BNEG(X)", "InvertibleUnaryFunction[BASE+/-/BASE+/-](X)"},
        {"FACT(X)", "UnaryFunction[N!](X)"},
        {"S\x0fN(X)", "UnaryFunction[S\x0fN](X)"},
        {"INT(X)", "Int(X)"},
        {"MROWS(M)+SIZEC(M)", "Sum(Size[R](M),SizeC(M))"},
        {"SGN(X)", "Sgn(X)"},
        {"HEAD(L)+TAIL(L)", "Sum(HeadOrTail[HEAD](L),HeadOrTail[TAIL](L))"},
        {"COMB(5:2)", "Comb(5,2)"},
        {"TRN(X:2)", "Rnd[TRN](X,2)"},
        {"RND(X:2)", "Rnd[RND](X,2)"},
        {"DATE(D:3)", "Date(D,3)"},
        {"HMSSUB(A:B)", "Hmssub(A,B)"},
        {"SPFV(I:N)", "BinaryFunction[SPFV](I,N)"},
        {"UNIT(2:\"m\")", "Unit(2,\"m\")"},
        {"ANGLE(B)", "Angle(B)"},
        {"RADIUS(A:B)", "Radius(A,B)"},
        {"DDAYS(A:B:1)", "Ddays(A,B,1)"},
        {"MIN()", "Min()"},
        {"MAX(A:B:C)", "Max(A,B,C)"},
        {"APPEND(L:1:2)", "Append(L,1,2)"},
        {"IF(A<B:1:2)", "If(CompareLT(A,B),1,2)"},
        {"G(A)", "Gee[A]"},
        {"L(A:2*B)", "Ell[A](Product(2,B))"},
        {"L(ITEM(M:1:2):3)", "Ell[](Item[M target](1,2),3)"},
        {"L(M[1]:3)", "Ell[](Item[M target](1),3)"},
        {"LL(A:3:A*A:A+1)", "LocalEll[A](3,Product(A,A),Sum(A,1))"},
        {"ITEM(M:2:3)", "Item[M](2,3)"},
        {"POS(S:\"a\")+SUBSTR(S:1:2)", "Sum(PosOrSubstr[POS](S,\"a\"),PosOrSubstr[SUBSTR](S,1,2))"},
        {"FLOW(CF:0)+#T(CF:2)", "Sum(FlowItem[FLOW CF](0),FlowItem[#T CF](2))"},
        {"FOR(I:I<3:I+1:BREAK)", "For(I,CompareLT(I,3),Sum(I,1),Break)"},
        {"FOR(I:I<3:I+1:CONTINUE:I)", "For(I,CompareLT(I,3),Sum(I,1),Continue,I)"},
        {"\x05(I:1:N:1:I*X)", "Sigma[I](1,N,1,Product(I,X))"},
        {"\x03(X^2 :X:0:1)", "Integ[X](Subexpression[X^2 ](Power(X,2)),0,1)"},
        {"\x03(X:X:0:1:ACC)", "Integ[X](Subexpression[X](X),0,1,ACC)"},
        {"PV(N:I:P:F:1:0)", "Tvm[$PV](N,I,P,F,1,0)"},
        {"XEQ(P:1:2)", "Xeq[XEQ P](1,2)"},
        {"EVALN(E)", "Xeq[EVALN E]()"},
        {"SEQ(A:B:A+B)", "Seq[SEQ](A,B,Sum(A,B))"},
        {"VIEW(A)", "Seq[VIEW](A)"},
        {"F(2)", "Call[F](2)"},
        {"sin(X)", "Call[sin](X)"},
    };
    check(cases, sizeof cases / sizeof cases[0], false);
    const ParseCase failures[] = {
        {"SIN(1:2)", "ERR@5"},
        {"INT()", "ERR@4"},
        {"MOD(1:2:3)", "ERR@7"},
        {"DDAYS(1:2)", "ERR@9"},
        {"APPEND(L)", "ERR@8"},
        {"PV(1:2:3:4:5)", "ERR@12"},
        {"ITEM(M:1:2:3)", "ERR@10"},
        {"\x05(I:1:2:3)", "ERR@9"},
        {"\x03(X:X:0)", "ERR@7"},
        {"XEQ()", "ERR@4"},
        {"G(A:B)", "ERR@3"},
        {"LL(A:1)", "ERR@6"},
        {"FOR(I:I:1:2)", "ERR@7"},
        {"SIN(A<B)", "ERR@5"},
    };
    check(failures, sizeof failures / sizeof failures[0], false);
}

TEST(EqnParser, PositionsOfNodes) {
    bool mode = false, given;
    int pos;
    const char text[] = "F(X): X + SIN(Y)";
    Evaluator *tree = parse_equation_text(text, sizeof text - 1, &mode, &given, &pos);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->text_position(), 0);
    Evaluator *first, *second;
    tree->split_sides("X", &first, &second);
    EXPECT_EQ(first->text_position(), 8);   // the "+"
    const Sum *sum = dynamic_cast<const Sum *>(first);
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(sum->left->text_position(), 6);
    EXPECT_EQ(sum->right->text_position(), 10);
    delete tree;
}

// The deepest nesting still parses; one more level fails at its token,
// not by running out of stack.
TEST(EqnParser, NestingLimit) {
    std::string ok(EQN_MAX_DEPTH - 1, '('), deep(EQN_MAX_DEPTH + 5, '(');
    ok += "A" + std::string(EQN_MAX_DEPTH - 1, ')');
    deep += "A" + std::string(EQN_MAX_DEPTH + 5, ')');
    EXPECT_EQ(parsed(ok), "A");
    EXPECT_EQ(parsed(deep), "ERR@" + std::to_string(EQN_MAX_DEPTH));
    std::string minus(EQN_MAX_DEPTH * 3, '-');
    EXPECT_EQ(parsed(minus + "A").substr(0, 4), "ERR@");
    // a long chain of operators builds a deep tree without deep recursion
    std::string chain = "A";
    for (int i = 0; i < EQN_MAX_DEPTH * 2; i++) chain += "+A";
    std::string r = parsed(chain);
    EXPECT_EQ(r.substr(0, 4), "ERR@") << r.substr(0, 40);
    std::string flat = "MAX(A";
    for (int i = 0; i < EQN_MAX_DEPTH * 3; i++) flat += ":A";
    flat += ")";
    EXPECT_EQ(parsed(flat).substr(0, 8), "Max(A,A,");
    std::string ifs;
    for (int i = 0; i < EQN_MAX_DEPTH; i++) ifs += "IF(A<B:";
    EXPECT_EQ(parsed(ifs).substr(0, 4), "ERR@");
}

// Deep texts of each recursive form fail at one of their own tokens, on the
// main thread and on a thread with a small stack, however deep they go: the
// parser stops where the native stack would run out, before the level limit
// when the stack is smaller than the limit needs.
TEST(EqnParser, DeepTextsFailAtATokenWithoutExhaustingTheStack) {
    struct Deep {
        const char *open;   // repeated
        int times;
        char at;            // the character the error points at
    } deeps[] = {
        {"(", 1500, '('},
        {"(", 200000, '('},
        {"SIN(", 50000, 'S'},
        {"-", 300000, '-'},
        {"{", 50000, '{'},
        {"[", 50000, '['},
        {"IF(A<B:", 20000, 'A'},   // at the condition that no longer fits
        {"XEQ(F:", 20000, 'X'},
        {"2^", 100000, '2'},
    };
    for (const Deep &d : deeps) {
        std::string text;
        for (int i = 0; i < d.times; i++) text += d.open;
        text += "A";
        auto check_text = [&] {
            bool mode = false, given = false;
            int pos = -5;
            Evaluator *tree = parse_equation_text(text.data(), static_cast<int>(text.size()), &mode, &given, &pos);
            EXPECT_EQ(tree, nullptr) << d.open;
            delete tree;
            ASSERT_GE(pos, 0) << d.open << ": a parse error, not a want of memory";
            ASSERT_LT(pos, static_cast<int>(text.size())) << d.open;
            EXPECT_EQ(text[pos], d.at) << d.open << " at " << pos;
        };
        check_text();
        run_on_small_stack(check_text);
    }
}

// On a small stack a nesting that fits still parses: the budget is what
// the stack holds, not a fraction of the level limit.
TEST(EqnParser, ModerateNestingParsesOnASmallStack) {
    std::string text = std::string(100, '(') + "A" + std::string(100, ')');
    std::string sins;
    for (int i = 0; i < 30; i++) sins += "SIN(";
    sins += "A" + std::string(30, ')');
    run_on_small_stack([&] {
        EXPECT_EQ(parsed(text), "A");
        EXPECT_EQ(parsed(sins).substr(0, 24), "InvertibleUnaryFunction[");
    });
}

TEST(EqnParser, OutOfMemoryGivesMinusOneAndLeaksNothing) {
    const char text[] = "F(X:Y):IF(A<B:SIN(X)*{1:2}:[[1:2]:[3:4]])+FOR(I:I<3:I+1:BREAK)+\x05(I:1:N:1:I)";
    for (long n = 1; n < 1000; n++) {
        mem_fail_at(n);
        bool mode = false, given;
        int pos = 7;
        Evaluator *tree = parse_equation_text(text, sizeof text - 1, &mode, &given, &pos);
        long calls = mem_alloc_calls();
        mem_fail_at(0);
        if (calls < n) {   // no allocation failed: the whole tree came back
            ASSERT_NE(tree, nullptr);
            delete tree;
            break;
        }
        EXPECT_EQ(tree, nullptr) << n;
        EXPECT_EQ(pos, -1) << n;
        delete tree;
    }
}

}  // namespace
