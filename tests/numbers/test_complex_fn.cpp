// Complex kernels: the exact axis points and error codes, the reference
// table in tests/data/complex_fn.txt (mpmath), and round trips through the
// forward functions.
#include <gtest/gtest.h>

#include <cstring>

#include "numbers/complex_fn.h"
#include "memory/flags.h"
#include "memory/flags_own.h"
#include "ref_table.h"

namespace {

// Parses in the build's own number type, so decimal constants do not pass through a double on the
// way.
CalcReal N(const char *text) { return real_from_string(text); }
CalcReal I(int n) { return real_from_int(n); }
// A function rather than a constant, so REAL_PI is read at the call, after SetUp has run
// real_init_constants().
CalcReal half_pi() { return real_div(REAL_PI, I(2)); }
CalcReal neg_half_pi() { return real_div(real_neg(REAL_PI), I(2)); }

using Kernel = ErrorCode (*)(const CalcReal &, const CalcReal &, CalcReal *, CalcReal *);

// Real and imaginary part of one complex number, used for arguments and results alike.
struct C {
    CalcReal re, im;
};

class ComplexFn : public ::testing::Test {
protected:
    void SetUp() override {
        // Flags are global and change what a kernel returns on overflow, so they are zeroed before
        // and after a test; a FLAG_RANGE_IGNORE left set would turn an expected error into a
        // clamped result.
        std::memset(flag_register_own().bytes, 0, sizeof flag_register_own().bytes);
        real_init_constants();
    }
    void TearDown() override { std::memset(flag_register_own().bytes, 0, sizeof flag_register_own().bytes); }
};

// Runs a kernel that must succeed.
C run(Kernel k, const CalcReal &a, const CalcReal &b) {
    // Starts from 99 so that a part the kernel fails to write shows up as a wrong value.
    C r{I(99), I(99)};
    EXPECT_EQ(k(a, b, &r.re, &r.im), E_NONE);
    return r;
}

// Stricter than real_eq: it also tells -0 from +0, which matters for the zero parts checked below.
#define EXPECT_BITS(got, want) \
    EXPECT_TRUE(real_same_bits((got), (want))) << ref_text(got) << " vs " << ref_text(want)
// Stores got in g_ first, because the argument is usually a run() call that would otherwise
// execute once per part. The do-while makes the macro a single statement.
#define EXPECT_C_EQ(got, want_re, want_im)                                       \
    do {                                                                         \
        C g_ = (got);                                                            \
        EXPECT_TRUE(real_eq(g_.re, (want_re))) << "re " << ref_text(g_.re);      \
        EXPECT_TRUE(real_eq(g_.im, (want_im))) << "im " << ref_text(g_.im);      \
    } while (0)

// The rotations the ASIN, ACOS and ATAN commands apply.
C asin_by_rotation(const CalcReal &x, const CalcReal &y) {
    // Uses asin z = -i asinh(iz). With z = x + iy, iz is -y + ix, and multiplying p + iq by -i
    // gives q - ip.
    C pq = run(real_complex_asinh, real_neg(y), x);
    return {pq.im, real_neg(pq.re)};
}
C acos_by_rotation(const CalcReal &x, const CalcReal &y) {
    C pq = run(real_complex_acosh, x, y);
    // acos z is i or -i times acosh z, chosen so that the real part is not negative. Below the
    // real axis q is negative, so i(p + iq) = -q + ip is taken. The real axis beyond 1 joins this
    // case, which gives acos 2 the imaginary part +acosh 2.
    if (real_lt(y, I(0)) || (real_iszero(y) && real_gt(x, I(1)))) return {real_neg(pq.im), pq.re};
    return {pq.im, real_neg(pq.re)};
}

TEST_F(ComplexFn, SqrtPoints) {
    // The principal root has a real part that is not negative and an imaginary part with the sign
    // of b. For -3 - 4i that is 1 - 2i, since 1 - 4 - 4i = -3 - 4i.
    EXPECT_C_EQ(run(real_complex_sqrt, I(-4), I(0)), I(0), I(2));
    EXPECT_C_EQ(run(real_complex_sqrt, I(0), I(2)), I(1), I(1));
    EXPECT_C_EQ(run(real_complex_sqrt, I(0), I(-2)), I(1), I(-1));
    EXPECT_C_EQ(run(real_complex_sqrt, I(-3), I(-4)), I(1), I(-2));
    EXPECT_C_EQ(run(real_complex_sqrt, I(-3), I(4)), I(1), I(2));
    EXPECT_C_EQ(run(real_complex_sqrt, I(3), I(4)), I(2), I(1));
    EXPECT_C_EQ(run(real_complex_sqrt, I(3), I(-4)), I(2), I(-1));
    EXPECT_C_EQ(run(real_complex_sqrt, I(9), I(0)), I(3), I(0));
    EXPECT_C_EQ(run(real_complex_sqrt, I(0), I(0)), I(0), I(0));
    // the imaginary axis near both ends of the range stays finite and non-zero
    C big = run(real_complex_sqrt, I(0), REAL_POS_HUGE);
    // The root of ib has two equal parts, sqrt(b/2), so comparing them needs no reference value.
    EXPECT_TRUE(real_isfinite(big.re) && real_eq(big.re, big.im));
    C tiny = run(real_complex_sqrt, I(0), real_nextafter(I(0), I(1)));
    // The argument is the smallest positive number; halving it before taking the root would round
    // to 0 and lose the result.
    EXPECT_TRUE(real_gt(tiny.re, I(0)) && real_eq(tiny.re, tiny.im));
}

TEST_F(ComplexFn, SqrtRescalesWhenTheModulusOverflows) {
#if VORNAK_BINARY
    // Both parts are in range but the modulus is not: 1.5E308 times sqrt(2) is about 2.1E308,
    // above the largest double.
    const CalcReal big = N("1.5E308");
#else
    const CalcReal big = N("9E6144");
#endif
    for (int sa : {1, -1}) {
        for (int sb : {1, -1}) {
            SCOPED_TRACE(testing::Message() << sa << " " << sb);
            CalcReal a = real_mul(I(sa), big), b = real_mul(I(sb), big);
            C r = run(real_complex_sqrt, a, b);
            ASSERT_TRUE(real_isfinite(r.re) && real_isfinite(r.im));
            EXPECT_FALSE(real_signbit(r.re));
            // The sign of b picks the half-plane of the root, whatever the sign of a.
            EXPECT_EQ(real_signbit(r.im), sb < 0);
            // r^2 = z: compare with z / 10^6 to stay in range
            CalcReal k = N("1E-3");
            // Scaling the root by 1E-3 scales its square by 1E-6, which matches the division of a
            // and b by 1E6.
            CalcReal x = real_mul(r.re, k), y = real_mul(r.im, k);
            CalcReal want_a = real_div(a, N("1E6")), want_b = real_div(b, N("1E6"));
            CalcReal tol = real_mul(I(8), ref_tolerance());
            // The real part is a difference of two squares, where rounding errors weigh more, so
            // its tolerance is a million times that of the imaginary part.
            EXPECT_TRUE(ref_close(real_sub(real_mul(x, x), real_mul(y, y)), want_a, real_mul(I(1000000), tol)));
            EXPECT_TRUE(ref_close(real_mul(I(2), real_mul(x, y)), want_b, tol));
        }
    }
}

TEST_F(ComplexFn, InversePointsAndErrors) {
    EXPECT_C_EQ(run(real_complex_inverse, I(0), I(2)), I(0), N("-0.5"));
    EXPECT_C_EQ(run(real_complex_inverse, I(4), I(0)), N("0.25"), I(0));
    // 1/(a + ib) = (a - ib) / (a^2 + b^2), here 3/25 = 0.12 and -4/25 = -0.16.
    EXPECT_C_EQ(run(real_complex_inverse, I(3), I(4)), N("0.12"), N("-0.16"));
    EXPECT_C_EQ(run(real_complex_inverse, I(-4), I(3)), N("-0.16"), N("-0.12"));
    C r{I(7), I(7)};
    EXPECT_EQ(real_complex_inverse(I(0), I(0), &r.re, &r.im), E_DIVIDE_BY_0);
    // A refused call must leave the outputs alone, so the 7 is still there.
    EXPECT_BITS(r.re, I(7));
    // a zero part gives the zero of -b / a^2, sign included
    C r4 = run(real_complex_inverse, I(-4), I(0));
    EXPECT_BITS(r4.im, real_neg(I(0)));
    r4 = run(real_complex_inverse, I(0), I(-4));
    EXPECT_BITS(r4.re, I(0));
}

TEST_F(ComplexFn, InverseOverflowFollowsFlag24) {
#if VORNAK_BINARY
    const CalcReal t = N("1E-320");
#else
    const CalcReal t = N("1E-6170");
#endif
    C r{I(7), I(7)};
    // 1/(t + it) is (1 - i) / 2t; with t = 1E-320 both parts would be about 5E319, beyond the
    // range.
    EXPECT_EQ(real_complex_inverse(t, t, &r.re, &r.im), E_OUT_OF_RANGE);
    EXPECT_BITS(r.re, I(7));  // nothing written
    // With this flag the same call succeeds and each overflowing part becomes the largest number
    // of its sign. TearDown clears the flag again.
    flag_set(FLAG_RANGE_IGNORE);
    r = run(real_complex_inverse, t, t);
    EXPECT_BITS(r.re, REAL_POS_HUGE);
    EXPECT_BITS(r.im, REAL_NEG_HUGE);
    // a zero part stays zero, not 0 x infinity = NaN
    r = run(real_complex_inverse, real_neg(t), I(0));
    EXPECT_BITS(r.re, REAL_NEG_HUGE);
    EXPECT_TRUE(real_iszero(r.im)) << ref_text(r.im);
    r = run(real_complex_inverse, I(0), t);
    EXPECT_TRUE(real_iszero(r.re)) << ref_text(r.re);
    EXPECT_BITS(r.im, REAL_NEG_HUGE);
}

TEST_F(ComplexFn, LnAxisPointsAndError) {
    // On the negative real axis with b = 0 the angle is +pi, not -pi; the modulus 1 makes the real
    // part zero.
    C r = run(real_complex_ln, I(-1), I(0));
    EXPECT_TRUE(real_iszero(r.re));
    EXPECT_BITS(r.im, REAL_PI);
    EXPECT_C_EQ(run(real_complex_ln, I(0), I(-1)), I(0), neg_half_pi());
    EXPECT_C_EQ(run(real_complex_ln, I(0), I(1)), I(0), half_pi());
    EXPECT_C_EQ(run(real_complex_ln, I(1), I(0)), I(0), I(0));
    EXPECT_C_EQ(run(real_complex_ln, I(-5), I(0)), real_ln(I(5)), REAL_PI);
    EXPECT_C_EQ(run(real_complex_ln, I(0), I(-5)), real_ln(I(5)), neg_half_pi());
    C e{I(7), I(7)};
    // Zero has no logarithm: the kernel reports an error and does not write the outputs.
    EXPECT_EQ(real_complex_ln(I(0), I(0), &e.re, &e.im), E_INVALID_DATA);
    EXPECT_BITS(e.re, I(7));
}

TEST_F(ComplexFn, LnNearTheUnitCircle) {
#if !VORNAK_BINARY
    // (M - 1)^2 + 2(M - 1) + n^2 is exactly 0 for 0.6 + 0.8i in decimal
    C r = run(real_complex_ln, N("0.6"), N("0.8"));
    // 0.36 + 0.64 is exactly 1 in decimal. Doubles hold neither 0.6 nor 0.8 exactly, so this check
    // is limited to the decimal build.
    EXPECT_TRUE(real_iszero(r.re)) << ref_text(r.re);
    // atan(4/3) rounded once (mpmath)
    EXPECT_TRUE(real_eq(r.im, N("0.9272952180016122324285124629224288"))) << ref_text(r.im);
#endif
    // ln|1 + 1E-10 i| = 5E-21 - ..., lost entirely by ln(m) / 2
    C s = run(real_complex_ln, I(1), N("1E-10"));
    // ln(1 + 1E-20) / 2 is 5E-21 - 2.5E-41; the second term is far below the tolerance. In doubles
    // 1 + 1E-20 is already 1, so the squared modulus alone cannot give this result.
    EXPECT_TRUE(ref_close(s.re, N("5E-21"), N("1E-15"))) << ref_text(s.re);
}

TEST_F(ComplexFn, LnRescalesOutsideTheRange) {
#if VORNAK_BINARY
    // The square of either number leaves the range of a double, 1E600 above and 1E-600 below, so
    // the modulus cannot be formed directly.
    const char *big = "1E300", *tiny = "1E-300";
    const CalcReal ln_big = real_mul(I(300), real_ln(I(10)));
#else
    const char *big = "1E6000", *tiny = "1E-6000";
    const CalcReal ln_big = real_mul(I(6000), real_ln(I(10)));
#endif
    // ln|b(1 + i)| = ln b + ln 2 / 2
    const CalcReal half_ln2 = real_div(real_ln(I(2)), I(2));
    CalcReal tol = real_mul(I(4), ref_tolerance());
    C r = run(real_complex_ln, N(big), N(big));
    EXPECT_TRUE(ref_close(r.re, real_add(ln_big, half_ln2), tol)) << ref_text(r.re);
    EXPECT_TRUE(ref_close(r.im, real_div(REAL_PI, I(4)), tol));
    // A point in the second quadrant, hence the angle 3 pi/4; ln of tiny is minus ln of big.
    r = run(real_complex_ln, real_neg(N(tiny)), N(tiny));
    EXPECT_TRUE(ref_close(r.re, real_add(real_neg(ln_big), half_ln2), tol)) << ref_text(r.re);
    EXPECT_TRUE(ref_close(r.im, real_mul(I(3), real_div(REAL_PI, I(4))), tol));
}

TEST_F(ComplexFn, AsinhAcoshAxisPoints) {
    const CalcReal acosh2 = real_acosh(I(2));
    // On the imaginary axis beyond i, asinh has real part acosh|b| and imaginary part pi/2, both
    // with the sign of b. Between -i and i it is purely imaginary, i asin b.
    EXPECT_C_EQ(run(real_complex_asinh, I(0), I(2)), acosh2, half_pi());
    EXPECT_C_EQ(run(real_complex_asinh, I(0), I(-2)), real_neg(acosh2), neg_half_pi());
    EXPECT_C_EQ(run(real_complex_asinh, I(0), N("0.5")), I(0), real_asin(N("0.5")));
    EXPECT_C_EQ(run(real_complex_asinh, I(3), I(0)), real_asinh(I(3)), I(0));
    // For real a below -1 the result is acosh|a| + i pi; from -1 to 1 it is i acos a with a zero
    // real part.
    EXPECT_C_EQ(run(real_complex_acosh, I(-2), I(0)), acosh2, REAL_PI);
    EXPECT_C_EQ(run(real_complex_acosh, N("0.5"), I(0)), I(0), real_acos(N("0.5")));
    EXPECT_C_EQ(run(real_complex_acosh, I(1), I(0)), I(0), I(0));
    EXPECT_C_EQ(run(real_complex_acosh, I(-1), I(0)), I(0), REAL_PI);
    EXPECT_C_EQ(run(real_complex_acosh, I(0), I(1)), real_asinh(I(1)), half_pi());
    EXPECT_C_EQ(run(real_complex_acosh, I(0), I(-1)), real_asinh(I(1)), neg_half_pi());
}

TEST_F(ComplexFn, InverseTrigRotationsOnTheRealAxis) {
    const CalcReal acosh2 = real_acosh(I(2));
    // Traced: asinh of 0 + 2i is acosh 2 + i pi/2, and the rotation turns that into pi/2 - i acosh
    // 2.
    EXPECT_C_EQ(asin_by_rotation(I(2), I(0)), half_pi(), real_neg(acosh2));
    EXPECT_C_EQ(asin_by_rotation(I(-2), I(0)), neg_half_pi(), acosh2);
    EXPECT_C_EQ(acos_by_rotation(I(2), I(0)), I(0), acosh2);
    // Here acosh(-2) = acosh 2 + i pi takes the other branch of the rotation, so the imaginary
    // part is negative, unlike for +2.
    EXPECT_C_EQ(acos_by_rotation(I(-2), I(0)), REAL_PI, real_neg(acosh2));
    EXPECT_C_EQ(acos_by_rotation(N("0.5"), I(0)), real_acos(N("0.5")), I(0));
}

TEST_F(ComplexFn, AtanhAxisPointsAndPoles) {
    // atanh(1/2) rounded once (mpmath): the kernel does not round 1/a first
    const CalcReal atanh_half = N("0.549306144334054845697622618461262852");
    // On the real axis beyond 1, atanh a is atanh(1/a) with an imaginary part of -pi/2 for
    // positive a and +pi/2 for negative a, which keeps the function odd.
    EXPECT_C_EQ(run(real_complex_atanh, I(2), I(0)), atanh_half, neg_half_pi());
    EXPECT_C_EQ(run(real_complex_atanh, I(-2), I(0)), real_neg(atanh_half), half_pi());
    EXPECT_C_EQ(run(real_complex_atanh, N("0.5"), I(0)), atanh_half, I(0));
    EXPECT_C_EQ(run(real_complex_atanh, I(0), I(1)), I(0), real_atan(I(1)));
    EXPECT_C_EQ(run(real_complex_atanh, I(0), I(-3)), I(0), real_atan(I(-3)));
    // At 1 and -1 the function is infinite, so the kernel must report an error and write nothing.
    for (int pole : {1, -1}) {
        C r{I(7), I(7)};
        EXPECT_EQ(real_complex_atanh(I(pole), I(0), &r.re, &r.im), E_INVALID_DATA) << pole;
        EXPECT_BITS(r.re, I(7));
    }
}

TEST_F(ComplexFn, AtanhLargeArguments) {
    // 1/z + i pi/2: 1/(3E18 + 4E18i) = (3E18 - 4E18i) / 25E36
    C r = run(real_complex_atanh, N("3E18"), N("4E18"));
#if VORNAK_BINARY
    // In doubles 1.6E-19 is lost when subtracted from pi/2, whose spacing is about 2E-16; the 34
    // decimal digits keep it, so the other branch can compare exactly.
    EXPECT_TRUE(ref_close(r.re, N("1.2E-19"), ref_tolerance())) << ref_text(r.re);
    EXPECT_TRUE(ref_close(r.im, real_sub(half_pi(), N("1.6E-19")), ref_tolerance()));
#else
    EXPECT_TRUE(real_eq(r.re, N("1.2E-19"))) << ref_text(r.re);
    EXPECT_BITS(r.im, real_sub(half_pi(), N("1.6E-19")));
#endif
    // beyond the square root of the range the formula of the small arguments
    // has nothing left; one large part is enough for 1/z
#if VORNAK_BINARY
    const char *huge = "2E200", *half_inv = "5E-201";
#else
    const char *huge = "2E4000", *half_inv = "5E-4001";
#endif
    // The square of huge overflows (4E400 for doubles), yet the real part is simply 1/huge, as the
    // imaginary part 1 adds nothing visible.
    C h = run(real_complex_atanh, N(huge), I(1));
    EXPECT_TRUE(ref_close(h.re, N(half_inv), ref_tolerance())) << ref_text(h.re);
    EXPECT_TRUE(ref_close(h.im, half_pi(), ref_tolerance()));
    // the signs follow the argument's parts in every quadrant
    C q = run(real_complex_atanh, N("-3E18"), N("-4E18"));
    // atanh is odd, so negating both parts of the first argument must negate both results bit for
    // bit.
    EXPECT_BITS(q.re, real_neg(r.re));
    EXPECT_BITS(q.im, real_neg(r.im));
}

// Against mpmath over all four quadrants, the unit circle, the poles and
// large and small arguments.
TEST_F(ComplexFn, MatchReferenceTable) {
    std::vector<RefRow> rows = ref_table_read("complex_fn.txt");
    // An empty table would let the loop below pass without checking anything.
    ASSERT_FALSE(rows.empty());
    struct { const char *name; Kernel k; } kernels[] = {
        {"sqrt", real_complex_sqrt}, {"inverse", real_complex_inverse}, {"ln", real_complex_ln},
        {"asinh", real_complex_asinh}, {"acosh", real_complex_acosh}, {"atanh", real_complex_atanh},
    };
    // acosh and atanh near their poles lose a few digits to the input's
    // distance from them
    const CalcReal tol = real_mul(I(16), ref_tolerance());
    for (const RefRow &row : rows) {
        SCOPED_TRACE(row.name + " " + row.fields[0] + " " + row.fields[1]);
        Kernel k = nullptr;
        for (const auto &kn : kernels)
            if (row.name == kn.name) k = kn.k;
        // A row whose name matches no kernel stops the test instead of calling a null pointer.
        ASSERT_NE(k, nullptr);
        // Fields 0 and 1 are the argument, 2 and 3 the expected result. run() expects E_NONE, so
        // the table may hold only arguments that succeed.
        C got = run(k, N(row.fields[0].c_str()), N(row.fields[1].c_str()));
        CalcReal want_re = N(row.fields[2].c_str()), want_im = N(row.fields[3].c_str());
        EXPECT_TRUE(ref_close(got.re, want_re, tol)) << "re relative error " << ref_rel_err(got.re, want_re);
        EXPECT_TRUE(ref_close(got.im, want_im, tol)) << "im relative error " << ref_rel_err(got.im, want_im);
    }
}

// ---- round trips through the forward functions ------------------------------------
C c_mul(const C &x, const C &y) {
    return {real_sub(real_mul(x.re, y.re), real_mul(x.im, y.im)), real_add(real_mul(x.re, y.im), real_mul(x.im, y.re))};
}
// e^(a + ib) = e^a (cos b + i sin b), built from the real functions so that it does not depend on
// the kernels under test.
C c_exp(const C &z) {
    CalcReal m = real_exp(z.re);
    return {real_mul(m, real_cos(z.im)), real_mul(m, real_sin(z.im))};
}
C c_sinh(const C &z) {
    return {real_mul(real_sinh(z.re), real_cos(z.im)), real_mul(real_cosh(z.re), real_sin(z.im))};
}
C c_cosh(const C &z) {
    return {real_mul(real_cosh(z.re), real_cos(z.im)), real_mul(real_sinh(z.re), real_sin(z.im))};
}

// Points of a grid over the four quadrants, off the axes.
std::vector<C> grid() {
    std::vector<C> pts;
    // Nine values give 81 points. Zero is left out because the branch cuts lie on the axes, where
    // a tiny error could flip a sign.
    const char *v[] = {"-7.5", "-1.25", "-0.5", "-0.03125", "0.0625", "0.75", "1", "2.5", "40"};
    for (const char *a : v)
        for (const char *b : v) pts.push_back({N(a), N(b)});
    return pts;
}

// |got - want| <= tol * |want| in the complex modulus.
bool c_close(const C &got, const C &want, const CalcReal &tol) {
    // Measuring the error as one distance judges a small part by the size of the whole number, so
    // cancellation in that part does not fail the test.
    CalcReal err = real_hypot(real_sub(got.re, want.re), real_sub(got.im, want.im));
    return real_le(err, real_mul(tol, real_hypot(want.re, want.im)));
}

// Applying the forward function to a kernel's result must return z. That alone does not fix the
// branch, as several values map to the same z.
TEST_F(ComplexFn, RoundTrips) {
    const CalcReal tol = real_mul(I(64), ref_tolerance());
    for (const C &z : grid()) {
        SCOPED_TRACE(ref_text(z.re) + " " + ref_text(z.im));
        C s = run(real_complex_sqrt, z.re, z.im);
        EXPECT_TRUE(c_close(c_mul(s, s), z, tol)) << "sqrt";
        // -s squares to z as well, so the sign of the real part is checked separately.
        EXPECT_FALSE(real_signbit(s.re));
        C l = run(real_complex_ln, z.re, z.im);
        EXPECT_TRUE(c_close(c_exp(l), z, tol)) << "ln";
        C inv = run(real_complex_inverse, z.re, z.im);
        EXPECT_TRUE(c_close(c_mul(inv, z), C{I(1), I(0)}, tol)) << "inverse";
        C ash = run(real_complex_asinh, z.re, z.im);
        EXPECT_TRUE(c_close(c_sinh(ash), z, tol)) << "asinh";
        C ach = run(real_complex_acosh, z.re, z.im);
        EXPECT_TRUE(c_close(c_cosh(ach), z, tol)) << "acosh";
        // cosh(-w) = cosh w, so the round trip would accept the negated result too; the principal
        // one has no negative real part.
        EXPECT_FALSE(real_signbit(ach.re));
        // tanh w = sinh w / cosh w
        C ath = run(real_complex_atanh, z.re, z.im);
        C sh = c_sinh(ath), ch = c_cosh(ath);
        // Tests sinh w = z cosh w rather than the quotient, which avoids a complex division.
        EXPECT_TRUE(c_close(sh, c_mul(z, ch), tol)) << "atanh";
    }
}

// The inputs are references and the outputs point to the same objects, so a kernel must finish
// reading a and b before its first write; otherwise the second part would be computed from the
// overwritten first.
TEST_F(ComplexFn, ResultsMayOverwriteTheArguments) {
    struct { Kernel k; } kernels[] = {{real_complex_sqrt}, {real_complex_inverse}, {real_complex_ln},
                                      {real_complex_asinh}, {real_complex_acosh}, {real_complex_atanh}};
    for (const auto &kn : kernels) {
        // The reference comes from run(), which writes to separate storage, and the in-place call
        // must match it bit for bit.
        C want = run(kn.k, N("0.75"), N("-2.5"));
        CalcReal a = N("0.75"), b = N("-2.5");
        ASSERT_EQ(kn.k(a, b, &a, &b), E_NONE);
        EXPECT_BITS(a, want.re);
        EXPECT_BITS(b, want.im);
    }
}

}  // namespace
