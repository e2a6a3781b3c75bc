#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "numbers/random_hms.h"
#include "numbers/real.h"

namespace {

class RandomTest : public ::testing::Test {
protected:
    void SetUp() override {
        real_init_constants();
        random_set_seed({0, 0});
    }
    void TearDown() override { random_set_seed({0, 0}); }
};

// Exact in the decimal build; the binary build forms the same digits in
// doubles, so they agree to a double's precision.
void expect_value(const CalcReal &got, const char *want) {
    CalcReal w = real_from_string(want);
#if VORNAK_BINARY
    EXPECT_NEAR(real_to_double(got), real_to_double(w), 2e-16 * std::fabs(real_to_double(w)) + 1e-300) << want;
#else
    EXPECT_TRUE(real_eq(got, w)) << "got " << real_to_double(got) << " want " << want;
#endif
}

}  // namespace

TEST_F(RandomTest, UnseededSequenceStartsFrom2787) {
    expect_value(real_random_next(), "0.946101897637");
    EXPECT_EQ(random_seed().high, 9461018);
    EXPECT_EQ(random_seed().low, 97637529);
    expect_value(real_random_next(), "0.678651593638");
    EXPECT_EQ(random_seed().high * 100000000 + random_seed().low, 678651593638043);
    expect_value(real_random_next(), "0.842728922870");
}

// Each size class of the high part cuts a different number of low digits, so
// that the result keeps 12 significant digits.  Expected values: S' = S *
// 2851130928467 mod 10^15 with big integers, S' / 10^15 truncated to 12
// significant digits.
TEST_F(RandomTest, CutToTwelveDigitsInEveryClass) {
    struct Case { int64_t s; const char *want; int64_t next_s; };
    const Case cases[] = {
        {100, "0.285113092846", 285113092846700},     // high >= 10^6
        {35, "0.0997895824963", 99789582496345},      // 10^5 <= high < 10^6
        {4, "0.0114045237138", 11404523713868},
        {1, "0.00285113092846", 2851130928467},  // 10^4 <= high < 10^5
        {351, "0.000746955891917", 746955891917},     // high < 10^4: all 15 digits
    };
    for (const Case &c : cases) {
        random_set_seed({c.s % 100000000, c.s / 100000000});
        expect_value(real_random_next(), c.want);
        EXPECT_EQ(random_seed().high * 100000000 + random_seed().low, c.next_s) << c.want;
    }
}

TEST_F(RandomTest, StateOutOfRangeIsReducedNotOverflowed) {
    // A state file could hold anything; the products must stay in 64 bits.
    random_set_seed({INT64_MAX, INT64_MIN});
    CalcReal r = real_random_next();
    EXPECT_TRUE(real_ge(r, real_from_int(0)));
    EXPECT_TRUE(real_lt(r, real_from_int(1)));
    EXPECT_GE(random_seed().low, 0);
    EXPECT_LT(random_seed().low, 100000000);
    EXPECT_GE(random_seed().high, 0);
    EXPECT_LT(random_seed().high, 10000000);
}

TEST_F(RandomTest, ValuesStayInTheUnitInterval) {
    for (int i = 0; i < 2000; i++) {
        CalcReal r = real_random_next();
        ASSERT_TRUE(real_ge(r, real_from_int(0)));
        ASSERT_TRUE(real_lt(r, real_from_int(1)));
    }
}

TEST(HmsNormalize, CarriesSixtySecondsAndSixtyMinutes) {
    real_init_constants();
    struct Case { const char *x, *want; };
    const Case cases[] = {
        {"1.2960", "1.3000"},
        {"1.5960", "2.0000"},
        {"-1.0060", "-1.0100"},
        {"0.0060", "0.0100"},
        {"2.6000", "3.0000"},
        {"12.3045", "12.3045"},
        {"0.0058", "0.0058"},
        {"1E40", "1E40"},
        {"-1E40", "-1E40"},
    };
    for (const Case &c : cases) expect_value(real_hms_normalize(real_from_string(c.x)), c.want);
    // Returned unchanged, sign and all.
    CalcReal tiny = real_neg(real_from_string("0.0058"));
    EXPECT_TRUE(real_same_bits(real_hms_normalize(tiny), tiny));
    EXPECT_EQ(real_isinf(real_hms_normalize(real_from_string("-Inf"))), -1);
    EXPECT_TRUE(real_isnan(real_hms_normalize(REAL_NAN)));
}
