// CalcReal's own decisions on top of the number library: constants, the
// exact power path, remainders, saturating conversions, classification.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "numbers/real.h"

namespace {

// Runs real_init_constants before each test, so that it has happened before a test body reads a
// REAL_ constant.
class RealTest : public ::testing::Test {
protected:
    void SetUp() override { real_init_constants(); }
};

// Operands are given as text because a double literal such as 0.1 would already be rounded to
// binary before the decimal build saw it.
CalcReal S(const char *text) { return real_from_string(text); }

#if !VORNAK_BINARY
// High word first, as the encoding is usually written.
std::string bits_of(const CalcReal &a) {
    char buf[64];
    // w[1] is the high word and w[0] the low one. Two words of 16 hex digits and a colon make 33
    // characters, well inside the buffer.
    std::snprintf(buf, sizeof buf, "%016llx:%016llx", static_cast<unsigned long long>(a.w[1]),
                  static_cast<unsigned long long>(a.w[0]));
    return buf;
}
#endif

// Equal in the decimal build; within a few double ulps in the binary build,
// whose inputs are already rounded to binary.
void expect_value(const CalcReal &got, const char *want, const std::string &what) {
    CalcReal w = S(want);
#if VORNAK_BINARY
    // The tolerance is relative, so it shrinks with the expected value and is zero when that value
    // is 0.
    EXPECT_NEAR(real_to_double(got), real_to_double(w), 4e-16 * std::fabs(real_to_double(w))) << what;
#else
    // real_eq compares values, not encodings. The message passes through double, so a difference
    // in the last of 34 digits fails the test without showing in the printed number.
    EXPECT_TRUE(real_eq(got, w)) << what << ": got " << real_to_double(got) << " want " << want;
#endif
}

}  // namespace

// ---- constants -------------------------------------------------------------------

TEST_F(RealTest, ConstantsHaveTheirExactBits) {
#if VORNAK_BINARY
    EXPECT_EQ(real_to_double(REAL_POS_HUGE), 1.7976931348623157e308);
    EXPECT_EQ(real_to_double(REAL_NEG_HUGE), -1.7976931348623157e308);
    // NaNs are unequal even to themselves, so the eight bytes are compared. The tags "1" and "2"
    // keep the two error NaNs apart from the plain one.
    double nan1 = std::nan("1"), nan2 = std::nan("2"), nan0 = std::nan("");
    EXPECT_EQ(std::memcmp(&REAL_NAN_TOO_LARGE, &nan1, 8), 0);
    EXPECT_EQ(std::memcmp(&REAL_NAN_TOO_SMALL, &nan2, 8), 0);
    EXPECT_EQ(std::memcmp(&REAL_NAN, &nan0, 8), 0);
    EXPECT_EQ(real_to_double(REAL_PI), M_PI);
#else
    EXPECT_EQ(bits_of(REAL_POS_HUGE), "5fffed09bead87c0:378d8e63ffffffff");
    EXPECT_TRUE(real_same_bits(REAL_POS_HUGE, S("9.999999999999999999999999999999999E6144")));
    EXPECT_TRUE(real_same_bits(REAL_NEG_HUGE, real_neg(REAL_POS_HUGE)));
    EXPECT_EQ(bits_of(REAL_NAN), "7c00000000000000:0000000000000000");
    // The error NaNs differ from REAL_NAN in the low word alone; real_nan_error relies on that
    // difference.
    EXPECT_EQ(bits_of(REAL_NAN_TOO_LARGE), "7c00000000000000:0000000000000001");
    EXPECT_EQ(bits_of(REAL_NAN_TOO_SMALL), "7c00000000000000:0000000000000002");
    // An ordinary invalid operation must give exactly the plain NaN, or it would be mistaken for
    // one of the tagged errors.
    EXPECT_TRUE(real_same_bits(REAL_NAN, real_div(real_from_int(0), real_from_int(0))));
    // REAL_PI is written as bits; they must be the conversion of its text.
    EXPECT_TRUE(real_same_bits(REAL_PI, S("3.141592653589793238462643383279503")));
#endif
    // The largest finite value is the step below infinity.
    EXPECT_TRUE(real_same_bits(REAL_POS_HUGE, real_nextafter(S("+Inf"), real_from_int(0))));
    EXPECT_TRUE(real_same_bits(REAL_NEG_HUGE, real_nextafter(S("-Inf"), real_from_int(0))));
    // One more step reaches infinity, so no finite value lies above REAL_POS_HUGE.
    EXPECT_EQ(real_isinf(real_nextafter(REAL_POS_HUGE, S("+Inf"))), 1);
    // The smallest values are the steps beside zero.
#if VORNAK_BINARY
    EXPECT_EQ(real_to_double(REAL_POS_TINY), 5e-324);
#else
    EXPECT_TRUE(real_eq(REAL_POS_TINY, S("1E-6176")));
#endif
    EXPECT_TRUE(real_same_bits(REAL_POS_TINY, real_nextafter(real_from_int(0), real_from_int(1))));
    EXPECT_TRUE(real_same_bits(REAL_NEG_TINY, real_neg(REAL_POS_TINY)));
}

