// Reduction of unit texts to base units and conversion between unit texts:
// the table of tests/data/unit_conversions.txt (GNU units: the temperature
// grid, angles in each mode, compound units, the errors), exact results of
// the decimal build, powers of ten beyond the double range, and unit
// variables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "memory/flags.h"
#include "memory/flags_own.h"
#include "numbers/unit_convert.h"
#include "ref_table.h"
#include "unit_test_support.h"

namespace {

// Reads the digits in the build's own number type. A double literal would round 0.3048 to binary
// before the decimal build saw it.
CalcReal N(const char *text) { return real_from_string(text); }

class UnitConvert : public ::testing::Test {
protected:
    void SetUp() override {
        // The flag register outlives a test, so it is cleared before and after; with all flags at
        // zero the angle mode is DEG and range errors are reported.
        std::memset(flag_register_own().bytes, 0, sizeof flag_register_own().bytes);
        real_init_constants();
    }
    void TearDown() override { std::memset(flag_register_own().bytes, 0, sizeof flag_register_own().bytes); }
    static void mode(const std::string &m) {
        flag_put(FLAG_RAD, m == "RAD");
        flag_put(FLAG_GRAD, m == "GRAD");
    }
};

// Target first, source second, as in unit_convert_number: target cm, source in and the number 1
// ask how many cm one inch is and give 2.54.
ErrorCode convert(const std::string &target, const std::string &source, const CalcReal &nb, CalcReal *out) {
    return unit_convert_number(target.data(), static_cast<int32_t>(target.size()), source.data(),
                               static_cast<int32_t>(source.size()), nb, out);
}

// One unit of the text equals factor times base, so ft^2 gives 0.09290304 and m^2. The two are
// results when ok is true.
struct Reduced {
    bool ok;
    CalcReal factor;
    std::string base;
};

Reduced reduce(const std::string &text) {
    Reduced r{false, real_from_int(0), ""};
    r.ok = unit_reduce_text(text.data(), static_cast<int32_t>(text.size()), &r.factor, &r.base, nullptr);
    return r;
}

// Stricter than real_eq, as decimal numbers of equal value can differ in their encoding, like 1
// and 1.0. On a failure the arguments are evaluated a second time for the message, so they should
// have no side effects.
#define EXPECT_BITS(got, want) \
    EXPECT_TRUE(real_same_bits((got), (want))) << ref_text(got) << " vs " << ref_text(want)

TEST_F(UnitConvert, ReferenceTable) {
    const std::vector<UnitConversionRow> rows = unit_conversion_rows();
    ASSERT_GT(rows.size(), 100u);
    for (const UnitConversionRow &row : rows) {
        SCOPED_TRACE(row.trace);
        mode(row.mode);
        CalcReal got = real_from_int(-1);
        const ErrorCode err = convert(row.target, row.source, row.number, &got);
        if (row.is_error()) {
            EXPECT_EQ(err, row.error());
            EXPECT_BITS(got, real_from_int(-1));  // untouched
            continue;
        }
        ASSERT_EQ(err, E_NONE);
        EXPECT_TRUE(unit_reference_close(got, row.expected)) << ref_text(got) << " vs " << row.expected;
    }
}

TEST_F(UnitConvert, ReductionExamples) {
    // Prefixes and factors multiply into one number: kph is 1000/3600 = 5/18. Exponents of one
    // base unit add up, so V/A has A^2 below the line; where they cancel the base is empty, and
    // m/cm leaves the factor 100.
    struct Case { const char *text; const char *base; CalcReal factor; } cases[] = {
        {"N", "kg*m/s^2", real_from_int(1)},
        {"ft^2", "m^2", N("0.09290304")},
        {"ft*lbf", "kg*m^2/s^2", real_mul(N("0.3048"), N("4.44822161526"))},  // the table's own lbf
        {"kph", "m/s", real_from_ratio(5, 18)},
        {"\x13", "r", real_div(REAL_PI, real_from_int(180))},
        {"lam", "cd/m^2", real_div(real_from_int(10000), REAL_PI)},
        {"mmHg^2", "kg^2/(m^2*s^4)", real_mul(N("133.322368421"), N("133.322368421"))},
        {"V/A", "kg*m^2/(A^2*s^3)", real_from_int(1)},
        {"one", "", real_from_int(1)},
        {"m/cm", "", real_from_int(100)},
        {"Hz*s", "", real_from_int(1)},
        {"dam", "m", real_from_int(10)},
        {"kkm", "m", real_from_int(1000000)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const Reduced r = reduce(U(c.text));
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.base, U(c.base));
        EXPECT_TRUE(ref_close(r.factor, c.factor, ref_tolerance())) << ref_text(r.factor);
    }
    EXPECT_FALSE(reduce("xyz").ok);
    EXPECT_FALSE(reduce("xyz/xyz").ok);  // an exponent of 0 must still resolve
    EXPECT_FALSE(reduce("m*").ok);
}

// The power of ten is summed in 64 bits and applied exactly in the decimal
// build; the binary build takes the double pow, as it always has.
TEST_F(UnitConvert, PowersOfTenBeyondTheDoubleRange) {
    // Q is 10^30 and q is 10^-30, so the 11th powers are 1E330 and 1E-330. Doubles end near
    // 1.8E308 and 4.9E-324, so the binary build gets infinity and zero.
    const Reduced big = reduce(U("Qm^11"));
    const Reduced small = reduce(U("qm^11"));
    ASSERT_TRUE(big.ok);
    ASSERT_TRUE(small.ok);
    EXPECT_EQ(big.base, U("m^11"));
#if VORNAK_BINARY
    EXPECT_EQ(real_isinf(big.factor), 1);
    EXPECT_TRUE(real_iszero(small.factor));
#else
    EXPECT_BITS(big.factor, N("1E330"));
    EXPECT_BITS(small.factor, N("1E-330"));
    CalcReal big_out;
    EXPECT_EQ(convert(U("m^11"), U("Qm^11"), real_from_int(3), &big_out), E_NONE);
    EXPECT_TRUE(real_eq(big_out, N("3E330")));
#endif
    // exponent sums that would wrap in 32 bits stay on their side
    const Reduced huge = reduce(U("Qm^2147483647"));
    const Reduced tiny = reduce(U("qm^2147483647"));
    ASSERT_TRUE(huge.ok);
    ASSERT_TRUE(tiny.ok);
    // The exponent sum is 30 * 2147483647 = 64424509410. Cut to 32 bits it would be -30, so the
    // huge factor would turn into 1E-30 and the tiny one into 1E30.
    EXPECT_EQ(real_isinf(huge.factor), 1);
    EXPECT_TRUE(real_iszero(tiny.factor));
    CalcReal out;
    // The reduction itself succeeds with an infinite factor; the range error comes when a number
    // is converted with it.
    EXPECT_EQ(convert(U("m^2147483647"), U("Qm^2147483647"), real_from_int(1), &out), E_OUT_OF_RANGE);
}

#if !VORNAK_BINARY
TEST_F(UnitConvert, DecimalResultsAreExact) {
    // 32 Fahrenheit is (32 + 459.67) * 5 / 9 = 273.15 K. A prefix works together with the offset:
    // 1000 mK are 1 K, which is -272.15 Celsius.
    struct Case { const char *target, *source, *nb, *want; } cases[] = {
        {"\x13" "F", "\x13" "C", "100", "212"},
        {"K", "\x13" "F", "32", "273.15"},
        {"\x13" "R", "K", "0", "0"},
        {"\x13" "C", "\x13" "C", "1", "1"},
        {"\x13" "C", "\x13" "F", "-40", "-40"},
        {"\x13" "F", "K", "0", "-459.67"},
        {"\x13" "C", "mK", "1000", "-272.15"},
        {"mK", "\x13" "C", "0", "273150"},
        {"cm", "in", "1", "2.54"},
        {"km", "mi", "1", "1.609344"},
        {"m^2", "ft^2", "1", "0.09290304"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.target) + " <- " + c.source);
        CalcReal out;
        ASSERT_EQ(convert(U(c.target), U(c.source), N(c.nb), &out), E_NONE);
        // Equality without a tolerance can be asked for because the decimal type stores values
        // such as 273.15 and 2.54, which have no finite binary form.
        EXPECT_TRUE(real_eq(out, N(c.want))) << ref_text(out);
    }
    // 10 degR to K is a difference: 50/9 rounded once
    CalcReal out;
    ASSERT_EQ(convert("K", "\x13R", real_from_int(10), &out), E_NONE);
    EXPECT_BITS(out, real_div(real_mul(real_from_int(10), real_from_ratio(5, 9)), real_from_int(1)));
    // lyr to pc: the quotient of the two table factors
    ASSERT_EQ(convert("pc", "lyr", real_from_int(1), &out), E_NONE);
    EXPECT_BITS(out, real_div(N("9460528404880000"), N("30856781858500000")));
}
#endif

