// The number, probability, trigonometric, logarithmic and hyperbolic
// commands and the flags as values: the cases the reference tables do not
// reach (kinds, units, matrices, the stack effects, failures that must
// leave everything as it was).
#include <cstring>
#include <string>

#include "commands/flag_values.h"
#include "commands/num_functions.h"
#include "core/eng.h"
#include "host/host_double.h"
#include "memory/alpha.h"
#include "numbers/random_hms.h"
#include "numbers/reg_fixture.h"
#include "memory/stack_own.h"

namespace {

// Each test loads a stack with set_stack, runs one command through run and reads the outcome back
// from level(0), depth() and stack_lastx_value(). The last value given to set_stack is X and the
// one before it Y; a second argument of true selects the dynamic stack instead of four levels.
// Flags, the alpha text and the random seed are shared state, so within a test the order of the
// steps matters: a flag set for one case still holds for the next until it is cleared. Where the
// binary build cannot hold a decimal fraction exactly the checks use a tolerance, while the
// decimal build demands equality.
CalcReal S(const char *text) { return real_from_string(text); }
Value *real_s(const char *text) { return val_new_real(S(text)); }
Value *unit_v(const char *number, const char *unit) {
    return val_new_unit(S(number), unit, static_cast<int>(std::strlen(unit)));
}

class NumberFunctions : public RegTest {
protected:
    // Use this only where X must be a real: the result of val_as_real is dereferenced without a
    // check. xc() hands back the pointer instead, so a test can compare it with nullptr to learn
    // whether X is complex.
    static CalcReal xr() { return val_as_real(level(0))->x; }
    static ComplexValue *xc() { return val_as_complex(level(0)); }
    // A failing command must leave X, LASTx and the depth as they were.
    static void expect_failure(int command, ErrorCode want) {
        // Pointers are kept, not numbers, so a command that fails after putting an equal copy in X
        // or LASTx is still caught. All three are read before the run because afterwards there is
        // nothing left to compare with.
        Value *x = level(0);
        Value *lastx = stack_lastx_value();
        int d = depth();
        EXPECT_EQ(run(command), want);
        EXPECT_EQ(level(0), x);
        EXPECT_EQ(stack_lastx_value(), lastx);
        EXPECT_EQ(depth(), d);
    }
    // Flags 40 and 41 together pick the format: 40 alone is FIX, neither is SCI, 41 alone is ENG
    // and both are ALL. Hence the second parameter is true for ENG and for ALL.
    static void set_format(bool fix, bool eng_or_all, int digits) {
        flag_set_display_digits(digits);
        flag_put(40, fix);
        flag_put(41, eng_or_all);
    }
};

TEST_F(NumberFunctions, NoneAnswersNotYetImplemented) {
    // Only the one error code is ruled out; a command may still fail for another reason, as
    // CMD_XROM does. Two reals on the stack serve commands of one and of two arguments alike.
    const int commands[] = {
        CMD_SIN, CMD_COS, CMD_TAN, CMD_ASIN, CMD_ACOS, CMD_ATAN, CMD_LOG, CMD_10_POW_X, CMD_LN,
        CMD_E_POW_X, CMD_SQRT, CMD_X_POW_2, CMD_1_OVER_X, CMD_Y_POW_X, CMD_PCT, CMD_PI, CMD_TO_DEG,
        CMD_TO_RAD, CMD_TO_HR, CMD_TO_HMS, CMD_TO_REC, CMD_TO_POL, CMD_IP, CMD_FP, CMD_RND, CMD_ABS,
        CMD_SIGN, CMD_MOD, CMD_COMB, CMD_PERM, CMD_N_FACT, CMD_GAMMA, CMD_RAN, CMD_SEED, CMD_ACOSH,
        CMD_ASINH, CMD_ATANH, CMD_COSH, CMD_E_POW_X_MINUS_1, CMD_HMS_PLUS, CMD_HMS_MINUS,
        CMD_LN1_PLUS_X, CMD_SINH, CMD_TANH, CMD_X_SWAP, CMD_PCT_CH, CMD_XROM, CMD_ANUM, CMD_X_SWAP_F,
        CMD_RCLFLAG, CMD_STOFLAG, CMD_C_LN1_PLUS_X, CMD_C_E_POW_X_MINUS_1, CMD_TRUNC};
    for (int c : commands) {
        set_stack({real_v(1), real_v(1)});
        // The exchange needs a target to work on, here stack level Y; the other commands run with
        // an empty argument.
        CommandArg arg = c == CMD_X_SWAP ? arg_st('Y') : CommandArg{};
        EXPECT_NE(run(c, arg), E_NOT_YET_IMPLEMENTED) << c;
    }
}

// ---- number functions ----------------------------------------------------------------------
TEST_F(NumberFunctions, RoundingKeepsUnitsAndBothParts) {
    // FIX 1 holds for all three steps. RND takes a half away from zero, 2.25 to 2.3 and -7.25 to
    // -7.3, and both inputs are exact in binary too, so the tie is a real one in either build.
    // CMD_TRUNC cuts toward zero: 2.29 gives 2.2 and -7.29 gives -7.2.
    set_format(true, false, 1);   // FIX 1
    set_stack({unit_v("2.25", "m")});
    ASSERT_EQ(run(CMD_RND), E_NONE);
    UnitValue *u = val_as_unit(level(0));
    ASSERT_NE(u, nullptr);
    EXPECT_TRUE(real_eq(u->x, S("2.3")));
    // The unit text is paired with a length, so the string is built from both rather than relying
    // on a terminator.
    EXPECT_EQ(std::string(u->text, u->length), "m");
    set_stack({val_new_complex(S("2.25"), S("-7.25"))});
    ASSERT_EQ(run(CMD_RND), E_NONE);
    EXPECT_TRUE(real_eq(xc()->re, S("2.3")));
    EXPECT_TRUE(real_eq(xc()->im, S("-7.3")));
    set_stack({val_new_complex(S("2.29"), S("-7.29"))});
    ASSERT_EQ(run(CMD_TRUNC), E_NONE);
    EXPECT_TRUE(real_eq(xc()->re, S("2.2")));
    EXPECT_TRUE(real_eq(xc()->im, S("-7.2")));
}

TEST_F(NumberFunctions, RoundingPastTheTopFollowsFlag24) {
    // SCI 2 keeps three digits, and rounding the largest number to three digits carries it beyond
    // the range. With flag 24 clear that is an error; with it set the result is held at the
    // largest number. The failed run leaves X in place, so the second run works on the same value.
    set_format(false, false, 2);   // SCI 2
    set_stack({val_new_real(REAL_POS_HUGE)});
    expect_failure(CMD_RND, E_OUT_OF_RANGE);
    flag_set(FLAG_RANGE_IGNORE);
    ASSERT_EQ(run(CMD_RND), E_NONE);
    EXPECT_TRUE(real_same_bits(xr(), REAL_POS_HUGE));
    // a text cell fails the whole matrix
    RealMatrixValue *m = val_new_real_matrix(1, 2);
    // The text goes in the second cell, so the command has another cell in front of it and must
    // still leave the original matrix in X.
    ASSERT_EQ(val_matrix_set_text(m, 1, "AB", 2), 1);
    set_stack({m});
    expect_failure(CMD_RND, E_ALPHA_DATA_IS_INVALID);
}

TEST_F(NumberFunctions, DisplayRoundingLeavesAllAlone) {
    // The two ways of rounding part here. Under ALL num_round_to_display hands the number back bit
    // for bit, while the RND command cuts it to twelve digits, 0.666666666667.
    const CalcReal two_thirds = real_div(R(2), R(3));
    set_format(true, true, 0);   // ALL
    CalcReal out;
    ASSERT_EQ(num_round_to_display(two_thirds, &out), E_NONE);
    EXPECT_TRUE(real_same_bits(out, two_thirds));
    set_stack({val_new_real(two_thirds)});
    ASSERT_EQ(run(CMD_RND), E_NONE);
#if VORNAK_BINARY
    EXPECT_NEAR(real_to_double(xr()), 0.666666666667, 1e-15);
#else
    EXPECT_TRUE(real_eq(xr(), S("0.666666666667")));
#endif
    // In FIX 2 the helper does round: 2.345 becomes 2.35.
    set_format(true, false, 2);
    ASSERT_EQ(num_round_to_display(S("2.345"), &out), E_NONE);
    EXPECT_NEAR(real_to_double(out), 2.35, 1e-15);
}

TEST_F(NumberFunctions, HmsConversions) {
    // The hours form packs minutes and seconds as decimal digits, h.mmss. So 1.3 is 1 h 30 min or
    // 1.5 hours, 0.0036 is 36 s or 0.01 hours, and 2.4530 is 2 + 45/60 + 30/3600. On the way back
    // the cut-off row of threes must give 30 seconds again, not 29.99 and so on. 1E40 has no
    // fraction left to convert and passes unchanged.
    struct Case {
        int command;
        const char *x, *want;
    } cases[] = {
        {CMD_TO_HR, "1.3", "1.5"},     {CMD_TO_HMS, "1.5", "1.3"},    {CMD_TO_HR, "-1.3", "-1.5"},
        {CMD_TO_HR, "0.0036", "0.01"}, {CMD_TO_HR, "2.4530", "2.758333333333333333333333333333333"},
        {CMD_TO_HMS, "2.758333333333333333333333333333333", "2.453"},
        {CMD_TO_HMS, "1E40", "1E40"},
    };
    for (const Case &c : cases) {
        set_stack({real_s(c.x)});
        ASSERT_EQ(run(c.command), E_NONE) << c.x;
#if VORNAK_BINARY
        EXPECT_NEAR(real_to_double(xr()), real_to_double(S(c.want)), 1e-12 * (1 + std::abs(real_to_double(S(c.want))))) << c.x;
#else
        EXPECT_TRUE(real_eq(xr(), S(c.want))) << c.x << " gave " << real_to_double(xr());
#endif
    }
}

TEST_F(NumberFunctions, RectangularAndPolar) {
    set_stack({real_v(90), real_v(2)});   // Y angle 90, X magnitude 2, degrees
    ASSERT_EQ(run(CMD_TO_REC), E_NONE);
    // X becomes 2 cos 90 and must be an exact zero, not a tiny remainder; Y becomes 2 sin 90 = 2.
    // LASTx holds the old X, the magnitude.
    EXPECT_TRUE(real_eq(xr(), R(0)));
    EXPECT_TRUE(real_eq(val_as_real(level(1))->x, R(2)));
    EXPECT_TRUE(real_eq(val_as_real(stack_lastx_value())->x, R(2)));

    // A complex X carries both coordinates by itself: 0 - 3i turns into magnitude 3 in the real
    // part and angle -90 in the imaginary part.
    set_stack({cpx_v(0, -3)});
    ASSERT_EQ(run(CMD_TO_POL), E_NONE);
    EXPECT_TRUE(real_eq(xc()->re, R(3)));
    EXPECT_TRUE(real_eq(xc()->im, R(-90)));

    set_stack({val_new_string("A", 1), real_v(2)});
    expect_failure(CMD_TO_REC, E_ALPHA_DATA_IS_INVALID);
    // The angle in Y may not be a length, which is a unit error; a matrix in Y is refused for its
    // type instead.
    set_stack({unit_v("1", "m"), real_v(2)});
    expect_failure(CMD_TO_REC, E_INCONSISTENT_UNITS);
    set_stack({rmat(1, 1, {1}), real_v(2)});
    expect_failure(CMD_TO_POL, E_INVALID_TYPE);
    set_stack({real_v(1), val_new_real(REAL_POS_HUGE)});
    // With both coordinates at the largest number the magnitude is about 1.41 times that and
    // overflows. The slot below the top is written directly, so the old Y is freed first and the
    // slot refilled before anything reads it.
    val_free(stack_y());
    stack_own().items[stack_top_index() - 1] = val_new_real(REAL_POS_HUGE);
    expect_failure(CMD_TO_POL, E_OUT_OF_RANGE);
    flag_set(FLAG_RANGE_IGNORE);
    ASSERT_EQ(run(CMD_TO_POL), E_NONE);
    EXPECT_TRUE(real_same_bits(xr(), REAL_POS_HUGE));
}

TEST_F(NumberFunctions, PercentModSignAbsIpFp) {
    // % keeps Y and its unit
    set_stack({unit_v("50", "m"), real_v(10)});
    ASSERT_EQ(run(CMD_PCT), E_NONE);
    UnitValue *u = val_as_unit(level(0));
    ASSERT_NE(u, nullptr);
    EXPECT_TRUE(real_eq(u->x, R(5)));
    EXPECT_NE(val_as_unit(level(1)), nullptr);
    // Percent takes a unit from Y only; the same two values the other way round are refused.
    set_stack({real_v(10), unit_v("50", "m")});
    expect_failure(CMD_PCT, E_INVALID_TYPE);
    // the overflowing product is retried, then never clamped
    flag_set(FLAG_RANGE_IGNORE);
    // HUGE times 50 is out of range although the answer, half of HUGE, is not, so the division by
    // 100 has to come before the product on the retry. HUGE percent of HUGE overflows in either
    // order and stays an error even with flag 24 set.
    set_stack({val_new_real(REAL_POS_HUGE), real_v(50)});
    ASSERT_EQ(run(CMD_PCT), E_NONE);
    EXPECT_TRUE(real_eq(xr(), real_div(REAL_POS_HUGE, R(2))));
    set_stack({val_new_real(REAL_POS_HUGE), val_new_real(REAL_POS_HUGE)});
    expect_failure(CMD_PCT, E_OUT_OF_RANGE);
    flag_clear(FLAG_RANGE_IGNORE);

    // The result takes the sign of the divisor, as y - x * floor(y / x) does: -7 mod 3 is -7 + 9 =
    // 2, and 7 mod -3 is 7 - 9 = -2. A divisor of zero returns y instead of failing, and exact
    // multiples give 0 for either sign.
    struct Mod { int y, x, want; } mods[] = {{7, 3, 1}, {-7, 3, 2}, {7, -3, -2}, {-7, -3, -1}, {7, 0, 7}, {0, 3, 0}, {6, 3, 0},
                                 {-6, 3, 0}, {6, -3, 0}};
    for (const Mod &m : mods) {
        set_stack({real_v(m.y), real_v(m.x)});
        ASSERT_EQ(run(CMD_MOD), E_NONE);
        EXPECT_TRUE(real_eq(xr(), R(m.want))) << m.y << " mod " << m.x;
    }

    // SIGN of zero is 1, not 0; the 0 is kept for text. A complex number is divided by its
    // magnitude, so 3 + 4i over 5 gives 0.6 + 0.8i.
    set_stack({real_v(0)});
    ASSERT_EQ(run(CMD_SIGN), E_NONE);
    EXPECT_TRUE(real_eq(xr(), R(1)));
    set_stack({val_new_string("AB", 2)});
    ASSERT_EQ(run(CMD_SIGN), E_NONE);
    EXPECT_TRUE(real_eq(xr(), R(0)));
    set_stack({cpx_v(3, 4)});
    ASSERT_EQ(run(CMD_SIGN), E_NONE);
    EXPECT_NEAR(real_to_double(xc()->re), 0.6, 1e-15);
    EXPECT_NEAR(real_to_double(xc()->im), 0.8, 1e-15);
    set_stack({unit_v("-3", "m")});
    ASSERT_EQ(run(CMD_SIGN), E_NONE);
    EXPECT_TRUE(real_eq(xr(), R(-1)));   // the unit is dropped

    set_stack({val_new_real(real_neg(R(0)))});
    ASSERT_EQ(run(CMD_ABS), E_NONE);
    EXPECT_TRUE(real_signbit(xr())) << "a negative zero stays";
    // The magnitude of a complex number is a plain real, here 5 from the 3-4-5 triangle, which is
    // why it is read with xr(). A unit value keeps its unit, unlike under SIGN.
    set_stack({cpx_v(-3, 4)});
    ASSERT_EQ(run(CMD_ABS), E_NONE);
    EXPECT_TRUE(real_eq(xr(), R(5)));
    set_stack({unit_v("-3", "m")});
    ASSERT_EQ(run(CMD_ABS), E_NONE);
    ASSERT_NE(val_as_unit(level(0)), nullptr);
    EXPECT_TRUE(real_eq(val_as_unit(level(0))->x, R(3)));

    // The integer part is cut toward zero, so -2.7 gives -2 and not -3, and the fraction keeps the
    // sign, -0.7. The two parts add up to the original.
    set_stack({real_s("-2.7")});
    ASSERT_EQ(run(CMD_IP), E_NONE);
    EXPECT_TRUE(real_eq(xr(), R(-2)));
    set_stack({real_s("-2.7")});
    ASSERT_EQ(run(CMD_FP), E_NONE);
    EXPECT_NEAR(real_to_double(xr()), -0.7, 1e-15);
    set_stack({unit_v("2.5", "s")});
    ASSERT_EQ(run(CMD_IP), E_NONE);
    ASSERT_NE(val_as_unit(level(0)), nullptr);
}

TEST_F(NumberFunctions, PiPushes) {
    // The dynamic stack makes the push visible: the depth grows from 1 to 2, where a four-level
    // stack would stay at 4.
    set_stack({real_v(5)}, true);
    ASSERT_EQ(run(CMD_PI), E_NONE);
    EXPECT_EQ(depth(), 2);
    EXPECT_TRUE(real_same_bits(xr(), REAL_PI));
}

// ---- probability ------------------------------------------------------------------------------
TEST_F(NumberFunctions, CountingArguments) {
    // The counts must be whole, not negative and with x no greater than y. PERM of 5 and 2 is 5 *
    // 4 = 20, and COMB divides that by 2 to get 10. 1E40 over 1E35 meets those conditions and is
    // still invalid data, whereas 30000 over 15000 is accepted and then overflows, being about
    // 10^9028.
    struct Case { int command; const char *y, *x; ErrorCode e; const char *want; } cases[] = {
        {CMD_COMB, "5", "2", E_NONE, "10"},       {CMD_COMB, "52", "5", E_NONE, "2598960"},
        {CMD_COMB, "5", "6", E_INVALID_DATA, ""}, {CMD_COMB, "5.5", "2", E_INVALID_DATA, ""},
        {CMD_COMB, "5", "-1", E_INVALID_DATA, ""}, {CMD_COMB, "1E40", "1E35", E_INVALID_DATA, ""},
        {CMD_PERM, "5", "2", E_NONE, "20"},       {CMD_PERM, "5", "0", E_NONE, "1"},
        {CMD_PERM, "-5", "2", E_INVALID_DATA, ""}, {CMD_COMB, "30000", "15000", E_OUT_OF_RANGE, ""},
    };
    for (const Case &c : cases) {
        set_stack({real_s(c.y), real_s(c.x)});
        // Failing cases leave want empty, so they must skip the comparison below, which would
        // parse it.
        if (c.e != E_NONE) {
            expect_failure(c.command, c.e);
            continue;
        }
        ASSERT_EQ(run(c.command), E_NONE) << c.y << " " << c.x;
        EXPECT_TRUE(real_eq(xr(), S(c.want))) << c.y << " " << c.x;
    }
    // The overflow from the last row of the table is now held at the largest number instead of
    // reported.
    flag_set(FLAG_RANGE_IGNORE);
    set_stack({real_v(30000), real_v(15000)});
    ASSERT_EQ(run(CMD_COMB), E_NONE);
    EXPECT_TRUE(real_same_bits(xr(), REAL_POS_HUGE));
}

TEST_F(NumberFunctions, FactorialOfAMatrixStopsAtABadCell) {
    set_stack({rmat(1, 3, {3, 4, 5})});
    ASSERT_EQ(run(CMD_N_FACT), E_NONE);
    RealMatrixValue *m = val_as_real_matrix(level(0));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(real_eq(m->body->cells[2].number, R(120)));
    // The bad cell is in the middle, after a cell that has a valid factorial, so results already
    // worked out must not reach X. GAMMA fails at 0 in the same way, but a negative argument that
    // is not whole is fine: at -2.5 it is about -0.95.
    set_stack({rmat(1, 3, {3, -4, 5})});
    expect_failure(CMD_N_FACT, E_INVALID_DATA);
    set_stack({rmat(1, 2, {2, 0})});
    expect_failure(CMD_GAMMA, E_INVALID_DATA);
    set_stack({real_s("-2.5")});
    ASSERT_EQ(run(CMD_GAMMA), E_NONE);
    EXPECT_TRUE(real_lt(xr(), R(0)));
}

TEST_F(NumberFunctions, SeedZeroReadsTheClock) {
    // The seed is the milliseconds with a digit 1 appended: 123456789 gives 1234567891, and -5 is
    // turned into 5 and gives 51. High and low are joined with low as the last eight digits. The
    // second run loads no new stack, so it needs X to be zero still after the first.
    host_double_clock_ms = 123456789;
    set_stack({real_v(0)});
    ASSERT_EQ(run(CMD_SEED), E_NONE);
    EXPECT_EQ(random_seed().high * 100000000 + random_seed().low, 1234567891);
    host_double_clock_ms = -5;   // made non-negative
    ASSERT_EQ(run(CMD_SEED), E_NONE);
    EXPECT_EQ(random_seed().high * 100000000 + random_seed().low, 51);
    // The generator state outlives the command, so it is put back to zero rather than left with a
    // seed from the fake clock.
    random_set_seed(RandomState{0, 0});
}

// ---- the element-callback family ----------------------------------------------------------------
TEST_F(NumberFunctions, MatricesMapAndFailWhole) {
    // a text cell fails before anything is computed
    RealMatrixValue *m = val_new_real_matrix(1, 2);
    ASSERT_EQ(val_matrix_set_text(m, 0, "AB", 2), 1);
    set_stack({m});
    expect_failure(CMD_SIN, E_ALPHA_DATA_IS_INVALID);
    // a cell outside the real domain fails even with flag 74 clear
    set_stack({rmat(1, 2, {1, 2})});
    expect_failure(CMD_ASIN, E_INVALID_DATA);
    set_stack({rmat(1, 2, {-4, 4})});
    expect_failure(CMD_SQRT, E_INVALID_DATA);
    set_stack({rmat(1, 1, {0})});
    expect_failure(CMD_LOG, E_INVALID_DATA);
    set_stack({rmat(1, 2, {1, 2})});
    expect_failure(CMD_ATANH, E_INVALID_DATA);
    // complex matrices map through the complex callbacks
    set_stack({cmat(1, 2, {{0, 0}, {1, 0}})});
    ASSERT_EQ(run(CMD_COS), E_NONE);
    ComplexMatrixValue *c = val_as_complex_matrix(level(0));
    ASSERT_NE(c, nullptr);
    // A complex matrix stores its cells as real and imaginary parts in turn, so cells 0 and 1 are
    // the first element: cos 0 = 1 + 0i.
    EXPECT_TRUE(real_eq(c->body->cells[0], R(1)));
    EXPECT_TRUE(real_iszero(c->body->cells[1]));
}

TEST_F(NumberFunctions, ComplexResultsStayComplex) {
    // Some of these have a real answer, such as 2 for the root of 4 + 0i, and must still come back
    // complex: the kind follows the argument, not the value.
    struct Case { int command; int re, im; } cases[] = {
        {CMD_ACOS, 2, 0}, {CMD_SINH, 1, 0}, {CMD_COSH, 0, 0}, {CMD_SQRT, 4, 0}, {CMD_E_POW_X, 0, 0},
        {CMD_LN, 1, 0},   {CMD_1_OVER_X, 2, 0}, {CMD_TAN, 0, 0}, {CMD_ATANH, 0, 0},
    };
    for (const Case &c : cases) {
        set_stack({cpx_v(c.re, c.im)});
        ASSERT_EQ(run(c.command), E_NONE) << c.command;
        EXPECT_NE(xc(), nullptr) << c.command;
    }
    // a complex argument is in radians whatever the mode
    set_stack({val_new_complex(S("1"), R(0))});
    ASSERT_EQ(run(CMD_SIN), E_NONE);
    EXPECT_NEAR(real_to_double(xc()->re), 0.8414709848078965, 1e-15);
}

TEST_F(NumberFunctions, AngleUnits) {
    // Radians are on, so a bare 30 would be taken as 30 radians. The unit on the value overrides
    // the mode and the sine is 0.5. A known unit that is no angle and a name that is no unit give
    // different errors.
    flag_set(FLAG_RAD);
    set_stack({unit_v("30", "\x13")});   // degrees
    ASSERT_EQ(run(CMD_SIN), E_NONE);
    ASSERT_NE(val_as_real(level(0)), nullptr) << "a plain real";
    EXPECT_NEAR(real_to_double(xr()), 0.5, 1e-15);
    set_stack({unit_v("3", "m")});
    expect_failure(CMD_SIN, E_INCONSISTENT_UNITS);
    set_stack({unit_v("3", "qqq")});
    expect_failure(CMD_COS, E_INVALID_UNIT);
}

TEST_F(NumberFunctions, RootsAndReciprocalsOfUnits) {
    // The root acts on the unit as well as the number: 4 m^2 becomes 2 m.
    set_stack({unit_v("4", "m^2")});
    ASSERT_EQ(run(CMD_SQRT), E_NONE);
    UnitValue *u = val_as_unit(level(0));
    ASSERT_NE(u, nullptr);
    EXPECT_TRUE(real_eq(u->x, R(2)));
    EXPECT_EQ(std::string(u->text, u->length), "m");
    set_stack({unit_v("2", "s")});
    ASSERT_EQ(run(CMD_1_OVER_X), E_NONE);
    u = val_as_unit(level(0));
    ASSERT_NE(u, nullptr);
    EXPECT_TRUE(real_eq(u->x, S("0.5")));
    set_stack({unit_v("3", "m"), real_v(2)});   // Y^X: a unit to a real power
    ASSERT_EQ(run(CMD_Y_POW_X), E_NONE);
    u = val_as_unit(level(0));
    ASSERT_NE(u, nullptr);
    EXPECT_TRUE(real_eq(u->x, R(9)));
}

TEST_F(NumberFunctions, PowerKinds) {
    set_stack({rmat(1, 1, {2}), real_v(2)});
    expect_failure(CMD_Y_POW_X, E_INVALID_TYPE);
    set_stack({real_v(2), val_new_string("A", 1)});
    expect_failure(CMD_Y_POW_X, E_ALPHA_DATA_IS_INVALID);
    set_stack({real_v(2), unit_v("1", "m")});
    expect_failure(CMD_Y_POW_X, E_INVALID_TYPE);
    // A negative base to the power 0.5 has a complex answer, which this flag forbids, so the
    // command reports invalid data instead. It is cleared again so that the next case runs without
    // it.
    flag_set(FLAG_REAL_RESULTS);
    set_stack({real_v(-8), real_s("0.5")});
    expect_failure(CMD_Y_POW_X, E_INVALID_DATA);
    flag_clear(FLAG_REAL_RESULTS);
    // the stack drops by one on success
    set_stack({real_v(1), real_v(2), real_v(3)}, true);
    ASSERT_EQ(run(CMD_Y_POW_X), E_NONE);
    EXPECT_EQ(depth(), 2);
    EXPECT_TRUE(real_eq(xr(), R(8)));
    EXPECT_TRUE(real_eq(val_as_real(stack_lastx_value())->x, R(3)));
}

TEST_F(NumberFunctions, NearZeroPairs) {
    // Taking e^x first and then subtracting 1 would lose the small argument in rounding. The first
    // accepted answer includes the next term of the series, x^2 / 2 = 5E-41; the second is what a
    // double can show, where that term vanishes.
    set_stack({real_s("1E-20")});
    ASSERT_EQ(run(CMD_E_POW_X_MINUS_1), E_NONE);
    EXPECT_TRUE(real_eq(xr(), S("1.000000000000000000005E-20")) || real_to_double(xr()) == 1e-20);
    // The logarithm of 1 - 2 = -1 is 0 + pi i, and the next case goes the other way: e^(pi i) - 1
    // = -2.
    set_stack({real_v(-2)});
    ASSERT_EQ(run(CMD_C_LN1_PLUS_X), E_NONE);
    ASSERT_NE(xc(), nullptr);
    EXPECT_TRUE(real_iszero(xc()->re));
    EXPECT_TRUE(real_same_bits(xc()->im, REAL_PI));
    set_stack({val_new_complex(R(0), REAL_PI)});
    ASSERT_EQ(run(CMD_C_E_POW_X_MINUS_1), E_NONE);
    EXPECT_NEAR(real_to_double(xc()->re), -2.0, 1e-15);
    // the complex forms check X themselves
    set_stack({}, true);
    EXPECT_EQ(run(CMD_C_LN1_PLUS_X), E_TOO_FEW_ARGUMENTS);
    EXPECT_EQ(run(CMD_C_E_POW_X_MINUS_1), E_TOO_FEW_ARGUMENTS);
    set_stack({val_new_string("A", 1)});
    expect_failure(CMD_C_E_POW_X_MINUS_1, E_ALPHA_DATA_IS_INVALID);
    set_stack({unit_v("1", "m")});
    expect_failure(CMD_C_LN1_PLUS_X, E_INVALID_TYPE);
}

// e^z - 1 with an overflowing real part: never parts that are not numbers.
TEST_F(NumberFunctions, ComplexExpm1OverflowGivesNumbers) {
#if VORNAK_BINARY
    // The exponent only has to put e^x beyond the largest number, and the two builds have very
    // different ranges.
    const char *big = "1000";
#else
    const char *big = "20000";
#endif
    // The signs come from cos and sin of the imaginary part: at -2 both are negative, at 3 the
    // cosine is negative and the sine positive. At 0 the sine is zero, and multiplying it by an
    // overflowed infinity would give a value that is not a number; an exact zero is wanted.
    struct Case { const char *im; int re_sign, im_sign; } cases[] = {{"0", 1, 0}, {"1", 1, 1}, {"-2", -1, -1}, {"3", -1, 1}};
    for (const Case &c : cases) {
        set_stack({val_new_complex(S(big), S(c.im))});
        // The round before left the flag set, so it is cleared before the error is expected. The
        // failure keeps X, and the run after it reuses that argument with the flag set.
        flag_clear(FLAG_RANGE_IGNORE);
        expect_failure(CMD_C_E_POW_X_MINUS_1, E_OUT_OF_RANGE);
        flag_set(FLAG_RANGE_IGNORE);
        ASSERT_EQ(run(CMD_C_E_POW_X_MINUS_1), E_NONE) << c.im;
        ComplexValue *z = xc();
        ASSERT_NE(z, nullptr);
        EXPECT_FALSE(real_isnan(z->re) || real_isnan(z->im)) << c.im;
        EXPECT_TRUE(real_same_bits(z->re, c.re_sign > 0 ? REAL_POS_HUGE : REAL_NEG_HUGE)) << c.im;
        if (c.im_sign == 0) EXPECT_TRUE(real_iszero(z->im)) << c.im;
        else EXPECT_TRUE(real_same_bits(z->im, c.im_sign > 0 ? REAL_POS_HUGE : REAL_NEG_HUGE)) << c.im;
    }
}

// ---- flags as values ------------------------------------------------------------------------------
TEST_F(NumberFunctions, RecallFlags) {
    // Flags 0 to 49 are bits 0 to 49 of the real part, flags 50 to 99 those of the imaginary part.
    // Flag 0 therefore adds 1 to the real part, and flag 60 adds 2^10 = 1024 to the imaginary
    // part.
    flag_set(0);
    flag_set(60);
    set_stack({real_v(0)}, true);
    ASSERT_EQ(run(CMD_RCLFLAG), E_NONE);
    EXPECT_EQ(depth(), 2);
    EXPECT_TRUE(real_eq(xc()->re, R(1)));
    // flag 80, the dynamic stack, is bit 30 of the imaginary part
    EXPECT_TRUE(real_eq(xc()->im, real_from_uint64(1024 + (uint64_t{1} << 30))));
    flag_clear(0); flag_clear(60);
    flag_set(99);   // the top bit of the imaginary part
    ASSERT_EQ(run(CMD_RCLFLAG), E_NONE);
    EXPECT_TRUE(real_eq(xc()->im, real_from_uint64((uint64_t{1} << 49) + (uint64_t{1} << 30))));
    // a computed flag shows its derived state, not its byte
    flag_clear(99);
    flag_set(44);   // the byte says set, the state says no
    flag_access_44(0);
    ASSERT_EQ(run(CMD_RCLFLAG), E_NONE);
    EXPECT_TRUE(real_iszero(xc()->re));
    flag_access_44(1);
    ASSERT_EQ(run(CMD_RCLFLAG), E_NONE);
    EXPECT_TRUE(real_eq(xc()->re, real_from_uint64(uint64_t{1} << 44)));
    // This state is kept apart from the flag's byte, so clearing flags does not reset it and the
    // test has to.
    flag_access_44(0);
}

TEST_F(NumberFunctions, StoreFlagsRoundTripAndRanges) {
    uint8_t saved[100];
    // The pattern sets every fifth flag from 1 to 96, so both halves of the complex value carry
    // bits. The copy is taken before the register is zeroed, so the flags found afterwards can
    // only come from the stored value.
    for (int i = 0; i < 100; i++) flag_put(i, (i * 7 + 3) % 5 == 0);
    flag_clear(FLAG_DYNAMIC_STACK);
    flag_access_44(0);
    std::memcpy(saved, flag_register().bytes, sizeof saved);
    set_stack({real_v(0)});
    ASSERT_EQ(run(CMD_RCLFLAG), E_NONE);
    std::memset(flag_register_own().bytes, 0, sizeof flag_register_own().bytes);
    exec_pend_lift_disable(false);
    ASSERT_EQ(run(CMD_STOFLAG), E_NONE);
    for (int i = 0; i < 100; i++) {
        // Computed flags do not take their state from the byte, and the lift flag is changed by
        // running commands, so neither can be compared with the copy.
        if (flag_is_computed(i) || i == FLAG_LIFT_DISABLED) continue;
        EXPECT_EQ(flag_is_set(i), saved[i] != 0) << "flag " << i;
    }

    // X selects the flags as first.last with two digits for the last: 10.2 means 10 to 20. When
    // the last is below the first, as in 20.1 (20 to 10), only the first flag is written. Y has
    // all 50 bits set in both parts, so any flag wrongly included shows up as set.
    struct Range { const char *x; int first, last; } ranges[] = {{"10.2", 10, 20}, {"20.1", 20, 20}, {"5", 5, 5}, {"30.25", 30, 30}, {"0.99", 0, 99}};
    for (const Range &r : ranges) {
        std::memset(flag_register_own().bytes, 0, sizeof flag_register_own().bytes);
        set_stack({val_new_complex(real_from_uint64((uint64_t{1} << 50) - 1), real_from_uint64((uint64_t{1} << 50) - 1)), real_s(r.x)});
        ASSERT_EQ(run(CMD_STOFLAG), E_NONE) << r.x;
        for (int i = 0; i < 100; i++) {
            // The dynamic stack flag is expected to stay clear although its bit in Y is set, so
            // the command never switches the kind of stack; the depth of 4 below confirms it.
            bool in = i >= r.first && i <= r.last && !flag_is_computed(i) && i != FLAG_DYNAMIC_STACK && i != FLAG_LIFT_DISABLED;
            if (i == FLAG_LIFT_DISABLED) continue;
            EXPECT_EQ(flag_is_set(i), in) << r.x << " flag " << i;
        }
        EXPECT_EQ(depth(), 4);
    }
}

TEST_F(NumberFunctions, StoreFlagsRefusesBeforeChangingAnything) {
    // The refusals cover a first flag past 99, a real in Y where the flags should be, text in
    // either place, a matrix, and 2^50, one bit more than the 50 flags a part can hold. The values
    // are created once and handed to set_stack, so each row can be used only once.
    struct Case { Value *y; Value *x; ErrorCode e; } cases[] = {
        {cpx_v(1, 1), real_v(100), E_INVALID_DATA},
        {real_v(3), real_v(5), E_INVALID_DATA},
        {val_new_string("A", 1), real_v(5), E_ALPHA_DATA_IS_INVALID},
        {real_v(1), val_new_string("A", 1), E_ALPHA_DATA_IS_INVALID},
        {real_v(1), rmat(1, 1, {1}), E_INVALID_DATA},
        {real_v(1), val_new_complex(real_from_uint64(uint64_t{1} << 50), R(0)), E_INVALID_DATA},
    };
    for (Case &c : cases) {
        std::memset(flag_register_own().bytes, 0, sizeof flag_register_own().bytes);
        // Flag 7 set and flag 5 clear are the witnesses: a command that wrote or wiped flags
        // before checking its arguments would alter one of them.
        flag_set(7);
        set_stack({c.y, c.x});
        expect_failure(CMD_STOFLAG, c.e);
        EXPECT_EQ(flag_byte(7), 1);
        EXPECT_EQ(flag_byte(5), 0);
    }
}

TEST_F(NumberFunctions, StoreFlagsUpdatesAnnunciatorsAndLift) {
    // Bits 43 and 30 of the real part are radians and the disabled lift. Flag 30 is special
    // because finishing a command normally settles the lift state, and here the stored bit must
    // survive that.
    set_stack({val_new_complex(real_from_uint64(uint64_t{1} << 43 | uint64_t{1} << 30), R(0))});
    exec_pend_lift_disable(false);
    ASSERT_EQ(run(CMD_STOFLAG), E_NONE);
    EXPECT_TRUE(flag_is_set(FLAG_RAD));
    EXPECT_TRUE(flag_is_set(FLAG_LIFT_DISABLED)) << "flag 30 stays set after the command";
}

TEST_F(NumberFunctions, ExchangeFlagsWithX) {
    // The sign and the fraction of X are ignored, so 5, -5 and 5.9 all store 5 = 1 + 4, flags 0
    // and 2. In return X receives the old flags 1 and 7 as 2 + 128 = 130. 256 needs a ninth bit
    // and is refused.
    struct Case { const char *x; ErrorCode e; } cases[] = {{"5", E_NONE}, {"-5", E_NONE}, {"5.9", E_NONE}, {"256", E_INVALID_DATA}};
    for (const Case &c : cases) {
        std::memset(flag_register_own().bytes, 0, sizeof flag_register_own().bytes);
        flag_set(1); flag_set(7);   // 130
        set_stack({real_s(c.x)});
        Value *x = level(0);
        Value *lastx = stack_lastx_value();
        ASSERT_EQ(run(CMD_X_SWAP_F), c.e) << c.x;
        if (c.e != E_NONE) {
            EXPECT_TRUE(real_eq(xr(), S(c.x)));
            continue;
        }
        EXPECT_EQ(level(0), x) << "the same value object";
        EXPECT_EQ(stack_lastx_value(), lastx);
        EXPECT_TRUE(real_eq(xr(), R(130)));
        for (int k = 0; k < 8; k++) EXPECT_EQ(flag_is_set(k), k == 0 || k == 2) << c.x << " flag " << k;
    }
}

TEST_F(NumberFunctions, AnumReadsTheFirstNumber) {
    // The point must be the radix mark for 12.5 to be read as one number. The leading letters are
    // skipped, and the sign and exponent belong to the number, giving -12500.
    flag_set(FLAG_DECIMAL_POINT);
    const char *text = "X=-12.5E3";
    alpha_set_text(text, static_cast<int>(std::strlen(text)));
    set_stack({real_v(1)}, true);
    ASSERT_EQ(run(CMD_ANUM), E_NONE);
    EXPECT_EQ(depth(), 2);
    EXPECT_TRUE(real_eq(xr(), R(-12500)));
    EXPECT_TRUE(flag_is_set(22));
    // Flag 22 reports that a number was found and is still set from the first run. Clearing it
    // shows that text without a number neither sets it nor pushes anything: the depth stays at 2.
    flag_clear(22);
    alpha_set_text("ABC", 3);
    ASSERT_EQ(run(CMD_ANUM), E_NONE);
    EXPECT_EQ(depth(), 2);
    EXPECT_FALSE(flag_is_set(22));
    alpha_clear();
}

TEST_F(NumberFunctions, ExchangeXWithATarget) {
    set_stack({real_v(1), real_v(2)});
    ASSERT_EQ(run(CMD_X_SWAP, arg_st('Y')), E_NONE);
    EXPECT_TRUE(real_eq(xr(), R(1)));
    EXPECT_TRUE(real_eq(val_as_real(level(1))->x, R(2)));
    // LASTx is itself the target here, so the command may not save the old X there as a separate
    // step: X gets the 9 and LASTx the 1.
    stack_set_lastx(real_v(9));
    ASSERT_EQ(run(CMD_X_SWAP, arg_st('L')), E_NONE);
    EXPECT_TRUE(real_eq(xr(), R(9)));
    EXPECT_TRUE(real_eq(val_as_real(stack_lastx_value())->x, R(1)));
    make_regs(3, {4, 5, 6});
    ASSERT_EQ(run(CMD_X_SWAP, arg_reg(1)), E_NONE);
    EXPECT_TRUE(real_eq(xr(), R(5)));
    EXPECT_TRUE(real_eq(cell(1), R(9)));
    // Three registers exist, so number 5 is out of reach. Both sides must be left alone, and
    // register 1 still holds the 9 from the exchange before.
    Value *x = level(0);
    EXPECT_EQ(run(CMD_X_SWAP, arg_reg(5)), E_SIZE_ERROR);   // beyond the size of "REGS"
    EXPECT_EQ(level(0), x);
    EXPECT_TRUE(real_eq(cell(1), R(9)));
}

TEST_F(NumberFunctions, PercentChange) {
    // The change is measured against Y: (75 - 50) / 50 is 50 percent, and a Y of zero leaves
    // nothing to divide by. Units are converted first, so 2 km to 3000 m is also 50, and the
    // result is a plain real.
    struct Case { Value *y, *x; ErrorCode e; const char *want; } cases[] = {
        {real_v(50), real_v(75), E_NONE, "50"},
        {real_v(0), real_v(75), E_DIVIDE_BY_0, ""},
        {unit_v("2", "km"), unit_v("3000", "m"), E_NONE, "50"},
        {unit_v("2", "km"), unit_v("3", "s"), E_INCONSISTENT_UNITS, ""},
    };
    for (Case &c : cases) {
        set_stack({c.y, c.x});
        if (c.e != E_NONE) {
            expect_failure(CMD_PCT_CH, c.e);
            continue;
        }
        ASSERT_EQ(run(CMD_PCT_CH), E_NONE);
        ASSERT_NE(val_as_real(level(0)), nullptr);
        EXPECT_NEAR(real_to_double(xr()), real_to_double(S(c.want)), 1e-12);
        EXPECT_NE(level(1), nullptr);
    }
}

TEST_F(NumberFunctions, HmsCarriesAndSigns) {
    // Minutes and seconds carry at 60: 1 h 30 plus 2 h 45 is 4 h 15, and 59 min 59 s plus one
    // second is exactly 1 hour. A negative result has the sign on the whole value, so -1.15 means
    // minus 1 h 15.
    struct Case { int command; const char *y, *x, *want; } cases[] = {
        {CMD_HMS_PLUS, "1.30", "2.45", "4.15"},
        {CMD_HMS_MINUS, "1.30", "2.45", "-1.15"},
        {CMD_HMS_PLUS, "0.5959", "0.0001", "1"},
        {CMD_HMS_MINUS, "-1.30", "-2.45", "1.15"},
        {CMD_HMS_PLUS, "-1.30", "2.45", "1.15"},
    };
    for (const Case &c : cases) {
        set_stack({real_s(c.y), real_s(c.x)});
        ASSERT_EQ(run(c.command), E_NONE);
#if VORNAK_BINARY
        EXPECT_NEAR(real_to_double(xr()), real_to_double(S(c.want)), 1e-12) << c.y << " " << c.x;
#else
        EXPECT_TRUE(real_eq(xr(), S(c.want))) << c.y << " " << c.x << " gave " << real_to_double(xr());
#endif
    }
    // Flag 24 is clear here, so a sum beyond the range is an error and both arguments stay.
    set_stack({val_new_real(REAL_POS_HUGE), val_new_real(REAL_POS_HUGE)});
    expect_failure(CMD_HMS_PLUS, E_OUT_OF_RANGE);
}

TEST_F(NumberFunctions, XromNeverRuns) {
    set_stack({real_v(1)});
    expect_failure(CMD_XROM, E_NONEXISTENT);
}

}  // namespace
