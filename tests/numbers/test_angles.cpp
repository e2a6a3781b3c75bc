// Degrees, grads and radians: exact quadrant points, the tangent's pole and
// complement form, rectangular and polar coordinates, and accuracy against
// the mpmath table in tests/data/angles.txt.
#include <gtest/gtest.h>

#include <cstring>

#include "numbers/angles.h"
#include "memory/flags.h"
#include "memory/flags_own.h"
#include "ref_table.h"

namespace {

// Decimal text is read straight into the build's number type, so a reference value is not first
// rounded to a double.
CalcReal N(const char *text) { return real_from_string(text); }
CalcReal I(int n) { return real_from_int(n); }

enum Mode { DEG, RAD, GRAD };

// Clears the flags on both sides of each test, because the angle mode and the range rule live in
// the global flag register. With all flags clear the mode is degrees.
class Angles : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(flag_register_own().bytes, 0, sizeof flag_register_own().bytes);
        real_init_constants();
    }
    void TearDown() override { std::memset(flag_register_own().bytes, 0, sizeof flag_register_own().bytes); }
    // Writes both flags each time, so the mode set before cannot linger; DEG is the state with
    // both clear.
    static void mode(Mode m) {
        flag_put(FLAG_RAD, m == RAD);
        flag_put(FLAG_GRAD, m == GRAD);
    }
};

// Bit-for-bit, so that -0 and 0 or a last-digit difference show.
#define EXPECT_BITS(got, want) \
    EXPECT_TRUE(real_same_bits((got), (want))) << ref_text(got) << " vs " << ref_text(want)

TEST_F(Angles, SinCosDegreesAtQuadrantPointsAreExact) {
    // 3600090 is ten thousand full turns plus 90, so a large angle must reduce without losing the
    // quadrant.
    struct Case { int deg; int sin, cos; } cases[] = {
        {0, 0, 1}, {90, 1, 0}, {180, 0, -1}, {270, -1, 0}, {360, 0, 1}, {450, 1, 0},
        {-90, -1, 0}, {-180, 0, -1}, {-270, 1, 0}, {-360, 0, 1}, {720, 0, 1}, {3600090, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.deg);
        // real_eq takes -0 and 0 as equal, so the sign of a zero is left to the checks after the
        // loop.
        EXPECT_TRUE(real_eq(real_sin_deg(I(c.deg)), I(c.sin)));
        EXPECT_TRUE(real_eq(real_cos_deg(I(c.deg)), I(c.cos)));
    }
    // 180 and 90 fold to 0 with the sign flipped: negative zeros, equal to 0
    EXPECT_TRUE(real_signbit(real_sin_deg(I(180))));
    EXPECT_TRUE(real_signbit(real_cos_deg(I(90))));
    // A whole turn reduces to 0 with no sign flip, unlike the half turn.
    EXPECT_FALSE(real_signbit(real_sin_deg(I(360))));
}

TEST_F(Angles, SinCosGradsAtQuadrantPointsAreExact) {
    struct Case { int grad; int sin, cos; } cases[] = {
        {0, 0, 1}, {100, 1, 0}, {200, 0, -1}, {300, -1, 0}, {400, 0, 1}, {-100, -1, 0}, {500, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.grad);
        EXPECT_TRUE(real_eq(real_sin_grad(I(c.grad)), I(c.sin)));
        EXPECT_TRUE(real_eq(real_cos_grad(I(c.grad)), I(c.cos)));
    }
}