TEST_F(UnitConvert, AngleModeAppliesOnlyBetweenAnglesAndPlainNumbers) {
    CalcReal out;
    mode("RAD");
    ASSERT_EQ(convert("", "\x13", real_from_int(30), &out), E_NONE);
    EXPECT_TRUE(ref_close(out, real_div(REAL_PI, real_from_int(6)), ref_tolerance()));
    mode("DEG");
    ASSERT_EQ(convert("", "\x13", real_from_int(30), &out), E_NONE);
    EXPECT_TRUE(ref_close(out, real_from_int(30), ref_tolerance()));
    mode("GRAD");
    // The mode also applies from a plain number to an angle: 90 taken as gradians is 90 * pi/200 =
    // 0.45 pi.
    ASSERT_EQ(convert("r", "", real_from_int(90), &out), E_NONE);
    EXPECT_TRUE(ref_close(out, real_mul(N("0.45"), REAL_PI), ref_tolerance()));
    // between two angle units the mode does not matter
    ASSERT_EQ(convert("\x13", "grad", real_from_int(100), &out), E_NONE);
    EXPECT_TRUE(ref_close(out, real_from_int(90), ref_tolerance()));
    // a dimensionless unit is no angle
    ASSERT_EQ(convert("", "m/cm", real_from_int(1), &out), E_NONE);
    // The text m/cm has an empty base like a plain number, but the GRAD mode must not touch its
    // factor of 100.
    EXPECT_TRUE(ref_close(out, real_from_int(100), ref_tolerance()));
}

