/*
 * Checks how machine integers and reals become text: under the display flags, at full precision,
 * in canonical form and as reversed digits. Most formatters fill the caller's buffer and return a
 * length, which readable turns into a string to compare, while real_format_canonical returns a C
 * string from buffers of its own. Flags and base act as hidden inputs, so within a test the order
 * of the flag_set, flag_clear and set_base calls decides each expected text.
 */
#include <climits>

#include "number_text_fixture.h"
#include "numbers/number_text.h"

namespace {

using NumberText = NumberTextTest;

TEST_F(NumberText, MachineIntegers) {
    char buf[32];
    EXPECT_EQ(readable(buf, val_format_int(INT32_MIN, buf, 20)), "-2147483648");
    EXPECT_EQ(readable(buf, val_format_int(-7, buf, 20)), "-7");
    EXPECT_EQ(readable(buf, val_format_uint(4294967295u, buf, 20)), "4294967295");
    EXPECT_EQ(readable(buf, val_format_uint(0, buf, 20)), "0");
    EXPECT_EQ(readable(buf, val_format_uint64(UINT64_MAX, buf, 32)), "18446744073709551615");
    // The last argument is the room in characters. A number that does not fit loses its tail to a
    // "~" that takes a place itself: 123456 in 4 leaves three digits.
    EXPECT_EQ(readable(buf, val_format_int(123456, buf, 4)), "123~");
    EXPECT_EQ(readable(buf, val_format_int(-123456, buf, 4)), "-12~");
    EXPECT_EQ(readable(buf, val_format_int(-5, buf, 1)), "~");
}

TEST_F(NumberText, DisplayModeFromFlags) {
    char buf[64];
    CalcReal x = num("1234.5678");
    // Flags 40 and 41 together pick the mode: 40 alone is FIX, neither is SCI, 41 alone is ENG,
    // both are ALL. The changes below build on each other.
    flag_set(40);  // FIX
    flag_set(38);  // 2 digits
    EXPECT_EQ(readable(buf, real_format_display(x, buf, 64, 0)), "1234.57");
    flag_set(FLAG_GROUPING);
    EXPECT_EQ(readable(buf, real_format_display(x, buf, 64, 0)), "1,234.57");
    flag_clear(40);  // SCI
    EXPECT_EQ(readable(buf, real_format_display(x, buf, 64, 0)), "1.23E3");
    flag_set(41);  // ENG
    // Same text as SCI, because the exponent 3 is already a multiple of three.
    EXPECT_EQ(readable(buf, real_format_display(x, buf, 64, 0)), "1.23E3");
    flag_set(40);  // ALL
    EXPECT_EQ(readable(buf, real_format_display(x, buf, 64, 0)), "1,234.5678");
    // the most STOFLAG can set: 15 digits, 12 significant
    flag_set(40);
    flag_clear(41);
    for (int f = 36; f <= 39; f++) flag_set(f);
    // Even in FIX, a value this small turns to an exponent form, which keeps all 15 decimals. The
    // 2 below stops at 12 significant digits, so it shows 11 decimals.
    EXPECT_EQ(readable(buf, real_format_display(num("1E-13"), buf, 64, 0)), "1.000000000000000E-13");
    EXPECT_EQ(readable(buf, real_format_display(num("2"), buf, 64, 0)), "2.00000000000");
}

TEST_F(NumberText, FullPrecision) {
    char buf[REAL_FULL_TEXT_SIZE];
#if VORNAK_BINARY
    EXPECT_EQ(readable(buf, real_format_full(buf, num("1E16"), nullptr, false)), "10000000000000000");
    EXPECT_EQ(readable(buf, real_format_full(buf, num("1E17"), nullptr, false)), "1.e17");
#else
    EXPECT_EQ(readable(buf, real_format_full(buf, num("1E33"), nullptr, false)), "1" + std::string(33, '0'));
    EXPECT_EQ(readable(buf, real_format_full(buf, num("1E34"), nullptr, false)), "1.e34");
#endif
    set_base(16);
    EXPECT_EQ(readable(buf, real_format_full(buf, num("255"), nullptr, false)), "FF");
    // The last argument as true forces decimal although base 16 is still set.
    EXPECT_EQ(readable(buf, real_format_full(buf, num("255"), nullptr, true)), "255");
    // Radix mark first, then the group separator; the output below has groups of three.
    const char seps[] = {',', '.', '3', '3'};
    set_base(10);
    EXPECT_EQ(readable(buf, real_format_full(buf, num("-1234567.25"), seps, true)), "-1.234.567,25");
}

TEST_F(NumberText, CanonicalTexts) {
    struct Case { const char *value; const char *text; };
    const Case cases[] = {
        {"1234.5", "1234.5"}, {"1E20", "1E20"},     {"1.5E20", "15E19"},
        {"0.00001", "1E-5"},   // the double's 16 digits read back as it
        {"1.5E-9", "1.5E-9"}, {"0.5", "0.5"},
        {"123", "123"},       {"0", "0"},           {"-0", "0"},
        {"NaN", "<Not a Number>"}, {"-1.5E20", "-15E19"},
    };
    // The formatter runs twice per case, once for the text and once for its length. This works
    // because it alternates between two buffers, so neither call overwrites the other's text.
    for (const Case &c : cases)
        EXPECT_EQ(readable(real_format_canonical(num(c.value)), static_cast<int>(std::strlen(real_format_canonical(num(c.value))))), c.text) << c.value;
    flag_clear(FLAG_DECIMAL_POINT);
    EXPECT_STREQ(real_format_canonical(num("2.5")), "2,5");
    // two buffers: the previous text stays valid across one more call
    const char *a = real_format_canonical(num("1"));
    const char *b = real_format_canonical(num("2"));
    EXPECT_STREQ(a, "1");
    EXPECT_STREQ(b, "2");
}

TEST_F(NumberText, AipDigitsLeastSignificantFirst) {
    struct Case { const char *value; int size; std::string text; };
    // The fraction is cut, not rounded, and the minus sign comes last, so it is the first thing
    // lost: -123 in 3 places gives "321". A value of -0.5 still keeps its sign after the 0.
    const Case cases[] = {
        {"123.9", 44, "321"}, {"-123.9", 44, "321-"}, {"-0.5", 44, "0-"},
        {"0", 44, "0"},       {"-123", 3, "321"},    {"1E20", 44, std::string(20, '0') + "1"},
#if !VORNAK_BINARY
        {"1E50", 44, std::string(44, '0')},  // 44 digits at most, no sign
        {"-1E50", 44, std::string(44, '0')},
#endif
    };
    char buf[64];
    for (const Case &c : cases)
        EXPECT_EQ(readable(buf, real_format_aip(num(c.value), buf, c.size)), c.text) << c.value;
}

}  // namespace
