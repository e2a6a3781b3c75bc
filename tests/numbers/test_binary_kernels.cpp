// The binary build's own number kernels at the edges where doubles behave
// differently from the decimal numbers: typed-number status codes, the digit
// count of shown numbers, numbers read from a decimal build's state file,
// the remainder's sign, the seed digits and the rate search.  References are
// Python floats (float(), math.fmod, repr) and an mpmath root at 40 digits.
#include <gtest/gtest.h>

#if VORNAK_BINARY

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "binary/bin_backend.h"
#include "core/state.h"
#include "numbers/bid_api.h"
#include "numbers/random_hms.h"
#include "numbers/real_format.h"
#include "numbers/real_parse.h"
#include "numbers/reg_fixture.h"

namespace {

class BinaryKernels : public RegTest {
protected:
    void SetUp() override {
        RegTest::SetUp();
        flag_set(FLAG_DECIMAL_POINT);
    }
    static double x() { return real_to_double(val_as_real(level(0))->x); }
    static Value *real(double d) { return val_new_real(real_from_double(d)); }
};

// "E" stands for the exponent mark, code 24.
int parse(const char *s, double *out) {
    std::string t(s);
    for (char &c : t)
        if (c == 'E') c = 24;
    return bin_parse_real(t.data(), static_cast<int>(t.size()), out);
}

TEST_F(BinaryKernels, TypedNumberStatus) {
    struct Case { const char *text; int status; double value; };
    const Case cases[] = {
        {"12345678901234567", 0, 12345678901234567.0},   // 17 digits
        {"123456789012345678", 5, 0},                   // 18
        {"012345678901234567", 5, 0},                   // a leading zero counts
        {"0.00000000000000001", 5, 0},                  // so do the fraction's
        {"1.2345678901234567", 0, 1.2345678901234567},
        {"E5", 0, 100000},
        {"-", 0, 0},
        {"0.000", 0, 0},
        {"-0", 0, 0},
        {"1E308", 0, 1e308},
        {"1E309", 1, 0},
        {"-1E309", 2, 0},
        {"1E-309", 0, 1e-309},                           // subnormal, not zero
        {"4.9E-324", 0, 5e-324},
        {"1E-400", 3, 0},
        {"-1E-400", 4, 0},
    };
    for (const Case &c : cases) {
        double out = 777;
        EXPECT_EQ(parse(c.text, &out), c.status) << c.text;
        if (c.status != 0) {
            EXPECT_EQ(out, 777) << c.text << ": written on failure";
            continue;
        }
        EXPECT_EQ(out, c.value) << c.text;
        EXPECT_FALSE(std::signbit(out)) << c.text << ": a zero is +0";
    }
}

// 15 digits after the point when they read back exactly, else 16: the
// texts are Python's repr where that has 16 or 17 digits.
TEST_F(BinaryKernels, ShownDigitsFollowTheDouble) {
    struct Case { double value; const char *text; };
    const Case cases[] = {
        {0.1, "0.1"},
        {0.1 + 0.2, "3.0000000000000004\x18-1"},
        {1.0 / 3, "0.3333333333333333"},
        {9007199254740993.0, "9007199254740992"},
        {-0.0, "0"},
        {1e300, "1.\x18" "300"},
    };
    for (const Case &c : cases) {
        char buf[64];
        int n = bin_format_real(c.value, buf, sizeof buf, 0, 0, FMT_ALL, false, 17, nullptr);
        EXPECT_EQ(std::string(buf, n), c.text) << c.value;
    }
}

// The decimal library's own bytes, read from an odd address as a file
// buffer gives them.
TEST_F(BinaryKernels, DecimalBytesToDouble) {
    struct Case { const char *text; double want; };
    const Case cases[] = {
        {"0.1", 0.1},
        {"0.3333333333333333333333333333333333", 1.0 / 3},
        {"9007199254740993", 9007199254740992.0},
        {"3.141592653589793238462643383279503", 3.141592653589793},
        {"-2E-310", -2e-310},
        {"1E-400", 0},
    };
    alignas(16) uint8_t storage[33];
    for (const Case &c : cases) {
        BID_UINT128 b = bid_from_text(c.text);
        uint8_t *odd = storage + 1;
        for (int k = 0; k < 2; k++)
            for (int i = 0; i < 8; i++) odd[8 * k + i] = static_cast<uint8_t>(b.w[k] >> (8 * i));
        EXPECT_EQ(bin_decimal128_to_double(odd), c.want) << c.text;
    }
}

// A decimal number beyond a double is read as the largest double of its sign:
// the binary build never holds an infinity.
TEST_F(BinaryKernels, DecimalFileNumbersBeyondTheRangeAreClamped) {
    struct Case { const char *text; double want; };
    const Case cases[] = {
        {"1E400", 1.7976931348623157e308},
        {"-9.999999999999999999999999999999999E6144", -1.7976931348623157e308},
        {"1.797693134862315799999E308", 1.7976931348623157e308},
        {"1E-400", 0},
        {"12.5", 12.5},
    };
    std::FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    for (const Case &c : cases) {
        BID_UINT128 b = bid_from_text(c.text);
        std::fwrite(&b, sizeof b, 1, f);
    }
    BID_UINT128 nan = bid_from_text("NaN");
    std::fwrite(&nan, sizeof nan, 1, f);
    std::rewind(f);
    state_set_stream(f);
    state_set_file_decimal(true);
    for (const Case &c : cases) {
        CalcReal r;
        ASSERT_TRUE(state_read_real(&r));
        EXPECT_EQ(real_to_double(r), c.want) << c.text;
    }
    CalcReal r;
    ASSERT_TRUE(state_read_real(&r));
    EXPECT_TRUE(std::isnan(real_to_double(r)));
    state_set_stream(nullptr);
    state_set_file_decimal(false);
    std::fclose(f);
}

// The result takes the divisor's sign (Python's math.fmod, then the shift).
TEST_F(BinaryKernels, ModTakesTheDivisorsSign) {
    struct Case { double y, x, want; };
    const Case cases[] = {
        {-7, 3, 2}, {7, -3, -2}, {-7, -3, -1}, {7, 3, 1}, {7, 0, 7}, {0, 5, 0},
        {-7.5, 2, 0.5}, {1e300, 7, 1}, {6, 3, 0}, {-6, 3, 0},
    };
    for (const Case &c : cases) {
        set_stack({real(c.y), real(c.x)});
        ASSERT_EQ(run(CMD_MOD), E_NONE) << c.y << " " << c.x;
        EXPECT_EQ(x(), c.want) << c.y << " mod " << c.x;
    }
}

TEST_F(BinaryKernels, SeedDigits) {
    struct Case { double x; int64_t seed; };
    const Case cases[] = {
        {0.5, 500000000000001},
        {123, 123000000000031},        // 12 digits, exponent digits 03, then 1
        {-123, 123000000000031},
        {9.9999999999995, 100000000000021},   // rounding reaches 10^12
        {1e-12, 1001},
        {1e-13, 1},                    // from 10^-15 up: no exponent digits
        {1e-20, 961},
    };
    for (const Case &c : cases) {
        set_stack({real(c.x)});
        ASSERT_EQ(run(CMD_SEED), E_NONE);
        EXPECT_EQ(random_seed().high * 100000000 + random_seed().low, c.seed) << c.x;
        EXPECT_LT(random_seed().low, 100000000);
    }
    random_set_seed(RandomState{0, 0});
}

TEST_F(BinaryKernels, RateOfAMortgageAndItsRefusals) {
    struct Case { double n, pv, pmt, fv; ErrorCode e; double want; };
    const Case cases[] = {
        {360, 100000, -599.55, 0, E_NONE, 5.99999183174306},   // mpmath findroot
        {10, 100, 0, 200, E_INVALID_DATA, 0},                  // same signs
        {10, 0, 0, 200, E_INVALID_DATA, 0},
        {0, 100, -10, 0, E_INVALID_DATA, 0},
    };
    for (const Case &c : cases) {
        set_stack({real(c.n), real(c.pv), real(c.pmt), real(c.fv), real(12), real(0)}, true);
        ASSERT_EQ(run(CMD_DOLLAR_I_PCT_YR), c.e) << c.n << " " << c.pv;
        if (c.e == E_NONE) {
            EXPECT_NEAR(x(), c.want, 1e-12);
        }
    }
}

}  // namespace

#endif