TEST_F(UnitConvert, InfiniteResultsAreRangeErrorsOrClampWithFlag24) {
    CalcReal out = real_from_int(-1);
    EXPECT_EQ(convert("m", "km", REAL_POS_HUGE, &out), E_OUT_OF_RANGE);
    // A range error must leave the caller's value alone, so the -1 from the start is still there.
    EXPECT_BITS(out, real_from_int(-1));
    flag_set(FLAG_RANGE_IGNORE);
    ASSERT_EQ(convert("m", "km", REAL_POS_HUGE, &out), E_NONE);
    EXPECT_BITS(out, REAL_POS_HUGE);
    // Clamping keeps the sign: a negative overflow ends at REAL_NEG_HUGE.
    ASSERT_EQ(convert("m", "km", REAL_NEG_HUGE, &out), E_NONE);
    EXPECT_BITS(out, REAL_NEG_HUGE);
}

TEST_F(UnitConvert, FactorsBetweenTexts) {
    CalcReal f;
    ASSERT_EQ(unit_conversion_factor("cm", 2, "in", 2, &f), E_NONE);
    EXPECT_TRUE(ref_close(f, N("2.54"), ref_tolerance()));
    // temperatures as differences: no offsets
    ASSERT_EQ(unit_conversion_factor("\x13" "F", 2, "\x13" "C", 2, &f), E_NONE);
    EXPECT_TRUE(ref_close(f, N("1.8"), ref_tolerance()));
    EXPECT_EQ(unit_conversion_factor("s", 1, "m", 1, &f), E_INCONSISTENT_UNITS);
    // The letter q works as a prefix in qm, but by itself it names no unit.
    EXPECT_EQ(unit_conversion_factor("s", 1, "q", 1, &f), E_INVALID_UNIT);
}

