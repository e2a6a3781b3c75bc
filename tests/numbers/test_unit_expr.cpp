// Unit expressions: parsing, the canonical text, map operations and the
// refusal of texts that do not parse (overflowing exponents included).
#include <gtest/gtest.h>

#include <string>

#include "numbers/unit_expr.h"
#include "unit_test_support.h"

namespace {

// The canonical form of a text, or "FAIL" when it does not parse.
std::string norm(const std::string &text) {
    // The marker lets a refused text also prove that unit_normalize_text leaves its output alone:
    // after a false return the string must still read "untouched", so nothing half built was
    // written into it.
    std::string out = "untouched";
    if (!unit_normalize_text(text.data(), static_cast<int32_t>(text.size()), &out)) {
        EXPECT_EQ(out, "untouched");
        return "FAIL";
    }
    return out;
}

struct Norm {
    std::string text;  // '^' is the power sign unless given as "\x5e" below
    std::string want;  // '^' likewise; "FAIL" when the text does not parse
};

// The canonical form sorts names by unsigned byte value, so \x13 comes before 'A', 'a' before 'm',
// and \x82 last. Factors with negative exponents go behind a single slash, in parentheses when
// there are several, and "1" stands in front when nothing is left above it. Stacked powers
// multiply: m^2^3 is 2 * 3 = 6, not 2 to the 8th.
TEST(UnitNormalize, Table) {
    const Norm cases[] = {
        // equivalent spellings of one unit
        {"kg*m/s^2", "kg*m/s^2"}, {"m*kg/s^2", "kg*m/s^2"}, {"kg/s^2*m", "kg*m/s^2"},
        {"m/s*kg", "kg*m/s"}, {"kg*m^2/(A*s^3)", "kg*m^2/(A*s^3)"}, {"(m*s)^2", "m^2*s^2"},
        {"m^2^3", "m^6"}, {"m*m*m", "m^3"}, {"m^2/m", "m"}, {"((m))", "m"},
        {"m ^ 2", "m^2"}, {"  m^2  ", "m^2"}, {" m * s ", "m*s"},
        {"s*A*kg", "A*kg*s"}, {"m*\x82*\x13*a*A", "\x13*A*a*m*\x82"}, {"ft*f", "f*ft"},
        // the dimensionless forms
        {"1", ""}, {"1/1", ""}, {"m/m", ""}, {"m^0", ""}, {"m^2/m^2", ""}, {"1*1", ""},
        // negative exponents and the denominator
        {"1/s", "1/s"}, {"s^-1", "1/s"}, {"m^-2", "1/m^2"}, {"1/(A*s)", "1/(A*s)"},
        {"m/s/s", "m/s^2"}, {"m/(s*kg)", "m/(kg*s)"}, {"A^2*s^4/(kg*m^2)", "A^2*s^4/(kg*m^2)"},
        {"s^-1*m^-1", "1/(m*s)"}, {"(m/s)^-2", "s^2/m^2"},
        // names with digits and the calculator's own characters
        {"inH2O", "inH2O"}, {"m2", "m2"}, {"\x11m*\x14", "\x11m*\x14"},
        // errors
        {"", "FAIL"}, {"2m", "FAIL"}, {"2*m", "FAIL"}, {"m^+2", "FAIL"}, {"m^x", "FAIL"},
        {"m*", "FAIL"}, {"()", "FAIL"}, {"m s", "FAIL"}, {"m 2", "FAIL"}, {"(m", "FAIL"},
        {"m)", "FAIL"}, {"m^", "FAIL"}, {"m^-", "FAIL"}, {"-", "FAIL"}, {"m-2", "FAIL"},
        {"m+s", "FAIL"}, {"m.s", "FAIL"}, {"m_s", "FAIL"}, {"*m", "FAIL"}, {"/s", "FAIL"},
        {"0", "FAIL"}, {"-1", "FAIL"}, {"m^1.5", "FAIL"}, {"2", "FAIL"}, {"m//s", "FAIL"},
    };
    for (const Norm &c : cases) {
        SCOPED_TRACE(c.text);
        // "FAIL" is the marker from norm() and not a unit text, so it is compared as it stands,
        // without the conversion by U().
        EXPECT_EQ(norm(U(c.text)), c.want == "FAIL" ? c.want : U(c.want));
    }
}

TEST(UnitNormalize, CalculatorOperatorsParseLikeAscii) {
    // byte 1 multiplies, byte 0 divides, byte 30 and '^' raise
    const std::string text("m\x01kg\x00s\x1e" "2", 8);
    // The text holds a zero byte, so its length of 8 is passed explicitly; a plain C string would
    // end after "kg". The digit is a separate literal because \x1e2 would be read as one hex
    // escape. Whichever operator bytes go in, the canonical text comes out with '*' and '/'.
    EXPECT_EQ(norm(text), U("kg*m/s^2"));
    EXPECT_EQ(norm("m\x5e" "2"), U("m^2"));
    EXPECT_EQ(norm(std::string("1\x00s", 3)), "1/s");
}

TEST(UnitNormalize, TheMapKeepsZeroExponents) {
    UnitMap map;
    // The length 7 counts the bytes of "m^2/m^2", with the power sign as one byte.
    ASSERT_TRUE(unit_parse_text(U("m^2/m^2").data(), 7, &map));
    ASSERT_EQ(map.entries.size(), 1u);
    EXPECT_EQ(map.entries[0].name, "m");
    // 2 - 2 leaves the entry in the map with exponent 0. Code that walks the entries must expect
    // such names; only unit_format_map drops them from the text.
    EXPECT_EQ(map.entries[0].exponent, 0);
    EXPECT_EQ(unit_format_map(map), "");
}

// Exponents may reach 2147483647 in either direction; -2147483648 is refused although an int32
// could hold it, so an accepted exponent can be negated. The limit covers results as well as
// digits: 65536 * 65536 is 2^32, -2147483647 - 1 falls one below the range, and 1073741824 +
// 1073741824 is one too many, while 1073741823 + 1073741824 just fits.
TEST(UnitNormalize, OverflowingExponentsDoNotParse) {
    const Norm cases[] = {
        {"m^2147483647", "m^2147483647"},
        {"m^-2147483647", "1/m^2147483647"},
        {"m^2147483648", "FAIL"},
        {"m^-2147483648", "FAIL"},
        {"m^99999999999999999999999", "FAIL"},
        {"m^65536^65536", "FAIL"},
        {"m^2147483647*m", "FAIL"},
        {"(m^2147483647)^-1/m", "FAIL"},
        {"m^1073741824/m^-1073741824", "FAIL"},
        {"m^1073741823/m^-1073741824", "m^2147483647"},
    };
    for (const Norm &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(norm(U(c.text)), c.want == "FAIL" ? c.want : U(c.want));
    }
}

TEST(UnitNormalize, DeepParenthesesAreRefusedNotRecursedInto) {
    // Exactly UNIT_PARSE_MAX_DEPTH levels must still parse, which fixes the limit as inclusive.
    const std::string ok = std::string(UNIT_PARSE_MAX_DEPTH, '(') + "m" + std::string(UNIT_PARSE_MAX_DEPTH, ')');
    EXPECT_EQ(norm(ok), "m");
    const std::string deep = std::string(100000, '(') + "m" + std::string(100000, ')');
    EXPECT_EQ(norm(deep), "FAIL");
}

TEST(UnitMapOps, MergeScaleAndDivide) {
    UnitMap a, b;
    ASSERT_TRUE(unit_parse_text("m*s", 3, &a));
    ASSERT_TRUE(unit_parse_text(U("kg/s^2").data(), 6, &b));
    // Merging adds exponents name by name: s^1 and s^-2 give s^-1, and kg joins as a new name.
    ASSERT_TRUE(unit_merge_maps(&a, b));
    EXPECT_EQ(unit_format_map(a), "kg*m/s");
    ASSERT_TRUE(unit_scale_exponents(&a, 4));
    EXPECT_EQ(unit_format_map(a), U("kg^4*m^4/s^4"));
    // Dividing by a negative number swaps the two sides of the slash: kg^4 becomes kg^-2 and s^-4
    // becomes s^2.
    ASSERT_TRUE(unit_divide_exponents(&a, -2));
    EXPECT_EQ(unit_format_map(a), U("s^2/(kg^2*m^2)"));
    // The exponents are now 2 and -2, which 4 does not divide evenly. A division that would leave
    // a fraction is refused, and so is a divisor of zero.
    EXPECT_FALSE(unit_divide_exponents(&a, 4));
    EXPECT_FALSE(unit_divide_exponents(&a, 0));

    UnitMap big;
    ASSERT_TRUE(unit_parse_text(U("m^2147483647").data(), 12, &big));
    EXPECT_FALSE(unit_scale_exponents(&big, 2));
    // Parsed again so that the merge starts from the full exponent, whatever the refused scaling
    // left in the map.
    ASSERT_TRUE(unit_parse_text(U("m^2147483647").data(), 12, &big));
    // Target and source are the same map here, and the doubled exponent, 4294967294, must be
    // refused.
    EXPECT_FALSE(unit_merge_maps(&big, big));
}

TEST(UnitCheck, NamesAndReducibility) {
    FakeUnitVarScope vars;
    vars.add_unit("a1", real_from_int(1), "b1");  // a cycle: a1 -> b1 -> a1
    vars.add_unit("b1", real_from_int(1), "a1");
    vars.add_unit("bad", real_from_int(1), "m*");
    // Known names are a weaker condition than reducibility: a1 and bad are found as variables, but
    // one definition runs in a circle and the other does not parse. Qm^11 has a power of ten of 30
    // * 11 = 330, beyond the range of a double, and still counts as reducible.
    struct Case { const char *text; bool names, reducible; } cases[] = {
        {"km/h", true, true}, {"kPa*m^2", true, true}, {"xyz", false, false}, {"m*", false, false},
        {"a1*m", true, false}, {"bad", true, false}, {"kbad", true, false}, {"Qm^11", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::string t = U(c.text);
        EXPECT_EQ(unit_check_names(t.data(), static_cast<int32_t>(t.size())), c.names);
        EXPECT_EQ(unit_check_reducible(t.data(), static_cast<int32_t>(t.size())), c.reducible);
    }
}

}  // namespace
