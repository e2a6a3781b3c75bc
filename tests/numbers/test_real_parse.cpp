/*
 * Checks the two ways text becomes a number. real_parse takes a whole text and reports a status
 * code, while real_scan_number_in_text picks the first number out of arbitrary text and reports
 * whether it found one. Both read the radix and grouping conventions from global flags, so tests
 * set these before the call. Outputs are often preloaded with a marker value to show that a failed
 * call leaves them alone. The last test closes the loop by formatting numbers canonically and
 * parsing them back.
 */
#include <random>
#include <string>

#include "number_text_fixture.h"
#include "numbers/number_text.h"
#include "numbers/real_parse.h"

namespace {

using RealParse = NumberTextTest;

// "E" in a case text stands for the exponent mark, code 24.
std::string typed(const char *s) {
    // Works on a copy and changes capital E alone. Every E in the argument is replaced, so it
    // suits numeric texts, not prose.
    std::string t(s);
    for (char &c : t)
        if (c == 'E') c = 24;
    return t;
}

int parse(const char *s, CalcReal *out) {
    std::string t = typed(s);
    return real_parse(t.data(), static_cast<int>(t.size()), out);
}

TEST_F(RealParse, StatusTable) {
    // Status 0 is success, 1 and 2 are overflow with positive and negative sign, 3 and 4 underflow
    // likewise, and 5 is a text with too many digits or characters. A null value next to status 0
    // means the result must be NaN.
    struct Case { const char *text; int status; const char *value; };
    // Missing parts are filled in: E3 reads as 1E3, and a bare exponent mark counts as exponent 0.
    // The mantissa limit counts digits rather than value, so a long row of zeros is refused as
    // well. Leading zeros in the exponent do no harm, and a zero mantissa never underflows.
    const Case cases[] = {
        {"1,234.5", 0, "1234.5"},
        {"-", 0, "0"},
        {"E3", 0, "1000"},
        {"12E", 0, "12"},
        {"1E-", 0, "1"},
        {"-E2", 0, nullptr},  // the library decides "1-E2": not a number
        {"1234567890123456789012345678901234", 0, "1234567890123456789012345678901234"},
        {"12345678901234567890123456789012340", 5, nullptr},
        {"0.0000000000000000000000000000000000", 5, nullptr},
        {"1E00000000000000000000000000000000000000000000000005", 0, "1E5"},
        {"9E9999", 1, nullptr},
        {"-9E9999", 2, nullptr},
        {"1E-9999", 3, nullptr},
        {"-1E-9999", 4, nullptr},
        {"0E-9999", 0, "0"},
    };
    for (const Case &c : cases) {
        // 777 matches no expected value in the table, so it reveals a write on failure.
        CalcReal out = real_from_int(777);
        int status = parse(c.text, &out);
#if VORNAK_BINARY
        // 17 mantissa digits at most
        if (std::string(c.text).find("1234567890123456789") == 0 || c.status == 5) {
            EXPECT_EQ(status, 5) << c.text;
            continue;
        }
#endif
        EXPECT_EQ(status, c.status) << c.text;
        if (c.status != 0) {
            EXPECT_TRUE(real_eq(out, real_from_int(777))) << c.text << ": written on failure";
        } else if (c.value) {
            EXPECT_TRUE(real_eq(out, num(c.value))) << c.text;
        } else {
            EXPECT_TRUE(real_isnan(out)) << c.text;
        }
    }
}

TEST_F(RealParse, RadixMarkFollowsFlag28) {
    CalcReal out;
    flag_clear(FLAG_DECIMAL_POINT);
    // ASSERT rather than EXPECT, because out has no value yet and must not be read after a failed
    // parse.
    ASSERT_EQ(parse("1.234,5", &out), 0);
    EXPECT_TRUE(real_eq(out, num("1234.5")));
    ASSERT_EQ(parse("-0,25E-1", &out), 0);
    EXPECT_TRUE(real_eq(out, num("-0.025")));
}

// Outside input of any length: the copy is bounded and the text refused.
TEST_F(RealParse, OverlongTextsAreRefused) {
    CalcReal out = real_from_int(7);
    // Group separators are dropped without counting against the length limit, so this reads as 15.
    std::string many_separators = "1" + std::string(500, ',') + "5";
    EXPECT_EQ(real_parse(many_separators.data(), static_cast<int>(many_separators.size()), &out), 0);
    EXPECT_TRUE(real_eq(out, real_from_int(15)));
    // Zeros in the exponent are kept and do count, unlike the separators above.
    std::string long_exponent = typed("1E") + std::string(200, '0') + "1";
    EXPECT_EQ(real_parse(long_exponent.data(), static_cast<int>(long_exponent.size()), &out), 5);
    std::string signs(300, '-');
    EXPECT_EQ(real_parse(signs.data(), static_cast<int>(signs.size()), &out), 5);
    // Exactly REAL_PARSE_MAX_TEXT characters: two for the 1 and the exponent mark, the rest zeros.
    // One more zero below tips it over.
    std::string at_limit = typed("1E") + std::string(REAL_PARSE_MAX_TEXT - 2, '0');
    EXPECT_EQ(real_parse(at_limit.data(), static_cast<int>(at_limit.size()), &out), 0);
    EXPECT_TRUE(real_eq(out, real_from_int(1)));
    EXPECT_TRUE(real_eq(out, real_from_int(1)));
    std::string past_limit = at_limit + "0";
    EXPECT_EQ(real_parse(past_limit.data(), static_cast<int>(past_limit.size()), &out), 5);
}

using RealScan = NumberTextTest;

TEST_F(RealScan, FindsTheFirstNumber) {
    struct Case { const char *text; const char *value; };  // value none: no number
    // Each minus flips the sign, even between digits: --5 is 5, and 5-3 is -53. A space or letter
    // before the first digit discards signs and points seen so far, so "- 5" is 5. A second radix
    // mark is skipped, and in 2E-.-3 the two minus signs of the exponent cancel to give 2000. With
    // grouping off, the comma ends the number.
    const Case cases[] = {
        {"X=-12.5E-3 m", "-0.0125"},
        {"abc", nullptr},
        {"", nullptr},
        {".5", "0.5"},
        {"E5", "5"},
        {"1E", "1"},
        {"1.2.3", "1.23"},
        {"- 5", "5"},
        {"--5", "5"},
        {"-5", "-5"},
        {"5-3", "-53"},
        {"1e-2", "0.01"},
        {"1\x18" "2", "100"},
        {"2E-.-3", "2000"},
        {"1E99999", "POS_HUGE"},
        {"-1E99999", "NEG_HUGE"},
        {"1,000", "1"},
        {"x.y7", "7"},
        {"+7", "7"},
    };
    for (const Case &c : cases) {
        CalcReal out = real_from_int(777);
        bool found = real_scan_number_in_text(c.text, static_cast<int>(std::strlen(c.text)), &out);
        if (!c.value) {
            EXPECT_FALSE(found) << c.text;
            EXPECT_TRUE(real_eq(out, real_from_int(777)));
            continue;
        }
        ASSERT_TRUE(found) << c.text;
        // The scanner has no status code for overflow; it clamps to the largest finite value of
        // the right sign. The two names stand in for those constants, which the table cannot write
        // as literals.
        CalcReal want = std::string(c.value) == "POS_HUGE"   ? REAL_POS_HUGE
                        : std::string(c.value) == "NEG_HUGE" ? REAL_NEG_HUGE
                                                             : num(c.value);
        EXPECT_TRUE(real_eq(out, want)) << c.text;
    }
}

TEST_F(RealScan, GroupingAndRadixFlags) {
    CalcReal out;
    flag_set(FLAG_GROUPING);
    ASSERT_TRUE(real_scan_number_in_text("1,000", 5, &out));
    EXPECT_TRUE(real_eq(out, real_from_int(1000)));
    flag_clear(FLAG_DECIMAL_POINT);  // '.' groups, ',' is the point
    // Off again to show that the comma works as radix mark without the grouping flag.
    flag_clear(FLAG_GROUPING);
    ASSERT_TRUE(real_scan_number_in_text("2,5", 3, &out));
    EXPECT_TRUE(real_eq(out, num("2.5")));
    flag_set(FLAG_GROUPING);
    ASSERT_TRUE(real_scan_number_in_text("1.000,5", 7, &out));
    EXPECT_TRUE(real_eq(out, num("1000.5")));
}

TEST_F(RealScan, TextsNotNulTerminatedAndOverlongCandidates) {
    CalcReal out = real_from_int(7);
    const char digits[] = {'4', '2', '9', '9'};
    // A length of 2 must hide the two nines that follow in the array.
    ASSERT_TRUE(real_scan_number_in_text(digits, 2, &out));
    EXPECT_TRUE(real_eq(out, real_from_int(42)));
    // the copy "+" and 54 digits fits; one more digit does not
    std::string fits(REAL_SCAN_MAX_TEXT - 1, '1');
    EXPECT_TRUE(real_scan_number_in_text(fits.data(), static_cast<int>(fits.size()), &out));
    std::string too_long(REAL_SCAN_MAX_TEXT, '1');
    out = real_from_int(7);
    EXPECT_FALSE(real_scan_number_in_text(too_long.data(), static_cast<int>(too_long.size()), &out));
    EXPECT_TRUE(real_eq(out, real_from_int(7)));
    std::string long_exponent = "1e" + std::string(10000, '0') + "3";
    EXPECT_FALSE(real_scan_number_in_text(long_exponent.data(), static_cast<int>(long_exponent.size()), &out));
    // signs and junk are not copied: any amount of them is fine
    std::string noisy = std::string(10000, '-') + std::string(10000, '+') + "x 12";
    // The even count of minus signs has no effect, as the x before the number discards them
    // anyway.
    ASSERT_TRUE(real_scan_number_in_text(noisy.data(), static_cast<int>(noisy.size()), &out));
    EXPECT_TRUE(real_eq(out, real_from_int(12)));
}

#if !VORNAK_BINARY
TEST_F(RealParse, ExactDoubles) {
    CalcReal out;
    real_from_double_exact(&out, 0.1);
    EXPECT_TRUE(real_eq(out, num("0.1")));
    // The expected texts are short decimals that identify the double, not its full binary
    // expansion, which for 0.1 would go on past the seventeenth digit.
    real_from_double_exact(&out, 2.0 / 3.0);
    EXPECT_TRUE(real_eq(out, num("0.6666666666666666")));
    real_from_double_exact(&out, 1.4142135623730951);
    EXPECT_TRUE(real_eq(out, num("1.4142135623730951")));
    real_from_double_exact(&out, 1.0 / 0.0);
    EXPECT_EQ(real_isinf(out), 1);
}
#endif

// The canonical text of a number literal reads back as the same number.
TEST_F(RealParse, CanonicalTextRoundTrips) {
    // The fixed seed makes each run test the same numbers, so a failure can be repeated.
    std::mt19937_64 rng(12345);
    auto check = [](const CalcReal &x) {
        const char *text = real_format_canonical(x);
        CalcReal back = real_from_int(-999);
        int status = real_parse(text, static_cast<int>(std::strlen(text)), &back);
        ASSERT_EQ(status, 0) << text;
        EXPECT_TRUE(real_eq(back, x)) << text;
    };
    // Writer and reader must agree on the radix mark under both settings of the flag.
    for (int flag28 = 0; flag28 < 2; flag28++) {
        flag_put(FLAG_DECIMAL_POINT, static_cast<uint8_t>(flag28));
        for (int i = 0; i < 3000; i++) {
#if VORNAK_BINARY
            uint64_t bits = rng();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            // Drops NaN, which differs from itself, and infinities, for which d - d is NaN and so
            // not 0.
            if (d != d || d - d != 0) continue;
            check(CalcReal{d});
#else
            // random coefficient of up to 34 digits and any exponent, subnormals included
            std::string coefficient = std::to_string(rng() % 9 + 1);
            int digits = static_cast<int>(rng() % 34);
            for (int k = 0; k < digits; k++) coefficient += static_cast<char>('0' + rng() % 10);
            int exponent = static_cast<int>(rng() % 12400) - 6200;
            // Exponents otherwise spread over -6200 to 6199, where ordinary sizes are rare. Every
            // seventh number gets -40 to 39 instead.
            if (i % 7 == 0) exponent = static_cast<int>(rng() % 80) - 40;
            std::string text = (rng() & 1 ? "-" : "") + coefficient + "E" + std::to_string(exponent);
            CalcReal x = real_from_string(text.c_str());
            // The exponent range reaches past both ends of the format, so some texts overflow to
            // infinity or vanish to zero.
            if (!real_isfinite(x) || real_iszero(x)) continue;
            check(x);
#endif
        }
        check(REAL_POS_HUGE);
        check(REAL_NEG_HUGE);
        check(real_nextafter(real_from_int(0), real_from_int(1)));  // the smallest subnormal
        check(real_from_int(0));
    }
}

}  // namespace