TEST_F(UnitConvert, CompatibleTexts) {
    // An empty text pairs with r and with itself, in line with the conversions between plain
    // numbers and angles; sr gets no such exception.
    EXPECT_TRUE(unit_compatible_texts("m", "m"));
    EXPECT_TRUE(unit_compatible_texts("", ""));
    EXPECT_TRUE(unit_compatible_texts("", "r"));
    EXPECT_TRUE(unit_compatible_texts("r", ""));
    EXPECT_FALSE(unit_compatible_texts("r", "sr"));
    EXPECT_FALSE(unit_compatible_texts("", "m"));
    EXPECT_FALSE(unit_compatible_texts("m*s", "s*m"));  // byte strings, compared as they are
}

// ---- unit variables ------------------------------------------------------------------------

TEST_F(UnitConvert, RealVariablesArePureFactors) {
    FakeUnitVarScope vars;
    // A real in a variable adds no base unit. The prefix and the power work on it too: kfoo^2 is
    // (1000 * 3)^2 = 9000000.
    vars.add_real("foo", real_from_int(3));
    Reduced r = reduce("foo*m");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.base, "m");
    EXPECT_TRUE(real_eq(r.factor, real_from_int(3)));
    r = reduce(U("kfoo^2"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.base, "");
    EXPECT_TRUE(ref_close(r.factor, real_from_int(9000000), ref_tolerance()));
}