// All these angles fold to half a quadrant: 135 is 180 - 45, and 250 grads is 200 + 50, where the
// cosine is negative. Comparing bits demands the same rounded root from each path, with only the
// sign changed.
TEST_F(Angles, EighthTurnIsTheRoundedRootOfOneHalf) {
    const CalcReal root = real_sqrt(N("0.5"));
    EXPECT_BITS(real_sin_deg(I(45)), root);
    EXPECT_BITS(real_cos_deg(I(45)), root);
    EXPECT_BITS(real_sin_deg(I(135)), root);
    EXPECT_BITS(real_cos_deg(I(135)), real_neg(root));
    EXPECT_BITS(real_sin_deg(I(-45)), real_neg(root));
    EXPECT_BITS(real_cos_deg(I(-225)), real_neg(root));
    EXPECT_BITS(real_sin_grad(I(50)), root);
    EXPECT_BITS(real_cos_grad(I(250)), real_neg(root));
}

TEST_F(Angles, SelectorPicksSineOrCosine) {
    // At 12.5 sine and cosine differ clearly, so a swapped selector would show.
    EXPECT_BITS(real_sincos_deg(N("12.5"), 1), real_sin_deg(N("12.5")));
    EXPECT_BITS(real_sincos_deg(N("12.5"), 0), real_cos_deg(N("12.5")));
    EXPECT_BITS(real_sincos_grad(N("12.5"), 1), real_sin_grad(N("12.5")));
    EXPECT_BITS(real_sincos_grad(N("12.5"), 0), real_cos_grad(N("12.5")));
}

// Against mpmath away from the exact points: the folding must keep sine and
// cosine, their signs and the complement straight in every octant.
TEST_F(Angles, MatchReferenceTable) {
    std::vector<RefRow> rows = ref_table_read("angles.txt");
    // An unreadable table gives no rows, and the loop would then pass without checking anything.
    ASSERT_FALSE(rows.empty());
    const CalcReal tol = ref_tolerance();
    for (const RefRow &row : rows) {
        SCOPED_TRACE(row.name + " " + row.fields[0]);
        // Field 0 is the angle and field 1 the expected result, both in the text form of the
        // table.
        const CalcReal x = N(row.fields[0].c_str());
        const CalcReal want = N(row.fields[1].c_str());
        CalcReal got;
        if (row.name == "sin_deg") got = real_sin_deg(x);
        else if (row.name == "cos_deg") got = real_cos_deg(x);
        else if (row.name == "sin_grad") got = real_sin_grad(x);
        else if (row.name == "cos_grad") got = real_cos_grad(x);
        else {
            // The sine and cosine functions carry their unit in the name, but the tangent takes it
            // from the mode flags. Rows that reach this branch are read as degrees unless named
            // tan_grad, so a new function in the table needs its own branch above.
            mode(row.name == "tan_grad" ? GRAD : DEG);
            ASSERT_EQ(real_tan_deg_grad(x, &got, false), E_NONE);
        }
        EXPECT_TRUE(ref_close(got, want, tol)) << "relative error " << ref_rel_err(got, want);
    }
}

TEST_F(Angles, TangentAtThePoleIsARangeError) {
    const int degrees[] = {90, -90, 270, -270, 450, 3600090};
    const int grads[] = {100, -100, 300, 500};
    // The outer loop runs with flag 24 clear, then set: first the pole must be an error, then the
    // same angles must give the largest number.
    for (int rule = 0; rule < 2; rule++) {
        flag_put(FLAG_RANGE_IGNORE, rule);
        for (Mode m : {DEG, GRAD}) {
            mode(m);
            for (int a : m == DEG ? std::vector<int>(std::begin(degrees), std::end(degrees))
                                  : std::vector<int>(std::begin(grads), std::end(grads))) {
                SCOPED_TRACE(testing::Message() << (m == DEG ? "deg " : "grad ") << a << " flag24 " << rule);
                // A value that no pole could produce, so that a write to the result on the error
                // path is noticed.
                CalcReal t = I(7);
                ErrorCode err = real_tan_deg_grad(I(a), &t, false);
                if (rule) {
                    EXPECT_EQ(err, E_NONE);
                    EXPECT_BITS(t, REAL_POS_HUGE);  // positive on both sides
                } else {
                    EXPECT_EQ(err, E_OUT_OF_RANGE);
                    EXPECT_BITS(t, I(7));  // left alone
                }
            }
        }
    }
}

