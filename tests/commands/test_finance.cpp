// The time-value-of-money solvers, their stack forms and the interest
// factors: the reference table of tools/gen_finance_reference.py (decimal at
// 90 digits, mpmath.findroot for the rate), then the stack effects and the
// failures that must leave the stack as it was.
#include <cstring>
#include <string>

#include "commands/finance.h"
#include "numbers/ref_table.h"
#include "numbers/reg_fixture.h"

namespace {

CalcReal S(const char *text) { return real_from_string(text); }
Value *real_s(const char *text) { return val_new_real(S(text)); }

// Gives null for a name that is none of the five. finance.txt also holds the rows of the factors,
// and the caller skips a row on null; factor_command does the same with -1.
FinSolver solver_of(const std::string &name) {
    if (name == "N") return fin_solve_n;
    if (name == "I") return fin_solve_i;
    if (name == "PV") return fin_solve_pv;
    if (name == "PMT") return fin_solve_pmt;
    if (name == "FV") return fin_solve_fv;
    return nullptr;
}

int factor_command(const std::string &name) {
    if (name == "SPPV") return CMD_SPPV;
    if (name == "SPFV") return CMD_SPFV;
    if (name == "USPV") return CMD_USPV;
    if (name == "USFV") return CMD_USFV;
    return -1;
}

class Finance : public RegTest {
protected:
    static CalcReal xr() { return val_as_real(level(0))->x; }
    // Checks an answer or an error against one table expectation.
    static void expect(ErrorCode e, const CalcReal &got, const std::string &want,
                       const std::string &tol_dec, const std::string &tol_bin, const std::string &what) {
        // An expected error is written as E and its code, so E7 gives atoi("7") = 7. Testing the
        // first character alone keeps a number such as 1E-5 out of this branch.
        if (want[0] == 'E') {
            EXPECT_EQ(e, std::atoi(want.c_str() + 1)) << what;
            return;
        }
        ASSERT_EQ(e, E_NONE) << what;
#if VORNAK_BINARY
        const std::string &tol = tol_bin;
#else
        const std::string &tol = tol_dec;
#endif
        if (tol == "-") return;  // the build's inputs do not determine the answer
        // The error is absolute, not relative, so each tolerance in the table has to suit the size
        // of its own answer.
        CalcReal err = real_abs(got - S(want.c_str()));
        EXPECT_TRUE(real_le(err, S(tol.c_str())))
            << what << ": got " << ref_text(got) << " want " << want << " error "
            << ref_text(err) << " allowed " << tol;
    }
};

TEST_F(Finance, SolversMatchTheReferenceTable) {
    std::vector<RefRow> rows = ref_table_read("finance.txt");
    ASSERT_FALSE(rows.empty());
    int solved = 0;
    for (const RefRow &row : rows) {
        FinSolver solve = solver_of(row.name);
        if (!solve) continue;
        // Field 0 is BEGIN, 1 is P/YR, 2 to 6 are the five variables in the order below, 8 is the
        // answer or error, 9 and 10 are the decimal and binary tolerances. The size is checked
        // first because the code below indexes up to 10.
        ASSERT_EQ(row.fields.size(), 11u) << row.name;
        const char *order[] = {"N", "I", "PV", "PMT", "FV"};
        CalcReal in[6];
        int k = 0;
        for (int j = 0; j < 5; j++) {
            // The unknown's own column is left out and the rest close up. For a PV row in[0] to
            // in[3] become N, I, PMT and FV, and k ends at 4, where P/YR and BEGIN follow.
            if (row.name == order[j]) continue;
            in[k++] = S(row.fields[2 + j].c_str());
        }
        in[4] = S(row.fields[1].c_str());  // P/YR
        in[5] = S(row.fields[0].c_str());  // BEGIN
        std::string what = row.name;
        for (int j = 0; j < 7; j++) what += " " + row.fields[j];
        // A marker value: a solver that reports success without storing an answer is compared as
        // 12345 and so shows up.
        CalcReal answer = S("12345");
        ErrorCode e = solve(in[0], in[1], in[2], in[3], in[4], in[5], &answer);
        expect(e, answer, row.fields[8], row.fields[9], row.fields[10], what);
        solved++;
    }
    // Without this count the test would pass even if no row name matched a solver.
    EXPECT_GT(solved, 0);
}

TEST_F(Finance, FactorsMatchTheReferenceTable) {
    std::vector<RefRow> rows = ref_table_read("finance.txt");
    ASSERT_FALSE(rows.empty());
    for (const RefRow &row : rows) {
        int command = factor_command(row.name);
        if (command < 0) continue;
        const std::string what = row.name + " " + row.fields[0] + " " + row.fields[1];
        // The 77 lies under the two arguments. Two values go and one comes back, so it must move
        // from level 2 to level 1, which is checked below.
        set_stack({real_s("77"), real_s(row.fields[0].c_str()), real_s(row.fields[1].c_str())});
        Value *x = level(0);
        ErrorCode e = run(command);
        if (row.fields[3][0] == 'E') {
            EXPECT_EQ(e, std::atoi(row.fields[3].c_str() + 1)) << what;
            EXPECT_EQ(level(0), x) << what;  // nothing moved
            continue;
        }
        expect(e, xr(), row.fields[3], row.fields[4], row.fields[5], what);
        EXPECT_TRUE(real_eq(val_as_real(level(1))->x, S("77"))) << what << ": the stack dropped";
        EXPECT_TRUE(real_eq(val_as_real(stack_lastx_value())->x, S(row.fields[1].c_str()))) << what;
    }
}

// The exact cases of the factors: no rate, no periods.
TEST_F(Finance, FactorsWithoutRateOrPeriods) {
    struct Case { int command; const char *y, *x, *want; };
    // Y is the rate and X the number of periods. With no rate, the closed form ((1+r)^n - 1)/r of
    // a payment series is 0/0; its limit is n, hence 9 for 9 periods. With no periods the series
    // is empty and gives 0, while a single payment keeps its factor 1.
    const Case cases[] = {
        {CMD_SPPV, "0", "9", "1"}, {CMD_SPFV, "0", "9", "1"},
        {CMD_USPV, "0", "9", "9"}, {CMD_USFV, "0", "9", "9"},
        {CMD_SPPV, "5", "0", "1"}, {CMD_SPFV, "5", "0", "1"},
        {CMD_USFV, "5", "0", "0"}, {CMD_USPV, "5", "0", "0"},
    };
    for (const Case &c : cases) {
        set_stack({real_s(c.y), real_s(c.x)});
        ASSERT_EQ(run(c.command), E_NONE) << c.command;
        EXPECT_TRUE(real_eq(xr(), S(c.want))) << c.command << " " << c.y << " " << c.x << " gave "
                                             << ref_text(xr());
    }
}

TEST_F(Finance, FactorOverflowFollowsFlag24AndUnderflowIsNoError) {
    for (int command : {CMD_SPFV, CMD_USFV}) {
        // Even read as 5 percent, 1.05^1E9 is about 10^21,000,000, beyond the range of both number
        // types.
        set_stack({real_s("5"), real_s("1E9")});
        Value *x = level(0);
        EXPECT_EQ(run(command), E_OUT_OF_RANGE);
        EXPECT_EQ(level(0), x);
        flag_set(FLAG_RANGE_IGNORE);
        set_stack({real_s("5"), real_s("1E9")});
        ASSERT_EQ(run(command), E_NONE);
        EXPECT_TRUE(real_eq(xr(), REAL_POS_HUGE));
        flag_clear(FLAG_RANGE_IGNORE);
    }
    set_stack({real_s("5"), real_s("1E9")});
    ASSERT_EQ(run(CMD_SPPV), E_NONE);
    // The true value is too small for either type, so zero and a tiny positive remainder are both
    // accepted.
    EXPECT_TRUE(real_ge(xr(), S("0")));
    EXPECT_TRUE(real_lt(xr(), S("1E-100")));
}

TEST_F(Finance, FactorsRefuseTextAndOtherKinds) {
    set_stack({real_s("5"), val_new_string("AB", 2)});
    EXPECT_EQ(run(CMD_SPPV), E_ALPHA_DATA_IS_INVALID);
    set_stack({val_new_complex(S("1"), S("2")), real_s("5")});
    EXPECT_EQ(run(CMD_USFV), E_INVALID_TYPE);
}

// $PV on the dynamic stack: the six inputs leave, the answer is X, the old
// BEGIN is LASTx and a deeper level keeps its place.
TEST_F(Finance, DollarFormsReplaceTheSixLevels) {
    // From the deepest level: 99, then N, I, PMT, FV, P/YR and BEGIN, with BEGIN in X. The
    // expected answer is 50 * (1 - 1.05^-10) / 0.05 = 386.0867..., and seven levels less six plus
    // one leave two.
    set_stack({real_s("99"), real_s("10"), real_s("5"), real_s("-50"), real_s("0"), real_s("1"),
               real_s("0")},
              true);
    ASSERT_EQ(run(CMD_DOLLAR_PV), E_NONE);
    ASSERT_EQ(depth(), 2);
    CalcReal err = real_abs(xr() - S("386.0867464592406256414531013955097"));
#if VORNAK_BINARY
    EXPECT_TRUE(real_le(err, S("1E-11"))) << ref_text(xr());
#else
    EXPECT_TRUE(real_le(err, S("1E-29"))) << ref_text(xr());
#endif
    EXPECT_TRUE(real_eq(val_as_real(level(1))->x, S("99")));
    EXPECT_TRUE(real_iszero(val_as_real(stack_lastx_value())->x));
}

TEST_F(Finance, DollarFormsEachSolveTheirVariable) {
    // One loan; each command solves its own unknown from the other five.
    struct Case { int command; const char *in[6]; const char *want; };
    // The inputs stand in the order N, I, PV, PMT, FV without the unknown, then P/YR and BEGIN.
    // The rows support each other: 6 percent at 12 periods a year is 0.5 percent a period, so the
    // BEGIN payment is the other divided by 1.005, and the first payment fed back gives N = 360.
    const Case cases[] = {
        {CMD_DOLLAR_PMT, {"360", "6", "100000", "0", "12", "0"}, "-599.5505251527523945914612436844759"},
        {CMD_DOLLAR_PMT, {"360", "6", "100000", "0", "12", "1"}, "-596.5676867191566115337922822731104"},
        {CMD_DOLLAR_N, {"6", "100000", "-599.5505251527523945914612436844759", "0", "12", "0"}, "360"},
        {CMD_DOLLAR_I_PCT_YR, {"10", "-100", "0", "200", "1", "0"}, "7.177346253629316421300632502334202"},
        {CMD_DOLLAR_FV, {"10", "5", "-100", "0", "1", "0"}, "162.88946267774414062500"},
    };
    for (const Case &c : cases) {
        set_stack({real_s(c.in[0]), real_s(c.in[1]), real_s(c.in[2]), real_s(c.in[3]),
                   real_s(c.in[4]), real_s(c.in[5])},
                  true);
        ASSERT_EQ(run(c.command), E_NONE) << c.command;
        ASSERT_EQ(depth(), 1);
        CalcReal err = real_abs(xr() - S(c.want));
#if VORNAK_BINARY
        EXPECT_TRUE(real_le(err, S("1E-9"))) << c.command << " " << ref_text(xr());
#else
        EXPECT_TRUE(real_le(err, S("1E-27"))) << c.command << " " << ref_text(xr());
#endif
    }
}

TEST_F(Finance, DollarFormsNeedSixRealLevelsOnTheDynamicStack) {
    const int commands[] = {CMD_DOLLAR_N, CMD_DOLLAR_I_PCT_YR, CMD_DOLLAR_PV, CMD_DOLLAR_PMT,
                            CMD_DOLLAR_FV};
    for (int command : commands) {
        set_stack({real_s("10"), real_s("5"), real_s("-50"), real_s("0")});
        EXPECT_EQ(run(command), E_TOO_FEW_ARGUMENTS) << command;
        set_stack({real_s("5"), real_s("-50"), real_s("0"), real_s("1"), real_s("0")}, true);
        EXPECT_EQ(run(command), E_TOO_FEW_ARGUMENTS) << command;
        // The text is at the deepest of the six levels, so a check of X alone would miss it.
        set_stack({val_new_string("A", 1), real_s("5"), real_s("-50"), real_s("0"), real_s("1"),
                   real_s("0")},
                  true);
        EXPECT_EQ(run(command), E_ALPHA_DATA_IS_INVALID) << command;
    }
}

// A failing solve leaves all six levels and LASTx as they were.
TEST_F(Finance, FailedDollarFormLeavesTheStack) {
    // PV, PMT and FV are all positive, so the cash flows have no change of sign and no rate above
    // -100 percent can bring their sum to zero.
    set_stack({real_s("5"), real_s("100"), real_s("10"), real_s("100"), real_s("1"), real_s("0")},
              true);
    Value *before[6];
    for (int k = 0; k < 6; k++) before[k] = level(k);
    Value *lastx = stack_lastx_value();
    EXPECT_EQ(run(CMD_DOLLAR_I_PCT_YR), E_NO_SOLUTION_FOUND);
    ASSERT_EQ(depth(), 6);
    for (int k = 0; k < 6; k++) EXPECT_EQ(level(k), before[k]);
    EXPECT_EQ(stack_lastx_value(), lastx);
}

// A zero rate is no excuse to store an infinity: the overflow rule holds
// for every answer.
TEST_F(Finance, ZeroRateAnswersFollowTheOverflowRule) {
    // At a zero rate PV is -(N * PMT + FV), here 9E12144, beyond the decimal range although both
    // factors fit; the binary pair gives 9E608. PMT is negative, so the answer overflows upwards
    // and becomes REAL_POS_HUGE under the flag.
    CalcReal n = S("1E6144"), i = S("0"), pmt = S("-9E6000"), fv = S("0"), pyr = S("1"), b = S("0");
#if VORNAK_BINARY
    n = S("1E308"); pmt = S("-9E300");
#endif
    CalcReal pv;
    CalcReal n1 = n, i1 = i, pmt1 = pmt, fv1 = fv, pyr1 = pyr, b1 = b;
    EXPECT_EQ(fin_solve_pv(n1, i1, pmt1, fv1, pyr1, b1, &pv), E_OUT_OF_RANGE);
    flag_set(FLAG_RANGE_IGNORE);
    CalcReal n2 = n, i2 = i, pmt2 = pmt, fv2 = fv, pyr2 = pyr, b2 = b;
    EXPECT_EQ(fin_solve_pv(n2, i2, pmt2, fv2, pyr2, b2, &pv), E_NONE);
    EXPECT_TRUE(real_eq(pv, REAL_POS_HUGE));
    flag_clear(FLAG_RANGE_IGNORE);
}

// The rate search gives up after its step limit instead of running on: the
// mortgage needs more than three steps from its start value, so a limit of
// three refuses it, and the real limit finds the rate.
TEST_F(Finance, RateSearchStopsAtItsStepLimit) {
    const CalcReal n = S("360"), pv = S("100000"), pmt = S("-599.55"), fv = S("0");
    // The start is the rate at which the payment covers interest alone, 599.55 / 100000 =
    // 0.0059955 a period. Part of the payment repays the loan, so the solution is lower, near
    // 0.005.
    CalcReal i = -pmt / pv;
    EXPECT_EQ(fin_rate_newton(n, pv, pmt, fv, &i, 3), E_NO_SOLUTION_FOUND);
    // i is both start value and result, so it is set again to keep the second search independent
    // of where the first one stopped.
    i = -pmt / pv;
    ASSERT_EQ(fin_rate_newton(n, pv, pmt, fv, &i, FIN_RATE_MAX_STEPS), E_NONE);
    // i is a rate per period: times 12 periods and 100 it is percent a year. It falls just short
    // of 6 because the payment is cut from 599.5505 to 599.55.
    EXPECT_TRUE(real_le(real_abs(i * S("1200") - S("5.99999183174306044718877253698185")), S("1E-12")))
        << ref_text(i);
}

}  // namespace