TEST_F(RealTest, NanPayloadTellsTheError) {
    // Exact bit patterns select 39 and 40. A NaN that matches neither, such as the one from the
    // square root of -1, falls back to 36.
    EXPECT_EQ(real_nan_error(REAL_NAN_TOO_LARGE), 39);
    EXPECT_EQ(real_nan_error(REAL_NAN_TOO_SMALL), 40);
    EXPECT_EQ(real_nan_error(REAL_NAN), 36);
    EXPECT_EQ(real_nan_error(real_neg(REAL_NAN_TOO_LARGE)), 36);  // bitwise, sign included
    EXPECT_EQ(real_nan_error(real_sqrt(real_from_int(-1))), 36);
    // Why the test is bitwise: NaNs never compare equal.
    EXPECT_FALSE(real_eq(REAL_NAN_TOO_LARGE, REAL_NAN_TOO_LARGE));
}

// ---- the exact power path --------------------------------------------------------

TEST_F(RealTest, PowIntegerExponentsAreExact) {
    // fits_double is false where operand or result lies outside the range of a double; the binary
    // build skips those cases.
    struct Case { const char *x, *y, *want; bool fits_double; };
    // The last three cases can be followed by hand. 0.0625 is 2^-4, so its power -13 is 2^52.
    // 2.5^-26 equals 0.4^26, which is 4^26 * 10^-26, or 2^52 * 10^-26. 2.5^-39 is likewise 2^78 *
    // 10^-39. All of them, and 3^70 with its 34 digits, fit the decimal precision, so nothing may
    // be rounded.
    const Case cases[] = {
        {"2", "10", "1024", true},
        {"1.1", "2", "1.21", true},
        {"10", "-3", "0.001", true},
        {"2", "-3", "0.125", true},
        {"-2", "3", "-8", true},
        {"-10", "3", "-1000", true},
        {"-2", "4", "16", true},
        {"-0.5", "-3", "-8", true},
        {"1.5", "7", "17.0859375", true},
        {"3", "70", "2503155504993241601315571986085849", true},
        {"10", "6144", "1E6144", false},      // power of ten: n may be large
        {"0.1", "6176", "1E-6176", false},    // down to the smallest subnormal
        // The library's pow is one ulp off here; the digit-exact path is not.
        {"0.0625", "-13", "4503599627370496", true},
        {"2.5", "-26", "4.503599627370496E-11", true},
        {"2.5", "-39", "3.02231454903657293676544E-16", true},
    };
    for (const Case &c : cases) {
        // VORNAK_BINARY is used here as an ordinary value, not just in the preprocessor, so it has
        // to be defined as a number in both builds.
        if (!c.fits_double && VORNAK_BINARY) continue;
        expect_value(real_pow(S(c.x), S(c.y)), c.want, std::string(c.x) + "^" + c.y);
    }
}