TEST_F(Angles, TangentExactPointsAndSymmetry) {
    CalcReal t;
    mode(DEG);
    struct Case { const char *a; int want; } exact[] = {{"0", 0}, {"180", 0}, {"-360", 0}};
    for (const Case &c : exact) {
        ASSERT_EQ(real_tan_deg_grad(N(c.a), &t, false), E_NONE);
        EXPECT_TRUE(real_eq(t, I(c.want))) << c.a;
    }
    CalcReal t45, t135, tm45;
    ASSERT_EQ(real_tan_deg_grad(I(45), &t45, false), E_NONE);
    ASSERT_EQ(real_tan_deg_grad(I(135), &t135, false), E_NONE);
    ASSERT_EQ(real_tan_deg_grad(I(-45), &tm45, false), E_NONE);
    // 135 is 180 - 45, so folding must reach the same tangent with the opposite sign, bit for bit.
    EXPECT_BITS(t135, real_neg(t45));
    EXPECT_BITS(tm45, real_neg(t45));
    // The tangent of 45 degrees may miss 1 by the tolerance; the symmetry around it may not differ
    // at all.
    EXPECT_TRUE(ref_close(t45, I(1), ref_tolerance())) << ref_text(t45);
    mode(GRAD);
    CalcReal g50, g150;
    ASSERT_EQ(real_tan_deg_grad(I(50), &g50, false), E_NONE);
    ASSERT_EQ(real_tan_deg_grad(I(150), &g150, false), E_NONE);
    EXPECT_BITS(g150, real_neg(g50));
    EXPECT_TRUE(ref_close(g50, I(1), ref_tolerance())) << ref_text(g50);
}

// Near the pole a rounded conversion to radians would lose digits; both
// builds fold the angle exactly and round the tangent once (references
// from mpmath, read as each build's nearest number).
TEST_F(Angles, TangentNearThePoleIsCorrectlyRounded) {
    // Pairs such as 80 and 100 degrees, or 89.5 and 110.5 grads, lie equally far from the pole on
    // either side, so their references differ only in sign. Quarter and half steps are exact in
    // binary too, which keeps the input itself free of rounding.
    struct Case { Mode m; const char *a; const char *want; } cases[] = {
        {DEG, "80", "5.671281819617709530994418439863964"},
        {DEG, "80.25", "5.819657198031726861942412750837659"},
        {DEG, "85", "11.43005230276134306721085554916289"},
        {DEG, "100", "-5.671281819617709530994418439863964"},
        {DEG, "99.75", "-5.819657198031726861942412750837659"},
        {GRAD, "80.5", "3.161970627162511339909186656685611"},
        {GRAD, "89", "5.729741646724314861921172493085990"},
        {GRAD, "89.5", "6.007967616107232781371490223509484"},
        {GRAD, "110.5", "-6.007967616107232781371490223509484"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a);
        mode(c.m);
        CalcReal t;
        ASSERT_EQ(real_tan_deg_grad(N(c.a), &t, false), E_NONE);
        EXPECT_BITS(t, N(c.want));
    }
}

TEST_F(Angles, TangentInRadians) {
    CalcReal t;
    for (Mode m : {DEG, GRAD}) {
        mode(m);
        // The last argument true means radians whatever the mode flags say; the loop proves it in
        // both other modes.
        ASSERT_EQ(real_tan_deg_grad(N("1.5"), &t, true), E_NONE);  // forced
        EXPECT_BITS(t, real_tan(N("1.5")));
    }
    mode(RAD);
    ASSERT_EQ(real_tan_deg_grad(I(90), &t, false), E_NONE);  // 90 radians is no pole
    EXPECT_BITS(t, real_tan(I(90)));
    // flag 43 wins over flag 42
    flag_set(FLAG_GRAD);
    // Both mode flags are set now. Read as grads, 100 would be the pole and an error; E_NONE and
    // the radian tangent show which flag counts.
    ASSERT_EQ(real_tan_deg_grad(I(100), &t, false), E_NONE);
    EXPECT_BITS(t, real_tan(I(100)));
}

