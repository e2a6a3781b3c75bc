/*
 * Turns numbers into display text through real_format and compares the result with expected
 * strings. Literals become CalcReal through num, go through the fmt helper into a local buffer,
 * and come back as readable text. Mode, digit count, significant digits and separators travel as
 * arguments, while radix convention, number base, word size, wrap and signed mode are global
 * settings a test must change before it formats. The last test takes its cases from a table file
 * instead, using the rows tagged for the current build.
 */
#include <fstream>
#include <sstream>
#include <vector>

#include "number_text_fixture.h"
#include "numbers/real_format.h"
#include "display/disp_own.h"

namespace {

struct FormatCase {
    const char *value;
    int format;
    int digits;
    int significant;
    bool grouping;
    // Four characters without a terminator: radix mark, group mark, size of the group next to the
    // radix, size of the groups beyond it. With nullptr the marks follow the flags and the
    // grouping field.
    const char *separators;
    const char *expected;  // E = exponent mark, ~ = ellipsis
};

class RealFormat : public NumberTextTest {
protected:
    // The argument order differs from real_format's, so the defaults can cover what most cases
    // leave alone. base_mode 0 ignores the number base, 1 applies it, and 2 is the SHOW view. A
    // size below 64 tests truncation and must not exceed the 128 bytes of buf.
    std::string fmt(const CalcReal &x, int format, int digits, int significant = 12,
                    bool grouping = false, const char *seps = nullptr, int base_mode = 0,
                    int size = 64) {
        char buf[128];
        int n = real_format(x, buf, size, base_mode, digits, format, grouping, significant, seps);
        EXPECT_LE(n, size);
        return readable(buf, n);
    }
};

TEST_F(RealFormat, GoldenCases) {
    // The space in second place comes back in the readable text as the bytes E2 80 89. The
    // expected literal is split after each of them, since a hex escape would otherwise swallow the
    // digits that follow.
    static const char thin_seps[] = {'.', ' ', '3', '3'};
    static const char indian[] = {',', '.', '3', '2'};
    // Rounding comes before the choice of layout: 999999999999.6 at 12 digits becomes 13 digits
    // long, so ALL turns to 1.E12. The zero before the radix counts too, which is why
    // 0.12345678901 fits and one more decimal does not. FIX turns to the exponent form when a
    // nonzero value would show as zero (0.001 with 2 decimals), but 0.005 rounds up to 0.01 and
    // stays. ENG shows digits + 1 significant digits, so 123456 with 0 digits gives 100.E3. A zero
    // byte as group mark turns grouping off.
    const FormatCase cases[] = {
        // ALL, L = 12
        {"1234.5", FMT_ALL, 0, 12, false, nullptr, "1234.5"},
        {"1234567.891", FMT_ALL, 0, 12, false, nullptr, "1234567.891"},
        {"0.5", FMT_ALL, 0, 12, false, nullptr, "0.5"},
        {"1E-20", FMT_ALL, 0, 12, false, nullptr, "1.E-20"},
        {"123456789012345", FMT_ALL, 0, 12, false, nullptr, "1.23456789012E14"},
        {"999999999999.6", FMT_ALL, 0, 12, false, nullptr, "1.E12"},
        {"0.12345678901", FMT_ALL, 0, 12, false, nullptr, "0.12345678901"},
        {"0.123456789012", FMT_ALL, 0, 12, false, nullptr, "1.23456789012E-1"},
        {"0", FMT_ALL, 0, 12, false, nullptr, "0"},
        {"-0", FMT_ALL, 0, 12, false, nullptr, "0"},
        {"-0E-30", FMT_FIX, 2, 12, false, nullptr, "0.00"},
        // FIX
        {"1234567.5", FMT_FIX, 4, 12, true, nullptr, "1,234,567.5000"},
        {"1234567.5", FMT_FIX, 0, 12, true, nullptr, "1,234,568."},
        {"1234567.5", FMT_FIX, 0, 12, false, nullptr, "1234568"},
        {"0.001", FMT_FIX, 2, 12, false, nullptr, "1.00E-3"},
        {"-0.004", FMT_FIX, 2, 12, false, nullptr, "-4.00E-3"},
        {"0.005", FMT_FIX, 2, 12, false, nullptr, "0.01"},
        {"999999999999.5", FMT_FIX, 0, 12, false, nullptr, "1.E12"},
        {"1.5", FMT_FIX, 15, 12, false, nullptr, "1.50000000000"},
        {"123", FMT_FIX, 11, 12, false, nullptr, "123.000000000"},
        // SCI
        {"123456", FMT_SCI, 3, 12, false, nullptr, "1.235E5"},
        {"9.9996", FMT_SCI, 3, 12, false, nullptr, "1.000E1"},
        {"5", FMT_SCI, 0, 12, false, nullptr, "5.E0"},
        {"-2.5E-300", FMT_SCI, 0, 12, false, nullptr, "-3.E-300"},
        {"0", FMT_SCI, 2, 12, false, nullptr, "0.00E0"},
        // ENG
        {"12345", FMT_ENG, 2, 12, false, nullptr, "12.3E3"},
        {"0.0012", FMT_ENG, 2, 12, false, nullptr, "1.20E-3"},
        {"123456", FMT_ENG, 0, 12, false, nullptr, "100.E3"},
        {"0.000123456", FMT_ENG, 3, 12, false, nullptr, "123.5E-6"},
        // separator settings
        {"1234567", FMT_ALL, 0, 12, false, thin_seps, "1\xE2\x80\x89" "234\xE2\x80\x89" "567"},
        {"1234567", FMT_FIX, 0, 12, false, indian, "12.34.567,"},
        {"1234567", FMT_FIX, 2, 12, true, ".\0" "33", "1234567.00"},
        // infinities and NaN
        {"NaN", FMT_ALL, 0, 12, false, nullptr, "<Not a Number>"},
        {"+Inf", FMT_FIX, 4, 12, false, nullptr, "<Infinity>"},
        {"-Inf", FMT_FIX, 4, 12, false, nullptr, "<-Infinity>"},
    };
    for (const FormatCase &c : cases) {
        EXPECT_EQ(fmt(num(c.value), c.format, c.digits, c.significant, c.grouping, c.separators),
                  c.expected)
            << c.value << " format " << c.format << " digits " << c.digits;
    }
}

TEST_F(RealFormat, ThirdInAllNeedsTheScientificForm) {
    // Rounded to 12 digits the quotient is 0.333333333333, which needs 13 places with its leading
    // zero.
    EXPECT_EQ(fmt(real_div(real_from_int(1), real_from_int(3)), FMT_ALL, 0), "3.33333333333E-1");
}

TEST_F(RealFormat, CommaRadixUnderFlag28Clear) {
    flag_clear(FLAG_DECIMAL_POINT);
    // Clearing the flag swaps both marks: the comma becomes the radix and the point separates
    // groups.
    EXPECT_EQ(fmt(num("1234567.5"), FMT_FIX, 4, 12, true), "1.234.567,5000");
    EXPECT_EQ(fmt(num("2.5"), FMT_ALL, 0), "2,5");
}

// The narrow call site: L = 4 with the largest digit count flags 36-39 can
// hold; the fraction digits reach far past what L alone would size.
TEST_F(RealFormat, LargeDigitCountsWithSmallSignificantDigitsStayInTheField) {
    const char *values[] = {"1E-16", "9.999999999999999999999999999999999E-17", "1.5", "-0.0001234",
                            "9999.5", "1234567890123456789012345678901234", "1E-6176", "3"};
    for (const char *v : values) {
        // The sweep asserts just a nonempty text here, and fmt adds the check that the length
        // stays within the field.
        for (int digits : {11, 15, 33, 99}) {
            for (int format : {FMT_FIX, FMT_SCI, FMT_ENG, FMT_ALL}) {
                for (int l : {1, 4, 12, 34}) {
                    std::string s = fmt(num(v), format, digits, l);
                    EXPECT_FALSE(s.empty());
                }
            }
        }
    }
    // With L = 4, FIX has room for three decimals after the leading digit. That would show this
    // value as zero, so the exponent form takes over and keeps all 15 requested decimals. 0.001234
    // still shows a nonzero digit in three decimals and stays fixed as 0.001.
    EXPECT_EQ(fmt(num("1E-16"), FMT_FIX, 15, 4), "1.000000000000000E-16");
    EXPECT_EQ(fmt(num("0.0001234"), FMT_FIX, 15, 4), "1.234000000000000E-4");
    EXPECT_EQ(fmt(num("0.001234"), FMT_FIX, 15, 4), "0.001");
    EXPECT_EQ(fmt(num("1E-13"), FMT_FIX, 15, 12), "1.000000000000000E-13");
    // Eleven decimals remain at L = 12, and rounding to them carries into the units digit.
    EXPECT_EQ(fmt(num("0.999999999999"), FMT_FIX, 15, 12), "1.00000000000");
    EXPECT_EQ(fmt(num("0.00001234"), FMT_FIX, 15, 4), "1.234000000000000E-5");
}

TEST_F(RealFormat, SmallBuffersEndInTheEllipsis) {
    // The ellipsis takes the last cell of the field, so size 5 leaves four characters of the
    // number. An exact fit, as with 7 in one cell, gets no mark.
    EXPECT_EQ(fmt(num("123456789"), FMT_ALL, 0, 12, false, nullptr, 0, 5), "1234~");
    EXPECT_EQ(fmt(num("-1.5E-300"), FMT_SCI, 11, 12, false, nullptr, 0, 8), "-1.5000~");
    EXPECT_EQ(fmt(num("NaN"), FMT_ALL, 0, 12, false, nullptr, 0, 3), "<N~");
    EXPECT_EQ(fmt(num("7"), FMT_ALL, 0, 12, false, nullptr, 0, 1), "7");
    EXPECT_EQ(fmt(num("77"), FMT_ALL, 0, 12, false, nullptr, 0, 1), "~");
    char buf[4] = {'x', 'x', 'x', 'x'};
    // Called directly, because the test must look at the buffer itself: size 0 returns 0 and
    // leaves the first byte alone.
    EXPECT_EQ(real_format(num("5"), buf, 0, 0, 2, FMT_FIX, false, 12, nullptr), 0);
    EXPECT_EQ(buf[0], 'x');
}

TEST_F(RealFormat, HexadecimalInWordSize16) {
    set_base(16);
    base_set_word_size(16);
    EXPECT_EQ(fmt(num("255"), FMT_ALL, 0, 12, false, nullptr, 1), "FF");
    EXPECT_EQ(fmt(num("70000"), FMT_ALL, 0, 12, false, nullptr, 1), "<Too Big>");
    EXPECT_EQ(fmt(num("-1"), FMT_ALL, 0, 12, false, nullptr, 1), "<Negative>");
    // The trailing radix mark tells that a fraction was dropped.
    EXPECT_EQ(fmt(num("10.5"), FMT_ALL, 0, 12, false, nullptr, 1), "A.");
    EXPECT_EQ(fmt(num("255"), FMT_ALL, 0, 12, false, nullptr, 0), "255");
    flag_set(FLAG_WRAP);
    // Wrap keeps the low 16 bits: 70000 - 65536 = 4464, hex 1170. The leading ellipsis marks the
    // lost high part.
    EXPECT_EQ(fmt(num("70000"), FMT_ALL, 0, 12, false, nullptr, 1), "~1170");
    // Wrap has to be off again, or 32768 below would be reduced instead of refused. Signed 16-bit
    // values run from -32768 to 32767.
    flag_clear(FLAG_WRAP);
    flag_set(FLAG_SIGNED);
    EXPECT_EQ(fmt(num("-1"), FMT_ALL, 0, 12, false, nullptr, 1), "FFFF");
    EXPECT_EQ(fmt(num("32768"), FMT_ALL, 0, 12, false, nullptr, 1), "<Too Big>");
    EXPECT_EQ(fmt(num("-32768"), FMT_ALL, 0, 12, false, nullptr, 1), "8000");
}

TEST_F(RealFormat, OctalAndBinaryAndTheWordSizeEdges) {
    set_base(8);
    EXPECT_EQ(fmt(num("8"), FMT_ALL, 0, 12, false, nullptr, 1), "10");
    EXPECT_EQ(fmt(num("0"), FMT_ALL, 0, 12, false, nullptr, 1), "0");
    set_base(2);
    base_set_word_size(1);
    EXPECT_EQ(fmt(num("1"), FMT_ALL, 0, 12, false, nullptr, 1), "1");
    EXPECT_EQ(fmt(num("2"), FMT_ALL, 0, 12, false, nullptr, 1), "<Too Big>");
#if !VORNAK_BINARY
    // 64 bits need the exact decimal bounds
    set_base(16);
    base_set_word_size(64);
    EXPECT_EQ(fmt(num("18446744073709551615"), FMT_ALL, 0, 12, false, nullptr, 1), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(fmt(num("18446744073709551616"), FMT_ALL, 0, 12, false, nullptr, 1), "<Too Big>");
    flag_set(FLAG_WRAP);
    // 2^64 + 1 leaves 1 in the low 64 bits.
    EXPECT_EQ(fmt(num("18446744073709551617"), FMT_ALL, 0, 12, false, nullptr, 1), "~1");
    flag_set(FLAG_SIGNED);
    EXPECT_EQ(fmt(num("-1E30"), FMT_ALL, 0, 12, false, nullptr, 1), "~B98B1215C0000000");
#endif
}

TEST_F(RealFormat, ShowViewOfBinaryNumbers) {
    set_base(2);
    base_set_word_size(64);
#if VORNAK_BINARY
    base_set_word_size(53);
#endif
    // The value is 2^44, which takes 45 binary digits but just 12 in hex. The hex prefix tells the
    // reader that the base was changed.
    EXPECT_EQ(fmt(num("17592186044416"), FMT_ALL, 0, 34, false, nullptr, 2), "hex 100000000000");
    EXPECT_EQ(fmt(num("5"), FMT_ALL, 0, 34, false, nullptr, 2), "101");
    // out of range without wrap: SHOW falls back to the decimal form
    EXPECT_EQ(fmt(num("-5"), FMT_ALL, 0, 34, false, nullptr, 2), "-5");
    // a larger display holds the 45 bits
    disp_screen_own().rows = 4;
    EXPECT_EQ(fmt(num("17592186044416"), FMT_ALL, 0, 34, false, nullptr, 2),
              "1" + std::string(44, '0'));
    // octal in SHOW only on a 2-row display too narrow for the word
    set_base(8);
    base_set_word_size(36);
    disp_screen_own().rows = 2;
    EXPECT_EQ(fmt(num("8"), FMT_ALL, 0, 34, false, nullptr, 2), "8");
    // 61 bits need up to 21 octal digits, against 12 for the 36 bits above, where SHOW kept the
    // decimal 8.
    base_set_word_size(61);
#if VORNAK_BINARY
    base_set_word_size(53);
    // 53 bits take 18 octal digits, one more than 17 columns hold.
    disp_screen_own().cols = 17;
#endif
    EXPECT_EQ(fmt(num("8"), FMT_ALL, 0, 34, false, nullptr, 2), "10");
    set_base(16);
    EXPECT_EQ(fmt(num("255"), FMT_ALL, 0, 34, false, nullptr, 2), "255");
}

// Rounding against Python's decimal module (tools/gen_real_format_table.py).
TEST_F(RealFormat, AgreesWithTheDecimalModuleTable) {
    std::ifstream in(VORNAK_TEST_DATA "/real_format_cases.tsv");
    ASSERT_TRUE(in.good());
    const char *build = VORNAK_BINARY ? "b" : "d";
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string b, format, value, expected;
        int digits, significant;
        row >> b >> format >> digits >> significant >> value >> expected;
        if (b != build) continue;
        // Any name other than FIX or SCI is taken as ENG, so a new mode in the table needs its own
        // branch.
        int f = format == "FIX" ? FMT_FIX : format == "SCI" ? FMT_SCI : FMT_ENG;
        EXPECT_EQ(fmt(num(value.c_str()), f, digits, significant), expected) << line;
        checked++;
    }
    // A table without rows for this build would otherwise pass without having tested anything.
    EXPECT_GT(checked, 0);
}

}  // namespace