TEST_F(RealTest, PowOfZeroAndToTheZero) {
    // Integers have no negative zero, so -0 has to be made by negating a real zero.
    CalcReal zero = real_from_int(0), neg_zero = real_neg(zero);
    EXPECT_TRUE(real_eq(real_pow(zero, zero), real_from_int(1)));
    CalcReal z5 = real_pow(zero, real_from_int(5));
    EXPECT_TRUE(real_iszero(z5));
    // The sign needs a check of its own, since +0 and -0 compare equal.
    EXPECT_FALSE(real_signbit(z5));
#if VORNAK_BINARY
    // The C library's pow: no exact path in this build.
    EXPECT_EQ(real_isinf(real_pow(zero, real_from_int(-1))), 1);
    EXPECT_TRUE(real_signbit(real_pow(neg_zero, real_from_int(3))));
#else
    // 0 to a negative power is undefined: NaN, where the library gives +Inf.
    EXPECT_TRUE(real_same_bits(real_pow(zero, real_from_int(-1)), REAL_NAN));
    // An even negative power of -0 takes the same path as an odd one of +0: the result is NaN, not
    // an infinity.
    EXPECT_TRUE(real_same_bits(real_pow(neg_zero, real_from_int(-2)), REAL_NAN));
    EXPECT_FALSE(real_signbit(real_pow(neg_zero, real_from_int(3))));  // +0, either sign of base
#endif
    // Power zero gives 1 for infinite and negative bases as well.
    for (const char *x : {"5", "-7.5", "+Inf", "-Inf", "1E-300", "-0.001"})
        EXPECT_TRUE(real_eq(real_pow(S(x), zero), real_from_int(1))) << x;
}

TEST_F(RealTest, PowTakesTheLibraryWhereDigitsDoNotFit) {
    // 1/3 has 34 digits, so its square cannot be exact: the rounded 1/9.
    expect_value(real_pow(real_from_int(3), real_from_int(-2)),
                 "0.1111111111111111111111111111111111", "3^-2");
    // n above 112: the library's 34-digit approximation.
    CalcReal p = real_pow(real_from_int(7), real_from_int(113));
    EXPECT_TRUE(real_isfinite(p));
    // Dividing by the expected value makes the tolerance relative; an absolute 1e-15 would mean
    // nothing near 10^95.
    EXPECT_NEAR(real_to_double(p) / 3.133852282022302126882479936241003e95, 1.0, 1e-15);
    // An exponent beyond int32 and a non-integral one.
    EXPECT_EQ(real_isinf(real_pow(real_from_int(2), real_from_int64(2147483648LL))), 1);
    // The negative twin of the case above underflows to zero instead of overflowing.
    EXPECT_TRUE(real_eq(real_pow(real_from_int(2), real_from_int64(-2147483648LL)), real_from_int(0)));
    EXPECT_NEAR(real_to_double(real_pow(real_from_int(2), S("0.5"))), std::sqrt(2.0), 1e-15);
    // The quotient is 1/3 rounded, hence not integral, and a negative base with such an exponent
    // gives NaN, not the cube root -2.
    EXPECT_TRUE(real_isnan(real_pow(real_from_int(-8), real_div(real_from_int(1), real_from_int(3)))));
    // A NaN or infinite base goes to the library.
    EXPECT_TRUE(real_isnan(real_pow(REAL_NAN, real_from_int(2))));
    // An odd power keeps the sign of the infinite base.
    EXPECT_EQ(real_isinf(real_pow(S("-Inf"), real_from_int(3))), -1);
    EXPECT_TRUE(real_iszero(real_pow(S("+Inf"), real_from_int(-2))));
    // Overflow and underflow of the result exponent.
    EXPECT_EQ(real_isinf(real_pow(REAL_POS_HUGE, real_from_int(2))), 1);
    // The exact result would be 1E-8000, below the smallest value of either build.
    EXPECT_TRUE(real_iszero(real_pow(S("1E-200"), real_from_int(40))));
#if !VORNAK_BINARY
    // The reciprocal of the smallest subnormal overflows; the library decides.
    EXPECT_EQ(real_isinf(real_pow(S("1E-6176"), real_from_int(-1))), 1);
#endif
}

// ---- remainders ------------------------------------------------------------------