TEST_F(Angles, TangentOfNonFiniteAngleIsARangeError) {
    CalcReal t;
    // A true infinity from a division by zero; REAL_POS_HUGE is still finite and would not serve
    // here.
    const CalcReal inf = real_div(I(1), I(0));
    for (Mode m : {DEG, GRAD, RAD}) {
        mode(m);
        // The previous pass left this flag set, so it has to be cleared before the error can be
        // expected again.
        flag_clear(FLAG_RANGE_IGNORE);
        EXPECT_EQ(real_tan_deg_grad(inf, &t, false), E_OUT_OF_RANGE);
        EXPECT_EQ(real_tan_deg_grad(REAL_NAN, &t, false), E_OUT_OF_RANGE);
        flag_set(FLAG_RANGE_IGNORE);
        EXPECT_EQ(real_tan_deg_grad(inf, &t, false), E_NONE);
        EXPECT_BITS(t, REAL_POS_HUGE);
    }
}

// Each conversion rounded once (references from mpmath, read as each
// build's nearest number): a rounded 180/pi would add a rounding.
TEST_F(Angles, ConversionsAreRoundedOnce) {
    // 0.75 is exact in binary and in decimal, so a difference can come only from the conversion.
    // The same number serves as radians for the first check and as degrees for the second.
    const CalcReal x = N("0.75");
    const CalcReal deg = N("42.97183463481174065759861611057888");
    const CalcReal grad = N("47.74648292756860073066512901175431");
    EXPECT_BITS(real_rad_to_deg(x), deg);
    EXPECT_BITS(real_deg_to_rad(x), N("0.01308996938995747182692768076366460"));
    mode(DEG);
    EXPECT_BITS(real_rad_to_mode(x), deg);
    mode(GRAD);
    EXPECT_BITS(real_rad_to_mode(x), grad);
    EXPECT_BITS(real_rad_to_deg(x), deg);  // whatever the mode
    mode(RAD);
    // In radian mode nothing is converted, so the bits must come back unchanged.
    EXPECT_BITS(real_rad_to_mode(x), x);
    EXPECT_TRUE(ref_close(real_rad_to_deg(REAL_PI), I(180), ref_tolerance()));
}

