// The equation lexer: token texts and start positions in both modes, number
// validity and the leading mode prefix.
#include <gtest/gtest.h>

#include <string>

#include "equations/eqn_lexer.h"

namespace {

// All tokens of a text as "tok@start|tok@start..."; "!" marks a failure.
std::string lex_all(const std::string &text, bool comp, bool *mode_given = nullptr,
                    bool *final_comp = nullptr) {
    EquationLexer lx;
    lex_create(&lx, text.data(), static_cast<int>(text.size()), comp);
    // Both are read before the first token is fetched: a mode prefix is already dealt with when
    // lex_create returns.
    if (mode_given) *mode_given = lx.mode_given;
    if (final_comp) *final_comp = lx.compat_mode;
    std::string out;
    // The bound turns a lexer that never reaches its end into a failed comparison, with "..."
    // appended, instead of a hanging test.
    for (int guard = 0; guard < 100; guard++) {
        std::string tok;
        // No token can start at -7, so a start that was never set shows in the result.
        int start = -7;
        if (!lex_next_token(&lx, &tok, &start)) {
            EXPECT_TRUE(tok.empty());
            return out + "!";
        }
        // The end is a successful call with an empty token, placed at the text's length even after
        // trailing blanks: three blanks end at 3.
        if (tok.empty()) {
            EXPECT_EQ(start, static_cast<int>(text.size()));
            return out;
        }
        std::string shown;
        // Unsigned, so that codes from 128 up do not compare as negative and get printed as
        // control codes.
        for (unsigned char c : tok) {
            if (c < 32) shown += "\\" + std::to_string(c);
            else shown += static_cast<char>(c);
        }
        if (!out.empty()) out += "|";
        out += shown + "@" + std::to_string(start);
    }
    return out + "...";
}

// The text is a plain C string, so one containing a zero byte cannot be a row and is checked after
// the table.
struct LexCase {
    const char *text;
    bool comp;
    const char *tokens;
};

TEST(EqnLexer, TokensTable) {
    // The lengths are explicit because the zero byte in div would otherwise end the string after
    // "A". The escapes are octal and take at most three digits: "1\0305" is "1", code 24, "5".
    const std::string times("A\001B", 3), div("A\000B", 3), le("A\tB", 3), ge("A\013B", 3),
        ne("A\014B", 3), pow30("A\036B", 3), e24("1\0305", 3);
    const LexCase cases[] = {
        {"A*B", false, "A@0|*@1|B@2"},
        {"A*B", true, "A*B@0"},
        {"X!=Y", false, "X@0|<>@1|Y@3"},
        {"X!=Y", true, "X!@0|=@2|Y@3"},
        {"A<=B>=C<>D<E>F", false, "A@0|<=@1|B@3|>=@4|C@6|<>@7|D@9|<@10|E@11|>@12|F@13"},
        {"  A  +   B ", false, "A@2|+@5|B@9"},
        {"1.5", false, "1.5@0"},
        {"1,5", false, "1,5@0"},
        {".5", false, ".5@0"},
        {"5.", false, "5.@0"},
        {"1E5 1e5", false, "1E5@0|1e5@4"},
        {"1E-5+2", false, "1E-5@0|+@4|2@5"},
        {"2X", false, "2@0|X@1"},
        {"X2.5,1", false, "X2.5,1@0"},
        {".", false, "!"},
        {"1.2.3", false, "!"},
        {"1E", false, "!"},
        {"1E+", false, "!"},
        {"A+1E", false, "A@0|+@1!"},
        {"(A:B)^C_D", false, "(@0|A@1|:@2|B@3|)@4|^@5|C@6|_@7|D@8"},
        {"{A}[B]", false, "{@0|A@1|}@2|[@3|B@4|]@5"},
        {"{A}[B]", true, "{A}[B]@0"},
        {"A+\"B\\\"C\"+D", false, "A@0|+@1|\"B\\\"C\"@2|+@8|D@9"},
        {"A\"B", false, "A\"B@0"},   // a quote inside a name is a name character
        {"\"AB", false, "!"},
        {"\"\"", false, "\"\"@0"},
        {"A;B", false, "A;B@0"},
        {"@", false, "@@0"},
        {"PI*SIN(X)", false, "PI@0|*@2|SIN@3|(@6|X@7|)@8"},
        {"", false, ""},
        {"   ", false, ""},
    };
    for (const LexCase &c : cases) EXPECT_EQ(lex_all(c.text, c.comp), c.tokens) << c.text;
    // control characters of the calculator's set
    EXPECT_EQ(lex_all(times, true), "A@0|*@1|B@2");
    EXPECT_EQ(lex_all(div, false), "A@0|/@1|B@2");
    EXPECT_EQ(lex_all(le, false), "A@0|<=@1|B@2");   // a tab is no blank
    EXPECT_EQ(lex_all(ge, false), "A@0|>=@1|B@2");
    EXPECT_EQ(lex_all(ne, false), "A@0|<>@1|B@2");
    // Code 30 comes back as itself, unlike the codes above, which become ordinary operator
    // spellings.
    EXPECT_EQ(lex_all(pow30, false), "A@0|\\30@1|B@2");
    // Code 24 stays inside the number, giving one token of three characters. The expected text
    // reads as \24 followed by the digit 5, not as code 245.
    EXPECT_EQ(lex_all(e24, false), "1\\245@0");
    EXPECT_EQ(lex_all("\200\377", false), "\200\377@0");   // high codes are name characters
}

struct PrefixCase {
    const char *text;
    bool comp_in;
    bool given;
    bool comp_out;
    const char *tokens;
};

// A prefix counts only in upper case with a colon on both sides; blanks around its parts are
// allowed. It overrides the caller's mode and yields no tokens, yet positions still count from the
// start of the whole text, so A*B after ":COMP:" is at 6. Anything else, such as ":STDX:", is read
// as ordinary tokens and leaves the mode alone.
TEST(EqnLexer, ModePrefix) {
    const PrefixCase cases[] = {
        {":COMP:A*B", false, true, true, "A*B@6"},
        {":STD:A*B", true, true, false, "A@5|*@6|B@7"},
        {" : STD : A", true, true, false, "A@9"},
        {":STDX:A", true, false, true, ":@0|STDX@1|:@5|A@6"},
        {"STD:A", false, false, false, "STD@0|:@3|A@4"},
        {":std:A", false, false, false, ":@0|std@1|:@4|A@5"},
        {":COMP", false, false, false, ":@0|COMP@1"},
        {":", true, false, true, ":@0"},
    };
    for (const PrefixCase &c : cases) {
        // Both start as the opposite of what is expected, so the checks pass only if lex_all
        // really writes them.
        bool given = !c.given, comp = !c.comp_out;
        EXPECT_EQ(lex_all(c.text, c.comp_in, &given, &comp), c.tokens) << c.text;
        EXPECT_EQ(given, c.given) << c.text;
        EXPECT_EQ(comp, c.comp_out) << c.text;
    }
}

TEST(EqnLexer, ScanStartIsBeforeTheBlanks) {
    EquationLexer lx;
    lex_create(&lx, "A   B", 5, false);
    std::string tok;
    int start;
    ASSERT_TRUE(lex_next_token(&lx, &tok, &start));
    ASSERT_TRUE(lex_next_token(&lx, &tok, &start));
    EXPECT_EQ(tok, "B");
    EXPECT_EQ(start, 4);
    // The second scan began at 1, right behind "A", though its token starts at 4 after three
    // blanks.
    EXPECT_EQ(lx.scan_start, 1);
}

TEST(EqnLexer, IdentifierClasses) {
    // The texts are empty because these two lexers only carry the mode that the character classes
    // depend on.
    EquationLexer std_lx, comp_lx;
    lex_create(&std_lx, "", 0, false);
    lex_create(&comp_lx, "", 0, true);
    EXPECT_TRUE(lex_is_identifier(&std_lx, "A1.2"));
    EXPECT_FALSE(lex_is_identifier(&std_lx, "1A"));
    EXPECT_FALSE(lex_is_identifier(&std_lx, "A*B"));
    EXPECT_TRUE(lex_is_identifier(&comp_lx, "A*B"));
    EXPECT_FALSE(lex_is_identifier(&comp_lx, ""));
    EXPECT_FALSE(lex_is_identifier(&comp_lx, "A B"));
    // Each of these characters can begin a name in compat mode but not in the standard one.
    for (unsigned char c : std::string("*/[]{}!_")) {
        EXPECT_FALSE(lex_is_identifier_start(&std_lx, c)) << c;
        EXPECT_TRUE(lex_is_identifier_start(&comp_lx, c)) << c;
    }
    // A comma may continue a name but not begin one, which is why "X2.5,1" is a single token.
    EXPECT_TRUE(lex_is_identifier_char(&std_lx, ','));
    EXPECT_FALSE(lex_is_identifier_start(&std_lx, ','));
}

}  // namespace