TEST_F(RealTest, FmodHasTheSignOfTheDividend) {
    struct Case { int a, b; int want; };
    // The quotient is truncated toward zero: -5 is -1 * 3 - 2, so the remainder is -2, and 5 is -1
    // * -3 + 2, which leaves 2. The divisor's sign has no effect.
    const Case cases[] = {{-5, 3, -2}, {5, -3, 2}, {6, 3, 0}, {5, 3, 2}, {-5, -3, -2}, {7, 4, 3}, {-7, 4, -3}, {1, 10, 1}};
    for (const Case &c : cases) {
        CalcReal r = real_fmod(real_from_int(c.a), real_from_int(c.b));
        EXPECT_TRUE(real_int_eq(c.want, r)) << c.a << " mod " << c.b;
        // A zero remainder is left out because its sign is not part of what this test fixes.
        if (!real_iszero(r)) {
            EXPECT_EQ(real_signbit(r), c.a < 0) << c.a << " mod " << c.b;
        }
    }
    expect_value(real_fmod(S("7.5"), S("2")), "1.5", "7.5 mod 2");
    expect_value(real_fmod(S("-7.5"), S("2")), "-1.5", "-7.5 mod 2");
    EXPECT_TRUE(real_isnan(real_fmod(real_from_int(1), real_from_int(0))));
#if !VORNAK_BINARY
    // By hand: 10 is 3 mod 7 and its powers repeat every six, so 10^34 leaves the same as 10^4,
    // which is 81 mod 7, or 4. The dividend is far too large for a quotient held in 64 bits.
    EXPECT_TRUE(real_int_eq(4, real_fmod(S("1E34"), real_from_int(7))));  // exact: 10^34 mod 7
#endif
}

TEST_F(RealTest, LastDigitKeepsTheSign) {
    EXPECT_EQ(real_last_digit(real_from_int(1234)), 4);
    EXPECT_EQ(real_last_digit(real_from_int(-1234)), -4);
    // The nearest multiple of 10 under IEEE rules is 1240, since the tie 123.5 goes to the even
    // 124. That leaves -5, and 10 has to be added to get 5.
    EXPECT_EQ(real_last_digit(real_from_int(1235)), 5);   // remainder rounded to -5 by IEEE rem
    // The opposite correction: -1236 is nearest to -1240, which leaves 4, and 10 must be taken off
    // to reach -6.
    EXPECT_EQ(real_last_digit(real_from_int(-1236)), -6);
    EXPECT_EQ(real_last_digit(real_from_int(0)), 0);
    EXPECT_EQ(real_last_digit(real_from_int(-10)), 0);
    // The fraction is dropped, not rounded; rounding first would give 10 and so a last digit of 0.
    EXPECT_EQ(real_last_digit(S("9.9")), 9);
#if !VORNAK_BINARY
    // All 34 digits must take part, as a detour through a 64-bit integer or a double would lose
    // the final 7.
    EXPECT_EQ(real_last_digit(S("1234567890123456789012345678901237")), 7);
#endif
}

// ---- conversion out --------------------------------------------------------------

TEST_F(RealTest, ToIntTruncatesAndSaturates) {
    struct Case { const char *x; int32_t want; };
    // Truncation comes before the range check, so 2147483647.9 still fits. INT32_MIN stands for
    // NaN, infinities and overflow, but it is also the correct result for -2147483648.9, so a
    // caller cannot tell the two apart from the result alone.
    const Case cases[] = {
        {"2.9", 2}, {"-2.9", -2}, {"-0.5", 0}, {"2147483647.9", 2147483647}, {"-2147483648.9", INT32_MIN},
        {"-2147483647", -2147483647}, {"2147483648", INT32_MIN}, {"-2147483649", INT32_MIN},
        {"3E9", INT32_MIN}, {"NaN", INT32_MIN}, {"+Inf", INT32_MIN}, {"-Inf", INT32_MIN}, {"1E300", INT32_MIN},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(real_to_int(S(c.x)), c.want) << c.x;
        // Both entry points must agree on every case in the table.
        EXPECT_EQ(real_to_int_b(S(c.x)), c.want) << c.x;
    }
}

