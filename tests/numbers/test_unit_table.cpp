// The unit table against the reference factors of tests/data/unit_factors.txt
// (GNU units), and the lookup of unit names with prefixes and variables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "numbers/unit_convert.h"
#include "numbers/unit_expr.h"
#include "numbers/unit_table.h"
#include "ref_table.h"
#include "unit_test_support.h"

namespace {

CalcReal N(const char *text) { return real_from_string(text); }

// The row's own factor, from its fields alone.
CalcReal row_factor(const UnitDef &row) {
#if VORNAK_BINARY
    // scalbn scales by the radix of the type, which is two for a double, so this build multiplies
    // by the power of ten instead. A ratio of 1 with pow10 3 gives 1000.
    return real_mul(unit_row_ratio(row), real_from_double(std::pow(10.0, row.pow10)));
#else
    return real_scalbn(unit_row_ratio(row), row.pow10);
#endif
}

// Each reference row carries the table index as its name and four fields: unit name, definition,
// factor and tolerance. Equal row counts alone would not show that the right rows are compared, so
// the name and definition at that index are checked too.
TEST(UnitTable, EveryFactorMatchesTheReference) {
    const std::vector<RefRow> rows = ref_table_read("unit_factors.txt");
    ASSERT_EQ(rows.size(), static_cast<size_t>(UNIT_TABLE_ROWS));
    // The table has one more element than UNIT_TABLE_ROWS, an end row with a null name, so this
    // index may be read.
    EXPECT_EQ(unit_table[UNIT_TABLE_ROWS].name, nullptr);
    for (const RefRow &ref : rows) {
        const int i = std::atoi(ref.name.c_str());
        ASSERT_EQ(ref.fields.size(), 4u);
        // The range is asserted before the index is used, because a bad number in the data file
        // would otherwise read outside the table.
        ASSERT_GE(i, 0);
        ASSERT_LT(i, UNIT_TABLE_ROWS);
        const UnitDef &row = unit_table[i];
        const std::string name = unit_unescape(ref.fields[0]);
        const std::string definition = unit_unescape(ref.fields[1]);
        SCOPED_TRACE(std::to_string(i) + " " + name);
        ASSERT_NE(row.name, nullptr);
        EXPECT_EQ(std::string(row.name), name);
        // A null definition marks a base unit, and the reference file gives it as an empty field.
        EXPECT_EQ(std::string(row.definition ? row.definition : ""), definition);
        const CalcReal want = N(ref.fields[2].c_str());
        const CalcReal tol = N(ref.fields[3].c_str());
        const CalcReal own = row_factor(row);
        EXPECT_TRUE(ref_close(own, want, tol)) << ref_text(own) << " vs " << ref.fields[2];
        // the name read as a unit text (cm^2 is cm squared) gives the same
        // factor, and the definition (or the name of a base unit) its base
        CalcReal reduced;
        std::string base;
        // This goes through parsing and lookup, whereas row_factor only reads the fields.
        // Agreement of both with the reference shows that the text path neither loses nor doubles
        // a power of ten.
        ASSERT_TRUE(unit_reduce_text(row.name, static_cast<int32_t>(name.size()), &reduced, &base, nullptr));
        EXPECT_TRUE(ref_close(reduced, want, tol)) << ref_text(reduced) << " vs " << ref.fields[2];
        std::string want_base;
        const std::string &spelled = definition.empty() ? name : definition;
        // The definition is only normalized, not reduced, and must already equal the reduced base.
        // A new row therefore has to be defined directly in base units, though its factors may be
        // spelled in any order.
        ASSERT_TRUE(unit_normalize_text(spelled.data(), static_cast<int32_t>(spelled.size()), &want_base));
        EXPECT_EQ(base, want_base);
    }
}

// The divisors follow from 180 by sixties: 180 * 60 = 10800 for arcmin and 10800 * 60 = 648000 for
// arcs. These rows are held to ref_tolerance() instead of the tolerance listed for the row in the
// reference file.
TEST(UnitTable, RowsWithPiAreExactRatiosOfPi) {
    struct Case { const char *name; CalcReal want; } cases[] = {
        {"\x13", real_div(REAL_PI, real_from_int(180))},
        {"grad", real_div(REAL_PI, real_from_int(200))},
        {"arcmin", real_div(REAL_PI, real_from_int(10800))},
        {"arcs", real_div(REAL_PI, real_from_int(648000))},
        {"lam", real_div(real_from_int(10000), REAL_PI)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CalcReal f;
        std::string base;
        ASSERT_TRUE(unit_reduce_text(c.name, static_cast<int32_t>(std::strlen(c.name)), &f, &base, nullptr));
        EXPECT_TRUE(ref_close(f, c.want, ref_tolerance())) << ref_text(f);
    }
}

// ---- lookup ----------------------------------------------------------------------------------

struct Lookup {
    const char *name;
    const char *row;  // nullptr: unknown
    // The power of ten that the prefix stands for, 3 for k; 0 when the whole name is a row. It is
    // not compared for unknown names.
    int prefix;
};

void expect_lookup(const Lookup &c) {
    SCOPED_TRACE(c.name);
    // No case expects 99, so a lookup that forgot to write 0 for a name without a prefix would
    // fail.
    int prefix = 99;
    UnitVarRef var;
    const UnitDef *row = unit_lookup_name(c.name, static_cast<int>(std::strlen(c.name)), &prefix, &var);
    if (!c.row) {
        EXPECT_EQ(row, nullptr);
        // A null row alone does not mean unknown, since a name found as a variable also returns
        // null. The kind tells the two apart.
        EXPECT_EQ(var.kind, UNIT_VAR_NONE);
        return;
    }
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->name, c.row);
    EXPECT_EQ(prefix, c.prefix);
}

// A whole name is tried before a prefix is split off, so km is its own row with prefix 0, and min
// is not m + in. At most one prefix is taken: kkm is k + km, but kMm would need two and stays
// unknown. The two-letter prefix da needs a unit behind it: dam is da + m with 1, while da alone
// is d + a with -1.
TEST(UnitLookup, RowsPrefixesAndUnknownNames) {
    const Lookup cases[] = {
        {"km", "km", 0}, {"cm", "cm", 0}, {"mm", "mm", 0}, {"Mpc", "Mpc", 0},
        {"kpc", "pc", 3}, {"mK", "K", -3}, {"\x11s", "s", -6},
        {"da", "a", -1}, {"dam", "m", 1}, {"dacm", "cm", 1},
        {"Pa", "Pa", 0}, {"cd", "cd", 0}, {"min", "min", 0}, {"mmHg", "mmHg", 0}, {"ft", "ft", 0},
        {"kkm", "km", 3}, {"kMm", nullptr, 0}, {"m2", nullptr, 0}, {"x", nullptr, 0},
        {"Qm", "m", 30}, {"Rm", "m", 27}, {"qm", "m", -30}, {"rm", "m", -27}, {"r", "r", 0},
        {"Ym", "m", 24}, {"Zm", "m", 21}, {"Em", "m", 18}, {"Pm", "m", 15}, {"Tm", "m", 12},
        {"Gm", "m", 9}, {"Mm", "m", 6}, {"hm", "m", 2}, {"dm", "m", -1}, {"nm", "m", -9},
        {"pm", "m", -12}, {"fm", "m", -15}, {"am", "m", -18}, {"zm", "m", -21}, {"ym", "m", -24},
        {"\x13", "\x13", 0}, {"\x13" "C", "\x13" "C", 0}, {"k\x82", "\x82", 3},
        {"xm", nullptr, 0}, {"dx", nullptr, 0},
        {"1m", nullptr, 0}, {"", nullptr, 0},
    };
    for (const Lookup &c : cases) expect_lookup(c);
}

TEST(UnitLookup, TheFirstWWins) {
    int prefix;
    UnitVarRef var;
    // Compared by address, because another row of the same name would pass a comparison of names.
    EXPECT_EQ(unit_lookup_name("W", 1, &prefix, &var), &unit_table[99]);
}

TEST(UnitLookup, VariablesComeAfterRowsAndTakePrefixes) {
    FakeUnitVarScope vars;
    vars.add_real("foo", real_from_int(3));
    vars.add_unit("m", real_from_int(2), "ft");  // never replaces the metre
    vars.add_other("baz");                       // a string: skipped
    int prefix;
    UnitVarRef var;
    EXPECT_STREQ(unit_lookup_name("m", 1, &prefix, &var)->name, "m");

    // For a variable the result is in var and the returned row is null, so callers must look at
    // var.kind before giving up.
    EXPECT_EQ(unit_lookup_name("foo", 3, &prefix, &var), nullptr);
    EXPECT_EQ(var.kind, UNIT_VAR_REAL);
    EXPECT_EQ(std::string(var.name, var.name_length), "foo");
    EXPECT_EQ(prefix, 0);

    EXPECT_EQ(unit_lookup_name("kfoo", 4, &prefix, &var), nullptr);
    EXPECT_EQ(var.kind, UNIT_VAR_REAL);
    // var.name covers only the part after the prefix, and it is read with its length. The k is
    // reported separately as 3.
    EXPECT_EQ(std::string(var.name, var.name_length), "foo");
    EXPECT_EQ(prefix, 3);

    EXPECT_EQ(unit_lookup_name("baz", 3, &prefix, &var), nullptr);
    // A variable that is neither a number nor a unit counts as no match, just like a name that
    // does not exist.
    EXPECT_EQ(var.kind, UNIT_VAR_NONE);
    EXPECT_FALSE(unit_check_names("baz", 3));
    // unit_check_names accepts a prefixed variable within a larger expression, in line with the
    // lookup above.
    EXPECT_TRUE(unit_check_names("kfoo/s", 6));
}

}  // namespace