TEST_F(Angles, RectToPolarOnTheAxes) {
    // The negative x axis gives plus half a turn, not minus, and the negative y axis gives minus a
    // quarter turn rather than three quarters. The origin has radius 0 and angle 0.
    struct Case { Mode m; int x, y; int r; const char *angle; } cases[] = {
        {DEG, -3, 0, 3, "180"}, {DEG, 0, -2, 2, "-90"}, {DEG, 0, 2, 2, "90"}, {DEG, 5, 0, 5, "0"},
        {DEG, 0, 0, 0, "0"}, {GRAD, -3, 0, 3, "200"}, {GRAD, 0, 4, 4, "100"}, {GRAD, 0, -4, 4, "-100"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        mode(c.m);
        CalcReal r, a;
        real_rect_to_polar(I(c.x), I(c.y), &r, &a);
        EXPECT_TRUE(real_eq(r, I(c.r)));
        EXPECT_TRUE(real_eq(a, N(c.angle)));
    }
    mode(RAD);
    CalcReal r, a;
    real_rect_to_polar(I(-1), I(0), &r, &a);
    // In radians the axis angles must be exactly the rounded constant or half of it, so these
    // compare bits.
    EXPECT_BITS(a, REAL_PI);
    real_rect_to_polar(I(0), I(1), &r, &a);
    EXPECT_BITS(a, real_div(REAL_PI, I(2)));
    real_rect_to_polar(I(0), I(-1), &r, &a);
    EXPECT_BITS(a, real_div(real_neg(REAL_PI), I(2)));
}

TEST_F(Angles, RectToPolarGeneralAndAliasing) {
    mode(DEG);
    CalcReal x = I(3), y = I(4);
    // Both inputs must be read before either result is stored; writing the radius first would make
    // the angle come from (5, 4) instead of (3, 4).
    real_rect_to_polar(x, y, &x, &y);  // results over the arguments
    EXPECT_TRUE(real_eq(x, I(5)));
    // The expected angle is built from literal 4 and 3, since x and y no longer hold the
    // arguments.
    EXPECT_BITS(y, real_rad_to_deg(real_atan2(I(4), I(3))));
    EXPECT_TRUE(real_gt(y, N("53.13")) && real_lt(y, N("53.131")));
    // the radius overflows to infinity; callers test it
    CalcReal r, a;
    // The radius would be the largest number times the root of 2, which does not fit, while the
    // angle of equal sides is still 45 degrees.
    real_rect_to_polar(REAL_POS_HUGE, REAL_POS_HUGE, &r, &a);
    EXPECT_EQ(real_isinf(r), 1);
    EXPECT_TRUE(ref_close(a, I(45), ref_tolerance()));
}

TEST_F(Angles, PolarToRectExactPoints) {
    // Angles outside one turn reduce first: -270 degrees acts as 90 and gives (0, 5), and 800
    // grads are two full turns. The zero coordinates must be exact, though either sign of zero
    // passes.
    struct Case { Mode m; int r; int angle; int x, y; } cases[] = {
        {DEG, 2, 90, 0, 2}, {DEG, 1, -90, 0, -1}, {DEG, 1, 720, 1, 0}, {DEG, 3, 180, -3, 0},
        {DEG, 3, -180, -3, 0}, {DEG, 5, 270, 0, -5}, {DEG, 5, -270, 0, 5}, {DEG, 2, 0, 2, 0},
        {GRAD, 2, 100, 0, 2}, {GRAD, 2, 300, 0, -2}, {GRAD, 2, -200, -2, 0}, {GRAD, 2, 800, 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << "@" << c.angle);
        mode(c.m);
        CalcReal x, y;
        real_polar_to_rect(I(c.r), I(c.angle), &x, &y);
        EXPECT_TRUE(real_eq(x, I(c.x))) << ref_text(x);
        EXPECT_TRUE(real_eq(y, I(c.y))) << ref_text(y);
    }
}

TEST_F(Angles, PolarToRectOtherAnglesAndRadians) {
    mode(DEG);
    CalcReal x, y;
    real_polar_to_rect(I(2), I(-30), &x, &y);  // reduced to 330 first
    // Each coordinate is one table function times the radius, so repeating those two steps at 330
    // must give the same bits.
    EXPECT_BITS(x, real_mul(I(2), real_cos_deg(I(330))));
    EXPECT_BITS(y, real_mul(I(2), real_sin_deg(I(330))));
    EXPECT_TRUE(ref_close(y, I(-1), ref_tolerance()));
    mode(GRAD);
    real_polar_to_rect(I(1), I(50), &x, &y);
    // With radius 1 the product adds no rounding, so both coordinates equal the rounded root
    // itself.
    EXPECT_BITS(x, real_sqrt(N("0.5")));
    EXPECT_BITS(y, real_sqrt(N("0.5")));
    // radians have no special points: cos(pi/2) stays a tiny non-zero number
    mode(RAD);
    real_polar_to_rect(I(1), real_div(REAL_PI, I(2)), &x, &y);
    // Half of the rounded pi is not the true quarter turn, so the cosine keeps a small remainder.
    EXPECT_FALSE(real_iszero(x));
    EXPECT_TRUE(real_lt(real_abs(x), N("1E-15")));
    EXPECT_BITS(y, real_sin(real_div(REAL_PI, I(2))));
}

}  // namespace
