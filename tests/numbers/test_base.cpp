/*
 * Exercises the conversion between calculator reals and integers of a chosen word size, together
 * with the number base mode. The word size and the flags are global state that the functions under
 * test read, so a case first sets them, usually through mode(), and then converts. Case tables
 * cover typical values, while loops over the widths 1 to 64 probe both ends of the range. Results
 * are compared as int64_t bit patterns, so a full unsigned 64-bit word shows up as -1.
 */
#include "commands/base_commands.h"
#include "numbers/base.h"
#include "numbers/value_fixture.h"

class BaseTest : public StorageTest {
protected:
    // Sets the three flags on every call, so a case that omits clamp clears FLAG_RANGE_IGNORE
    // instead of inheriting it from the case before.
    void mode(int w, bool is_signed, bool wrap, bool clamp = false) {
        base_set_word_size(w);
        flag_put(FLAG_SIGNED, is_signed);
        flag_put(FLAG_WRAP, wrap);
        flag_put(FLAG_RANGE_IGNORE, clamp);
    }
    void TearDown() override {
        // The word size outlives a single test, so it goes back to 36 before the base fixture is
        // torn down.
        base_set_word_size(36);
        StorageTest::TearDown();
    }
};

// Takes text because some operands, such as 18446744073709551617, fit neither an int64_t nor a
// double exactly.
static CalcReal D(const char *text) { return real_from_string(text); }

// sign * 2^k + delta, exactly
static CalcReal pow2_plus(int sign, int k, int delta) {
    // The sign applies to the power alone and delta is added afterwards: (-1, 7, -1) gives -128 -
    // 1 = -129.
    CalcReal p = R(1);
    for (int i = 0; i < k; i++) p = real_mul(p, R(2));
    return real_add(sign < 0 ? real_neg(p) : p, R(delta));
}

TEST_F(BaseTest, ModeFromFlags) {
    // Flag 68 must be set for a non-decimal base. With it, 69 and 70 both clear give 2, both set
    // give 8, and 71 on top gives 16; the mixed pattern 1, 1, 0, 0 falls back to 10.
    struct {
        int f68, f69, f70, f71, base;
    } cases[] = {{0, 0, 0, 0, 10}, {1, 0, 0, 0, 2}, {1, 1, 1, 0, 8}, {1, 1, 1, 1, 16},
                 {1, 1, 0, 0, 10}, {0, 1, 1, 1, 10}, {0, 0, 0, 1, 10}};
    for (auto &c : cases) {
        flag_put(68, c.f68), flag_put(69, c.f69), flag_put(70, c.f70), flag_put(71, c.f71);
        flag_clear(FLAG_PROGRAM_MODE);
        EXPECT_EQ(base_get_mode(), c.base);
        // Program mode overrides the four flags, so the same pattern now has to read as decimal.
        flag_set(FLAG_PROGRAM_MODE);
        EXPECT_EQ(base_get_mode(), 10);
    }
}

TEST_F(BaseTest, SetModeWritesTheCodeSwapsTheDigitMenuAndTraces) {
    flag_set(FLAG_PRINT_TRACE); flag_set(FLAG_PRINTER);
    stack_init();
    menu_set(5, MENU_BASE_HEX);
    base_set_mode(16, true);
    EXPECT_EQ(base_get_mode(), 16);
    // With true as second argument the hex digit menu survives the change to base 16; the calls
    // with false below replace it by MENU_BASE.
    EXPECT_EQ(menu_state().levels[5], MENU_BASE_HEX);
    EXPECT_EQ(printed_x_traces(), 1);
    base_set_mode(16, false);   // no change of code: no trace
    EXPECT_EQ(printed_x_traces(), 1);
    EXPECT_EQ(menu_state().levels[5], MENU_BASE);
    menu_set(5, MENU_BASE_HEX);
    base_set_mode(10, false);
    EXPECT_EQ(menu_state().levels[5], MENU_BASE);
    for (int f = 68; f <= 71; f++) EXPECT_EQ(flag_byte(f), 0);
    base_set_mode(8, false);
    EXPECT_EQ(base_get_mode(), 8);
    base_set_mode(5, false);   // any other base is decimal
    EXPECT_EQ(base_get_mode(), 10);
    // The four traces come from the changes to 16, 10, 8 and back to 10; the repeated 16 added
    // none.
    EXPECT_EQ(printed_x_traces(), 4);
}