TEST_F(UnitConvert, AVariableHoldingZeroOneIsABaseUnitOfItsOwn) {
    CalcReal out;
    // No variable exists yet, so foo is an unknown name. Once it is added, the same call at the
    // end reports inconsistent units instead, since foo then has a base of its own.
    EXPECT_EQ(convert("m", "foo", real_from_int(2), &out), E_INVALID_UNIT);
    FakeUnitVarScope vars;
    vars.add_unit("foo", real_from_int(0), "one");
    const Reduced r = reduce(U("kfoo^2/s"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.base, U("foo^2/s"));
    EXPECT_TRUE(ref_close(r.factor, real_from_int(1000000), ref_tolerance()));
    ASSERT_EQ(convert("foo", "kfoo", real_from_int(3), &out), E_NONE);
    EXPECT_TRUE(ref_close(out, real_from_int(3000), ref_tolerance()));
    EXPECT_EQ(convert("m", "foo", real_from_int(2), &out), E_INCONSISTENT_UNITS);
    // the unit value 0 "one" only: 1 "one" is a plain factor of 1
    vars.add_unit("bar1", real_from_int(1), "one");
    EXPECT_EQ(reduce("bar1").base, "");
}

TEST_F(UnitConvert, UnitVariablesExpandRecursively) {
    FakeUnitVarScope vars;
    vars.add_unit("w", real_from_int(2), "ft");
    // One w is 2 ft = 0.6096 m, and ww uses w squared, so its factor is 5 * 0.6096^2 and its base
    // m^2/s.
    vars.add_unit("ww", real_from_int(5), "w^2/s");
    Reduced r = reduce(U("w^2"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.base, U("m^2"));
    EXPECT_TRUE(ref_close(r.factor, real_mul(N("0.6096"), N("0.6096")), ref_tolerance()));
    r = reduce("ww");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.base, U("m^2/s"));
    EXPECT_TRUE(ref_close(r.factor, real_mul(real_from_int(5), real_mul(N("0.6096"), N("0.6096"))),
                          ref_tolerance()));
    r = reduce("kw");
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(ref_close(r.factor, N("609.6"), ref_tolerance()));
}

TEST_F(UnitConvert, CyclesAndBadTextsOfUnitVariablesFail) {
    FakeUnitVarScope vars;
    vars.add_unit("a1", real_from_int(1), "b1");
    vars.add_unit("b1", real_from_int(1), "a1");
    // The text names its own variable, so expanding it would have no end.
    vars.add_unit("self", real_from_int(2), "self*m");
    vars.add_unit("bad", real_from_int(1), "m^");
    // The name bad cancels out here, but a cancelled name must still resolve, so its broken text
    // makes ok fail too.
    vars.add_unit("ok", real_from_int(1), "bad/bad");
    CalcReal out;
    for (const char *text : {"a1", "m/a1", "b1^0", "self", "bad", "ok"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(reduce(U(text)).ok);
        EXPECT_EQ(convert("m", text, real_from_int(1), &out), E_INVALID_UNIT);
    }
}

// Each unit variable named by the next one is one more level of recursion:
// a long chain is refused instead of running the native stack out.
TEST_F(UnitConvert, ChainsOfUnitVariablesAreBoundedInDepth) {
    FakeUnitVarScope vars;
    const int longest = 20000;
    std::vector<std::string> names(longest + 1), texts(longest + 1);
    auto letters = [](int n) {   // unit names take letters only
        // Writes n in base 26 with the lowest digit first, so that different numbers give
        // different names: 0 gives xqa, 1 gives xqb and 26 gives xqab. The do loop is what gives 0
        // its letter.
        std::string out = "xq";
        do {
            out += static_cast<char>('a' + n % 26);
            n /= 26;
        } while (n > 0);
        return out;
    };
    // Name 0 stands for m and each later name for the one before it, so reducing name n walks
    // through n + 1 variables.
    for (int i = 0; i <= longest; i++) {
        names[i] = letters(i);
        texts[i] = i == 0 ? "m" : names[i - 1];
        vars.add_unit(names[i].c_str(), real_from_int(1), texts[i].c_str());
    }
    // A top of UNIT_CHAIN_MAX - 1 walks through exactly UNIT_CHAIN_MAX variables, the longest
    // chain accepted; one more is refused.
    struct { int top; bool ok; } cases[] = {
        {0, true}, {UNIT_CHAIN_MAX - 1, true}, {UNIT_CHAIN_MAX, false}, {longest, false}};
    CalcReal out;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.top);
        Reduced r = reduce(names[c.top].c_str());
        EXPECT_EQ(r.ok, c.ok);
        if (r.ok) {
            EXPECT_EQ(r.base, "m");
        }
        // The conversion must report a refused chain as an invalid unit, the same as an unknown
        // name.
        EXPECT_EQ(convert("m", names[c.top].c_str(), real_from_int(1), &out), c.ok ? E_NONE : E_INVALID_UNIT);
    }
}

TEST_F(UnitConvert, KelvinBasedVariablesTakePartInTemperatureConversions) {
    FakeUnitVarScope vars;
    // A variable built on K still gets the temperature offsets. 600 halfK are 300 K, less 273.15
    // gives 26.85 Celsius; the other way, 32 Fahrenheit are 273.15 K and, divided by 0.5, 546.3
    // halfK.
    vars.add_unit("halfK", N("0.5"), "K");
    CalcReal out;
    // 600 halfK is 300 K
    ASSERT_EQ(convert("\x13" "C", "halfK", real_from_int(600), &out), E_NONE);
    EXPECT_TRUE(ref_close(out, N("26.85"), ref_tolerance())) << ref_text(out);
    ASSERT_EQ(convert("halfK", "\x13" "F", real_from_int(32), &out), E_NONE);
    EXPECT_TRUE(ref_close(out, N("546.3"), ref_tolerance())) << ref_text(out);
}

}  // namespace