TEST_F(RealTest, ToInt64TruncatesAndSaturates) {
    struct Case { const char *x; int64_t want; };
    // The pattern is that of the 32-bit conversion, with INT64_MIN as both a valid result and the
    // answer for unrepresentable input. 4503599627370497 is 2^52 + 1, which a double still holds
    // exactly, so that case serves both builds.
    const Case cases[] = {
        {"-2.5", -2}, {"4503599627370497", 4503599627370497}, {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", INT64_MIN}, {"1E19", INT64_MIN}, {"-1E19", INT64_MIN},
        {"NaN", INT64_MIN}, {"-Inf", INT64_MIN},
#if VORNAK_BINARY
        {"9223372036854775807", INT64_MIN},  // the nearest double is 2^63
#else
        {"9223372036854775807", INT64_MAX}, {"-9223372036854775808.7", INT64_MIN},
        {"9223372036854775807.9", INT64_MAX},
#endif
    };
    for (const Case &c : cases) EXPECT_EQ(real_to_int64(S(c.x)), c.want) << c.x;
}

TEST_F(RealTest, ToUint64TruncatesAndSaturates) {
    // This value is 2^63, which is also a valid result: the text 9223372036854775808 yields it
    // without any failure.
    const uint64_t bad = 0x8000000000000000ull;
    struct Case { const char *x; uint64_t want; };
    // Negative input is judged after truncation: -0.999 becomes 0 and is accepted, while -1 is out
    // of range.
    const Case cases[] = {
        {"-0.5", 0}, {"0.5", 0}, {"-0.999", 0}, {"2.9", 2}, {"-1", bad}, {"-1.5", bad},
        {"18446744073709551616", bad}, {"1E20", bad}, {"NaN", bad}, {"+Inf", bad}, {"-Inf", bad},
        {"9223372036854775808", 0x8000000000000000ull},
#if VORNAK_BINARY
        {"18446744073709551615", bad},  // the nearest double is 2^64
#else
        {"18446744073709551615", UINT64_MAX}, {"18446744073709551615.9", UINT64_MAX},
#endif
    };
    for (const Case &c : cases) EXPECT_EQ(real_to_uint64(S(c.x)), c.want) << c.x;
}

TEST_F(RealTest, ToCharSignExtendsTheLowByte) {
    // The low byte is read as signed: 200 - 256 is -56, and 321 - 256 is 65.
    EXPECT_EQ(real_to_char(real_from_int(200)), -56);
    EXPECT_EQ(real_to_char(real_from_int(65)), 65);
    EXPECT_EQ(real_to_char(real_from_int(321)), 65);
    EXPECT_EQ(real_to_char(real_from_int(-1)), -1);
    EXPECT_EQ(real_to_char(S("3E9")), 0);  // INT32_MIN's low byte
}

// ---- construction ----------------------------------------------------------------

TEST_F(RealTest, FromDoubleGoesThroughSixteenDigits) {
    expect_value(real_from_double(0.1), "0.1", "0.1");
    // Sixteen threes and no more: the digits past a double's precision are dropped and not carried
    // into the 34-digit number.
    expect_value(real_from_double(1.0 / 3.0), "0.3333333333333333", "1/3");
    EXPECT_TRUE(real_int_eq(2147483647, real_from_double(2147483647.0)));
    expect_value(real_from_double(1e300), "1E300", "1e300");
    EXPECT_TRUE(real_isnan(real_from_double(std::nan(""))));
    EXPECT_EQ(real_isinf(real_from_double(-HUGE_VAL)), -1);
    CalcReal t;
    real_assign_double(t, 0.0059);
    expect_value(t, "0.0059", "assign 0.0059");
    expect_value(real_double_div(1.0, real_from_int(4)), "0.25", "1/4");
#if !VORNAK_BINARY
    // Not the double's exact binary value.
    EXPECT_FALSE(real_eq(real_from_double(0.1), S("0.1000000000000000055511151231257827")));
    // The smallest double also goes through its 16-digit decimal text.
    EXPECT_TRUE(real_eq(real_from_double(5e-324), S("4.940656458412465E-324")));
#endif
}

TEST_F(RealTest, FromIntegersAndRatios) {
    // -2^63 is a power of two, so it survives the round trip in both builds. The two maxima below
    // have more bits than a double holds, which limits them to the decimal build.
    EXPECT_EQ(real_to_int64(real_from_int64(INT64_MIN)), INT64_MIN);
#if !VORNAK_BINARY
    EXPECT_EQ(real_to_int64(real_from_int64(INT64_MAX)), INT64_MAX);
    EXPECT_EQ(real_to_uint64(real_from_uint64(UINT64_MAX)), UINT64_MAX);
#endif
    expect_value(real_from_ratio(27315, 100), "273.15", "27315/100");
    // Here the division is done in CalcReal itself, so 1/3 has all 34 digits, unlike the 16 that
    // come from a double.
    expect_value(real_from_ratio64(1, 3), "0.3333333333333333333333333333333333", "1/3");
    // A zero denominator is no special case: the result is an infinity with the numerator's sign.
    EXPECT_EQ(real_isinf(real_from_ratio(-1, 0)), -1);
}

TEST_F(RealTest, FromStringTakesLongTextsWhole) {
    // The final 1 lies far beyond the precision and rounds away, but the exponent comes after it.
    // Text cut short would lose the E5 and read as 1.
    std::string text = "1." + std::string(200, '0') + "1E5";
    expect_value(real_from_string(text.c_str()), "100000", "long text");
    // The first nonzero digit is the 151st decimal, so a parser that stopped early would return
    // zero.
    std::string small = "0." + std::string(150, '0') + "25";
    expect_value(real_from_string(small.c_str()), "2.5E-151", "leading zeros");
}

TEST_F(RealTest, InPlaceFormsReturnTheRightValue) {
    CalcReal a = real_from_int(5);
    EXPECT_TRUE(real_int_eq(6, real_pre_increment(a)));
    // The post form returns the old 6 while a becomes 7, which the next line confirms.
    EXPECT_TRUE(real_int_eq(6, real_post_increment(a)));
    EXPECT_TRUE(real_int_eq(7, a));
    EXPECT_TRUE(real_int_eq(7, real_post_decrement(a)));
    EXPECT_TRUE(real_int_eq(6, a));
    // The assigning forms return the new value, so a call can be used inside a larger expression.
    EXPECT_TRUE(real_int_eq(18, real_mul_assign(a, real_from_int(3))));
    EXPECT_TRUE(real_int_eq(18, a));
    CalcReal b = real_from_int(1);
    EXPECT_TRUE(real_int_eq(9, real_assign(b, real_from_int(9))));
    EXPECT_TRUE(real_int_eq(4, real_assign_b(b, real_from_int(4))));
    EXPECT_TRUE(real_int_eq(-3, real_assign_int(b, -3)));
    // The integer is the left operand: 4 - (-3) is 7.
    EXPECT_TRUE(real_int_eq(7, real_int_sub(4, b)));
    expect_value(real_int_div(1, b), "-0.3333333333333333333333333333333333", "1/-3");
}

// ---- comparison and classification -----------------------------------------------

TEST_F(RealTest, ComparisonsAreQuiet) {
    CalcReal nan = REAL_NAN, one = real_from_int(1);
    // NaN is compared with itself and with a number. Only real_ne may say yes, so code cannot
    // replace real_lt by a negated real_ge when a NaN is possible.
    for (const CalcReal &other : {nan, one}) {
        EXPECT_FALSE(real_eq(nan, other));
        EXPECT_TRUE(real_ne(nan, other));
        EXPECT_FALSE(real_lt(nan, other));
        EXPECT_FALSE(real_le(nan, other));
        EXPECT_FALSE(real_gt(nan, other));
        EXPECT_FALSE(real_ge(nan, other));
        EXPECT_FALSE(real_lt(other, nan));
        EXPECT_FALSE(real_ge(other, nan));
    }
    CalcReal zero = real_from_int(0), neg_zero = real_neg(zero);
    EXPECT_TRUE(real_signbit(neg_zero));
    EXPECT_TRUE(real_eq(zero, neg_zero));
    EXPECT_FALSE(real_lt(neg_zero, zero));
    // In the decimal build these are two encodings of one value, so equality must look at the
    // value and not at the bits.
    EXPECT_TRUE(real_eq(S("1.0"), S("1.00")));
    EXPECT_TRUE(real_le(S("1.0"), S("1.00")));
    EXPECT_TRUE(real_lt(REAL_NEG_HUGE, S("-1E-300")));
    EXPECT_TRUE(real_int_eq(-4, S("-4.000")));
}

TEST_F(RealTest, Classification) {
    // The result carries the sign, 1 or -1, so a caller that needs any infinity must test for
    // nonzero.
    EXPECT_EQ(real_isinf(S("+Inf")), 1);
    EXPECT_EQ(real_isinf(S("-Inf")), -1);
    EXPECT_EQ(real_isinf(REAL_NEG_HUGE), 0);
    EXPECT_EQ(real_isinf(REAL_NAN), 0);
    EXPECT_EQ(real_isinf(real_div(real_from_int(-1), real_from_int(0))), -1);
    EXPECT_TRUE(real_isnan(REAL_NAN_TOO_SMALL));
    EXPECT_FALSE(real_isnan(S("+Inf")));
    EXPECT_TRUE(real_isnormal(real_from_int(1)));
    EXPECT_FALSE(real_isnormal(real_from_int(0)));
    EXPECT_FALSE(real_isnormal(S("+Inf")));
#if VORNAK_BINARY
    EXPECT_FALSE(real_isnormal(real_from_double(5e-324)));
#else
    EXPECT_FALSE(real_isnormal(S("1E-6176")));
    // 1E-6143 is the smallest normal decimal; values below it give up digits to reach down to
    // 1E-6176.
    EXPECT_TRUE(real_isnormal(S("1E-6143")));
#endif
    // Sign-bit operations reach zero and NaN too.
    EXPECT_TRUE(real_signbit(real_neg(REAL_NAN)));
    EXPECT_FALSE(real_signbit(real_abs(real_neg(real_from_int(0)))));
    // The sign comes from the sign bit, so a negative zero counts as negative although it equals
    // zero.
    EXPECT_TRUE(real_signbit(real_copysign(real_from_int(3), real_neg(real_from_int(0)))));
    // Trailing zeros after the point do not make a value fractional.
    EXPECT_TRUE(real_is_integral(S("12.000")));
    EXPECT_FALSE(real_is_integral(S("12.5")));
    EXPECT_FALSE(real_is_integral(S("+Inf")));
}

// ---- rounding and scaling --------------------------------------------------------

TEST_F(RealTest, FloorCeilIlogbScalbn) {
    // Floor goes toward minus infinity and ceil toward plus infinity, so -2.5 separates both from
    // truncation and from each other.
    EXPECT_TRUE(real_int_eq(-3, real_floor(S("-2.5"))));
    EXPECT_TRUE(real_int_eq(-2, real_ceil(S("-2.5"))));
    EXPECT_TRUE(real_int_eq(2, real_floor(S("2.999"))));
    // The answer is the same in either radix: 0.5 is 2^-1 and also 5E-1.
    EXPECT_EQ(real_ilogb(S("0.5")), -1);
#if VORNAK_BINARY
    EXPECT_EQ(real_ilogb(real_from_int(1000)), 9);  // radix 2
    // Scaling follows the radix of the build: 1.5 * 2^3 is 12 here, while the decimal build gets
    // 1.5 * 10^3, or 1500.
    EXPECT_TRUE(real_int_eq(12, real_scalbn(S("1.5"), 3)));
#else
    EXPECT_EQ(real_ilogb(real_from_int(1000)), 3);  // radix 10
    // The exponent belongs to the leading digit and is not rounded up, however close the value is
    // to 1E-99.
    EXPECT_EQ(real_ilogb(S("9.99E-100")), -100);
    EXPECT_TRUE(real_int_eq(1500, real_scalbn(S("1.5"), 3)));
    EXPECT_TRUE(real_eq(real_scalbn(real_from_int(1), -6176), S("1E-6176")));
#endif
}

// ---- elementary functions --------------------------------------------------------

TEST_F(RealTest, AcosOfMinusOneIsPiExactly) {
    EXPECT_TRUE(real_same_bits(real_acos(real_from_int(-1)), REAL_PI));
    // The encoding with trailing zeros has to reach the same result, so -1 must be recognised by
    // value.
    EXPECT_TRUE(real_same_bits(real_acos(S("-1.000")), REAL_PI));
    EXPECT_TRUE(real_iszero(real_acos(real_from_int(1))));
    EXPECT_TRUE(real_isnan(real_acos(S("-1.0000001"))));
}

TEST_F(RealTest, SincosWritesBothSlots) {
    CalcReal s, c;
    CalcReal x = S("0.7");
    real_sincos(x, &s, &c);
    // Bit equality means that callers may swap real_sincos for the two separate calls without
    // changing a digit.
    EXPECT_TRUE(real_same_bits(s, real_sin(x)));
    EXPECT_TRUE(real_same_bits(c, real_cos(x)));
}

// The library's gamma is not exact at integers, which is why n! is built from
// products and never from real_gamma.
// The decimal library's own gamma gave 23.99999999999999999999999999999999
// for 5; the decimal build's gamma is rounded once, so integers come out whole.
TEST_F(RealTest, GammaIsExactAtIntegers) {
    // Gamma of n is (n - 1)!, so 5 gives 4!, or 24. The largest case below, 30!, has 33 digits and
    // so still fits the decimal precision.
    CalcReal g5 = real_gamma(real_from_int(5));
#if VORNAK_BINARY
    EXPECT_EQ(real_to_double(g5), 24.0);
#else
    EXPECT_TRUE(real_int_eq(24, g5));
    EXPECT_TRUE(real_int_eq(3628800, real_gamma(real_from_int(11))));
    EXPECT_TRUE(real_eq(real_gamma(real_from_int(31)), S("265252859812191058636308480000000")));
#endif
    EXPECT_NEAR(real_to_double(g5), 24.0, 1e-14);
}

TEST_F(RealTest, DoublePowHelpers) {
    EXPECT_EQ(real_dpow(2.0, 0.5), std::pow(2.0, 0.5));
    // The integer form takes negative exponents too, giving a fraction and not an integer division
    // result of 0.
    EXPECT_EQ(real_dpow_ints(10, -2), std::pow(10.0, -2.0));
    EXPECT_EQ(real_dpow_ints(2, 10), 1024.0);
}

#if VORNAK_BINARY
#include "binary/bin_backend.h"

// A decimal-build number as stored in a state file: low word first, each
// word little-endian.  15E-1 has the biased exponent 6175.
TEST_F(RealTest, DecimalBytesToDouble) {
    const uint8_t one_and_half[16] = {15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3E, 0x30};
    EXPECT_EQ(bin_decimal128_to_double(one_and_half), 1.5);
    const uint8_t too_large[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7C};
    EXPECT_TRUE(std::isnan(bin_decimal128_to_double(too_large)));
}
#endif

// real_isfinite is an inline bit test; the classification the number
// library does for infinities and NaNs must agree with it on every encoding,
// the special ones with any payload or coefficient bits set too.
TEST_F(RealTest, IsFiniteAgreesWithTheLibrarysClassification) {
    std::vector<CalcReal> values = {S("0"), S("-0"), S("1"), S("-2.5"), S("+Inf"), S("-Inf"), REAL_NAN,
                                    REAL_NAN_TOO_LARGE, REAL_NAN_TOO_SMALL, REAL_POS_HUGE, REAL_NEG_HUGE,
                                    REAL_POS_TINY, REAL_NEG_TINY};
    // The fixed seed makes every run test the same encodings, so a failure can be repeated. The
    // unsigned products below wrap modulo 2^64, which the generator relies on.
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; i++) {
        CalcReal r;
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        uint64_t hi = seed;
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        uint64_t lo = seed;
#if VORNAK_BINARY
        // A double takes one random word. About one pattern in 2048 has an all-ones exponent, so
        // some ten of the 20000 are infinite or NaN.
        std::memcpy(&r.v, &hi, sizeof r.v);
        (void)lo;
#else
        r.w[0] = lo;
        r.w[1] = hi;
        // Half of them get the top combination bits of the special forms.
        if (i % 2) r.w[1] |= 0x7800000000000000ull;
#endif
        values.push_back(r);
    }
    // Both sides look at the same value by different means: the inline test on one, real_isinf and
    // real_isnan on the other. A change to the encoding must keep the two in step.
    for (const CalcReal &v : values) {
        const bool special = real_isinf(v) != 0 || real_isnan(v);
        EXPECT_EQ(real_isfinite(v), !special);
    }
}