TEST_F(BaseTest, ConversionCasesOfEightAndSixtyFourBits) {
    // Without wrap the range test comes before truncation toward zero: 127.5 exceeds 127 and is
    // refused, while -127.9 lies above -128 and becomes -127. With wrap the low w bits are kept
    // and, if signed, sign-extended: -129 + 256 = 127.
    struct Case {
        int w;
        bool is_signed, wrap;
        const char *x;
        bool fits;
        int64_t v;
    } cases[] = {
        {8, true, false, "127", true, 127},
        {8, true, false, "128", false, 0},
        {8, true, true, "128", true, -128},
        {8, true, false, "127.5", false, 0},
        {8, true, false, "-127.9", true, -127},
        {8, true, false, "-128", true, -128},
        {8, true, false, "-128.5", false, 0},
        {8, true, true, "-129", true, 127},
        {8, true, true, "1000.7", true, -24},     // 1000 = 0x3E8: low byte 0xE8
        {8, false, false, "-1", false, 0},
        {8, false, true, "-1", true, 255},
        {8, false, true, "256", true, 0},
        {8, false, false, "255.9", false, 0},   // the untruncated value is tested
        {8, false, false, "255", true, 255},
        {8, false, false, "-0.5", false, 0},
        {1, true, false, "-1", true, -1},
        {1, true, false, "1", false, 0},
        {1, false, true, "3", true, 1},
#if !VORNAK_BINARY
        {64, false, false, "18446744073709551615", true, -1},
        {64, false, false, "18446744073709551616", false, 0},
        {64, false, true, "18446744073709551617", true, 1},
        {64, true, false, "-9223372036854775808", true, INT64_MIN},
        {64, true, false, "9223372036854775808", false, 0},
        {64, true, true, "9223372036854775808", true, INT64_MIN},
#endif
    };
    for (const Case &c : cases) {
        mode(c.w, c.is_signed, c.wrap);
        int64_t v = 12345;
        bool fits = base_real_to_int64(D(c.x), &v);
        EXPECT_EQ(fits, c.fits) << c.x << " in " << c.w << (c.is_signed ? " signed" : " unsigned");
        // The value is compared only when both sides say it fits, so a wrong verdict is reported
        // once and not again as a wrong value.
        if (fits && c.fits) {
            EXPECT_EQ(v, c.v) << c.x;
        }
        RealValue *rv = val_new_real(D(c.x));
        // The same operand wrapped in a RealValue must give the same verdict, with a refusal
        // turned into E_INVALID_DATA.
        EXPECT_EQ(base_value_to_int64(rv, &v), c.fits ? E_NONE : E_INVALID_DATA);
        val_free(rv);
    }
}

TEST_F(BaseTest, BoundsOfEveryWordSize) {
    for (int w = 1; w <= 64; w++) {
        base_set_word_size(w);
        // The size is read back because the binary build caps it at 53, the widest word whose
        // integers a double holds exactly. The bounds below are built from ew, not w.
        int ew = base_get_word_size();
#if VORNAK_BINARY
        EXPECT_EQ(ew, w > 53 ? 53 : w);
#else
        EXPECT_EQ(ew, w);
#endif
        int64_t v;
        // unsigned: 0 .. 2^W - 1
        mode(w, false, false);
        EXPECT_TRUE(base_real_to_int64(pow2_plus(1, ew, -1), &v)) << w;
        // Shifting a 64-bit value by 64 is undefined in C++, so the full width needs its own
        // constant.
        EXPECT_EQ(static_cast<uint64_t>(v), ew == 64 ? UINT64_MAX : (uint64_t{1} << ew) - 1);
        EXPECT_FALSE(base_real_to_int64(pow2_plus(1, ew, 0), &v)) << w;
        mode(w, false, true);
        EXPECT_TRUE(base_real_to_int64(pow2_plus(1, ew, 0), &v));
        EXPECT_EQ(v, 0) << w;
        EXPECT_TRUE(base_real_to_int64(R(-1), &v));
        EXPECT_EQ(static_cast<uint64_t>(v), ew == 64 ? UINT64_MAX : (uint64_t{1} << ew) - 1) << w;
        // signed: -2^(W-1) .. 2^(W-1) - 1
        mode(w, true, false);
        int64_t lo = ew == 64 ? INT64_MIN : -(int64_t{1} << (ew - 1));
        EXPECT_TRUE(base_real_to_int64(pow2_plus(1, ew - 1, -1), &v)) << w;
        // -(lo + 1) is 2^(W-1) - 1 without overflow; -lo would overflow for INT64_MIN. For W = 8
        // it is -(-127) = 127.
        EXPECT_EQ(v, -(lo + 1)) << w;
        EXPECT_TRUE(base_real_to_int64(pow2_plus(-1, ew - 1, 0), &v)) << w;
        EXPECT_EQ(v, lo);
        EXPECT_FALSE(base_real_to_int64(pow2_plus(1, ew - 1, 0), &v)) << w;
        EXPECT_FALSE(base_real_to_int64(pow2_plus(-1, ew - 1, -1), &v)) << w;
        mode(w, true, true);
        EXPECT_TRUE(base_real_to_int64(pow2_plus(1, ew - 1, 0), &v));
        EXPECT_EQ(v, lo) << w;
    }
}

TEST_F(BaseTest, NonFiniteOperandsAreInvalidData) {
    CalcReal inf = real_div(R(1), R(0));
    for (int w : {8, 36, 64}) {
        for (int s = 0; s < 2; s++) {
            for (int wrap = 0; wrap < 2; wrap++) {
                mode(w, s, wrap);
                for (CalcReal x : {REAL_NAN, real_neg(REAL_NAN), inf, real_neg(inf)}) {
                    // The 7 must still be there after the refusal: wrap does not rescue a NaN or
                    // an infinity, and the output stays unwritten.
                    int64_t v = 7;
                    EXPECT_FALSE(base_real_to_int64(x, &v)) << w << s << wrap;
                    EXPECT_EQ(v, 7);
                    RealValue *rv = val_new_real(x);
                    EXPECT_EQ(base_value_to_int64(rv, &v), E_INVALID_DATA);
                    val_free(rv);
                }
            }
        }
    }
}

TEST_F(BaseTest, FitWordSize) {
    // An out-of-range word is wrapped if wrap or force is set, limited if clamp is set, and
    // otherwise refused unchanged. Unsigned, -2 counts as a huge word, so it clamps to 65535 and
    // not to 0. Signed, 40000 wraps to 40000 - 65536 = -25536.
    struct Case {
        int w;
        bool is_signed, wrap, clamp, force;
        int64_t in;
        ErrorCode e;
        int64_t out;
    } cases[] = {
        {16, false, false, false, false, -2, E_OUT_OF_RANGE, -2},
        {16, false, false, true, false, -2, E_NONE, 65535},
        {16, false, true, false, false, -2, E_NONE, 65534},
        {16, false, false, false, true, -2, E_NONE, 65534},
        {16, true, false, false, false, 40000, E_OUT_OF_RANGE, 40000},
        {16, true, false, true, false, 40000, E_NONE, 32767},
        {16, true, true, false, false, 40000, E_NONE, -25536},
        {16, true, false, true, false, -40000, E_NONE, -32768},
        {16, true, false, false, false, -32768, E_NONE, -32768},
        {16, false, false, false, false, 65535, E_NONE, 65535},
        {1, true, true, false, false, 1, E_NONE, -1},
        {1, false, false, true, false, 2, E_NONE, 1},
#if !VORNAK_BINARY
        {64, true, false, false, false, INT64_MIN, E_NONE, INT64_MIN},
        {64, false, false, false, false, -1, E_NONE, -1},   // all 64 bits: the maximum
        {64, false, true, false, false, -5, E_NONE, -5},
#endif
        {36, false, false, false, false, int64_t{1} << 36, E_OUT_OF_RANGE, int64_t{1} << 36},
        {36, false, true, false, false, (int64_t{1} << 36) + 3, E_NONE, 3},
    };
    for (const Case &c : cases) {
        mode(c.w, c.is_signed, c.wrap, c.clamp);
        int64_t v = c.in;
        EXPECT_EQ(base_fit_word_size(&v, c.force), c.e) << c.w << " " << c.in;
        EXPECT_EQ(v, c.out) << c.w << " " << c.in;
    }
}

TEST_F(BaseTest, IntegerToRealBySignedFlag) {
    CalcReal r;
    flag_set(FLAG_SIGNED);
    EXPECT_TRUE(real_eq(base_int64_to_real(&r, -1), R(-1)));
    flag_clear(FLAG_SIGNED);
    base_int64_to_real(&r, -1);
#if VORNAK_BINARY
    // The literal itself rounds to 2^64 as a double, so this expects the rounded value.
    EXPECT_EQ(real_to_double(r), 18446744073709551615.0);
#else
    EXPECT_TRUE(real_eq(r, D("18446744073709551615")));
    // a 64-bit unsigned word converts back unchanged
    base_set_word_size(64);
    int64_t v;
    ASSERT_TRUE(base_real_to_int64(r, &v));
    EXPECT_EQ(v, -1);
#endif
}
