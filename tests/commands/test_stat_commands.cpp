// Statistics: Σ+ and Σ- on the summation block, the block size, the curve
// models with BEST, the fit results and forecasts, and SUM, MEAN, SDEV and
// WMEAN, through the checked invocation.  Data sets and their answers come
// from tests/data/stat_reference.txt (tools/gen_stat_reference.py).
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "commands/stat_commands.h"
#include "numbers/ref_table.h"
#include "numbers/reg_fixture.h"

namespace {

// Goes from decimal text straight to CalcReal, so constants such as 1E6100 do not pass through a
// double, which could not hold them.
CalcReal T(const char *text) { return real_from_string(text); }

// Keeps the summation block at register 11 of a 25-register REGS, so the full 13 cells lie in
// registers 11 to 23. The start of the block, the flags and REGS are state shared with the
// commands, which is why tests that loop over several data sets reset them between rounds.
class Stat : public RegTest {
protected:
    void SetUp() override {
        RegTest::SetUp();
        sigma_block_set_start(11);
        make_regs(25);   // as after a memory clear
    }
    void TearDown() override {
        // The start is put back here as well, because a test may leave it at an unusable value
        // such as -1.
        sigma_block_set_start(11);
        RegTest::TearDown();
    }
    // Σ+ (or Σ-) of one point from a fresh stack: Y = y, X = x.
    static ErrorCode add_point(const CalcReal &x, const CalcReal &y, int command = CMD_SIGMA_PLUS) {
        // The last item is X. Replacing the whole stack each time also removes the count n that
        // the previous Σ+ left in X.
        set_stack({val_new_real(y), val_new_real(x)});
        return run(command);
    }
    static void add_points(std::initializer_list<std::pair<int, int>> points) {
        // ASSERT_EQ leaves the function it stands in, so a failing point ends this helper and not
        // the test that called it. It also requires the helper to return void.
        for (auto [x, y] : points) ASSERT_EQ(add_point(R(x), R(y)), E_NONE);
    }
    // The start is read anew for each cell, so the offset stays relative to wherever the block is
    // now.
    static CalcReal block(int offset) { return cell(sigma_block().start + offset); }
    static CalcReal x_now() { return num_of(level(0)); }
    static CalcReal y_now() { return num_of(level(1)); }
    static bool flag(int n) { return flag_is_set(n); }
    // The 13 block cells as they stand.
    static std::vector<CalcReal> block_cells() {
        std::vector<CalcReal> v;
        // Reads 13 cells under LINΣ too, where the last seven are not part of the block.
        for (int i = 0; i < STAT_BLOCK_FULL; i++) v.push_back(block(i));
        return v;
    }
    static bool same_cells(const std::vector<CalcReal> &a, const std::vector<CalcReal> &b) {
        // Compares bit patterns, so even a difference in the last digit counts. The second list
        // must be at least as long as the first.
        for (size_t i = 0; i < a.size(); i++)
            if (!real_same_bits(a[i], b[i])) return false;
        return true;
    }
};

// ---- the commands are bound ------------------------------------------------------------
TEST_F(Stat, EveryCommandIsBound) {
    // Code 5 is the Σ in these names. The octal escape has its full three digits, so the character
    // after it is not taken into the code.
    const char *const names[] = {"\005+", "\005-", "ALL\005", "LIN\005", "LINF", "LOGF",
                                 "EXPF",  "PWRF",  "BEST",    "CORR",    "SLOPE", "YINT",
                                 "FCSTX", "FCSTY", "SUM",     "MEAN",    "SDEV",  "WMEAN"};
    for (const char *name : names) {
        int n = key_find_command_by_name(name, static_cast<int>(std::strlen(name)));
        ASSERT_GE(n, 0) << name;
        // Finding the name is not enough, since a command without code is in the table with this
        // placeholder as its handler.
        EXPECT_NE(command_table[n].handler, cmd_not_yet_implemented) << name;
    }
}

// ---- accumulation ----------------------------------------------------------------------
TEST_F(Stat, OnePointFillsEveryCellAndReplacesX) {
    ASSERT_EQ(run(CMD_ALL_SIGMA), E_NONE);
    ASSERT_EQ(add_point(R(3), R(4)), E_NONE);
    const CalcReal l3 = real_ln(R(3)), l4 = real_ln(R(4));
    // This is the cell order the other tests rely on: Σx, Σx², Σy, Σy², Σxy, n, then Σln x, Σ(ln
    // x)², Σln y, Σ(ln y)², Σ(ln x ln y), Σ(x ln y), Σ(y ln x). For the point (3, 4) the first six
    // are 3 9 4 16 12 1.
    const CalcReal want[13] = {R(3), R(9), R(4), R(16), R(12), R(1), l3, real_mul(l3, l3),
                               l4, real_mul(l4, l4), real_mul(l3, l4), real_mul(R(3), l4),
                               real_mul(l3, R(4))};
    for (int i = 0; i < 13; i++) EXPECT_TRUE(real_eq(block(i), want[i])) << "cell " << i;
    // The count n takes the place of x, while y stays in Y and x moves to LASTx.
    EXPECT_TRUE(real_eq(x_now(), R(1)));
    EXPECT_TRUE(real_eq(y_now(), R(4)));
    EXPECT_TRUE(real_eq(num_of(stack_lastx_value()), R(3)));
    EXPECT_TRUE(flag(FLAG_LIFT_DISABLED)) << "a number keyed next replaces n";
    // No model is ruled out yet, as both 3 and 4 have a logarithm. Flag 61 goes with an x that has
    // none, 62 with such a y, and 63 with either.
    EXPECT_FALSE(flag(61) || flag(62) || flag(63));
}

TEST_F(Stat, PointsOutsideTheLogarithmsTouchOnlyTheirCells) {
    struct Case {
        int x, y;
        bool all_sums;
        std::vector<int> touched;
        bool f61, f62, f63;
    };
    // For x = -2 the terms with ln x cannot be formed, so cells 6, 7, 10 and 12 stay. Those with
    // ln y alone, 8, 9 and 11, are still added. With y = 0 it is the other way round, and with
    // neither logarithm just the six linear cells remain.
    const Case cases[] = {
        {-2, 5, true, {0, 1, 2, 3, 4, 5, 8, 9, 11}, true, false, true},
        {2, 0, true, {0, 1, 2, 3, 4, 5, 6, 7, 12}, false, true, true},
        {0, -1, true, {0, 1, 2, 3, 4, 5}, true, true, true},
        {2, 3, false, {0, 1, 2, 3, 4, 5}, true, true, true},   // LINΣ: no logarithmic sums
    };
    for (const Case &c : cases) {
        make_regs(25);
        // every cell starts at 7 so a cell that is written shows it
        for (int i = 0; i < 13; i++) regs()->body->cells[11 + i].number = R(7);
        // Σ+ sets the flags 61 to 63 but does not clear them, so those of the previous case would
        // otherwise still be set.
        for (int f = 56; f <= 63; f++) flag_clear(f);
        flag_put(FLAG_STAT_ALL_SUMS, c.all_sums);
        ASSERT_EQ(add_point(R(c.x), R(c.y)), E_NONE);
        for (int i = 0; i < 13; i++) {
            bool touched = std::find(c.touched.begin(), c.touched.end(), i) != c.touched.end();
            // a sum of 0 added keeps 7: the cells that take x=0 or y=0 terms
            bool zero_term = (i == 0 && c.x == 0) || (i == 1 && c.x == 0) || (i == 4 && (c.x == 0 || c.y == 0)) ||
                             (i == 2 && c.y == 0) || (i == 3 && c.y == 0) || (i == 12 && c.y == 0);
            // Adding a term of 0 leaves the 7 as it was, so a 7 proves nothing for the cells in
            // zero_term and they are skipped below. For x = 0, y = -1 these are cells 0, 1 and 4.
            const bool unchanged = real_int_eq(7, block(i));
            if (touched && !zero_term) {
                EXPECT_FALSE(unchanged) << c.x << "," << c.y << " cell " << i;
            }
            if (!touched) {
                EXPECT_TRUE(unchanged) << c.x << "," << c.y << " cell " << i;
            }
        }
        // The count goes from 7 to 8 whether or not the point has logarithms.
        EXPECT_TRUE(real_int_eq(8, block(5)));
        EXPECT_EQ(flag(61), c.f61) << c.x << "," << c.y;
        EXPECT_EQ(flag(62), c.f62) << c.x << "," << c.y;
        EXPECT_EQ(flag(63), c.f63) << c.x << "," << c.y;
    }
}

TEST_F(Stat, SigmaMinusUndoesTheSumsButNotTheFlags) {
    ASSERT_EQ(run(CMD_ALL_SIGMA), E_NONE);
    add_points({{3, 4}, {5, 11}});
    const std::vector<CalcReal> before = block_cells();
    // A negative x sets flags 61 and 63. Taking the same point out again brings n from 3 back to
    // 2.
    ASSERT_EQ(add_point(R(-2), R(6)), E_NONE);
    EXPECT_TRUE(flag(61) && flag(63));
    ASSERT_EQ(add_point(R(-2), R(6), CMD_SIGMA_MINUS), E_NONE);
    EXPECT_TRUE(real_int_eq(2, x_now()));
    // Compared with a tolerance, because adding and then subtracting a rounded term need not give
    // back the exact earlier sum.
    for (int i = 0; i < 13; i++)
        EXPECT_TRUE(ref_close(block(i), before[i], ref_tolerance())) << "cell " << i;
    EXPECT_TRUE(flag(61) && flag(63)) << "only CLΣ clears the flags";
}

TEST_F(Stat, AMatrixIsAccumulatedRowByRow) {
    ASSERT_EQ(run(CMD_ALL_SIGMA), E_NONE);
    add_points({{1, 2}, {2, 4}, {3, 6}});
    const std::vector<CalcReal> by_points = block_cells();

    make_regs(25);
    // Each row is one point, x in the first column and y in the second. The ALLΣ mode set above
    // still holds, since it is a flag and not part of REGS.
    set_stack({real_v(99), rmat(3, 2, {1, 2, 2, 4, 3, 6})});
    ASSERT_EQ(run(CMD_SIGMA_PLUS), E_NONE);
    // Bit for bit equal, so the rows have to be added in order and with the same rounding as
    // single points.
    EXPECT_TRUE(same_cells(block_cells(), by_points));
    EXPECT_TRUE(real_int_eq(3, x_now()));
    EXPECT_TRUE(real_int_eq(99, y_now())) << "Y is not looked at";
    EXPECT_NE(val_as_real_matrix(stack_lastx_value()), nullptr);

    // the wrong shape or a text cell change nothing
    const std::vector<CalcReal> kept = block_cells();
    set_stack({rmat(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9})});
    EXPECT_EQ(run(CMD_SIGMA_PLUS), E_DIMENSION_ERROR);
    Value *texty = rmat(2, 2, {1, 2, 3, 4});
    // Cell 3 is the y of the last row. The first row is a good point, so this shows that nothing
    // is added before the entire matrix has been checked.
    ASSERT_TRUE(val_matrix_set_text(val_as_real_matrix(texty), 3, "A", 1));
    set_stack({texty});
    EXPECT_EQ(run(CMD_SIGMA_PLUS), E_ALPHA_DATA_IS_INVALID);
    EXPECT_TRUE(same_cells(block_cells(), kept));
    EXPECT_NE(val_as_real_matrix(level(0)), nullptr);
}

TEST_F(Stat, ABlockSharedWithARecalledCopyIsNotChangedThroughIt) {
    Value *copy = val_duplicate(get("REGS"));   // shares the body, as RCL "REGS" does
    ASSERT_EQ(add_point(R(3), R(4)), E_NONE);
    EXPECT_TRUE(real_int_eq(3, block(0)));
    // Σ+ has to give REGS a body of its own before it writes. Register 11 of the copy would
    // otherwise read 3 too.
    EXPECT_TRUE(real_iszero(val_as_real_matrix(copy)->body->cells[11].number));
    // The copy was never put on the stack or into a variable, so the test frees it itself.
    val_free(copy);
}

TEST_F(Stat, YMustBeARealAndFailuresChangeNothing) {
    struct Case {
        Value *y;
        ErrorCode want;
    };
    const Case cases[] = {{val_new_string("AB", 2), E_ALPHA_DATA_IS_INVALID},
                          {cpx_v(1, 2), E_INVALID_TYPE},
                          {rmat(1, 1, {1}), E_INVALID_TYPE}};
    for (const Case &c : cases) {
        set_stack({c.y, real_v(5)});
        EXPECT_EQ(run(CMD_SIGMA_PLUS), c.want);
        EXPECT_TRUE(real_iszero(block(5)));
        // Without ALLΣ a successful point would set flag 61, so a clear flag shows that the error
        // came before the flags were touched.
        EXPECT_FALSE(flag(61));
        EXPECT_TRUE(real_int_eq(5, x_now()));
    }
    set_stack({val_new_string("AB", 2)});
    EXPECT_EQ(run(CMD_SIGMA_PLUS), E_ALPHA_DATA_IS_INVALID);   // the dispatcher's answer for X
}

TEST_F(Stat, OnTheDynamicStackALoneXHasYZero) {
    set_stack({real_v(6)}, true);
    ASSERT_EQ(run(CMD_SIGMA_PLUS), E_NONE);
    // The missing Y counts as 0 and no level is added for it: n replaces the 6.
    EXPECT_EQ(depth(), 1);
    EXPECT_TRUE(real_int_eq(1, x_now()));
    EXPECT_TRUE(real_int_eq(6, block(0)));
    EXPECT_TRUE(real_iszero(block(2)));
}

TEST_F(Stat, SumsNearTheLargestValueClamp) {
    ASSERT_EQ(run(CMD_ALL_SIGMA), E_NONE);
    ASSERT_EQ(add_point(REAL_POS_HUGE, R(1)), E_NONE);
    // The second point takes Σx and Σxy past the largest value, where they must stay at that
    // value. Σx² was already there after the first point, as the square alone is too large.
    ASSERT_EQ(add_point(REAL_POS_HUGE, R(1)), E_NONE);
    EXPECT_TRUE(real_eq(block(0), REAL_POS_HUGE));
    EXPECT_TRUE(real_eq(block(1), REAL_POS_HUGE));
    EXPECT_TRUE(real_eq(block(4), REAL_POS_HUGE));
    // Σy was 2, which is lost in rounding next to the most negative value.
    ASSERT_EQ(add_point(REAL_NEG_HUGE, REAL_NEG_HUGE), E_NONE);
    EXPECT_TRUE(real_eq(block(2), REAL_NEG_HUGE));
    // An infinity or NaN stored in a cell would spoil the later sums, so no cell may hold one.
    for (int i = 0; i < 13; i++) EXPECT_TRUE(real_isfinite(block(i))) << "cell " << i;
    // the summaries stay finite too
    ASSERT_EQ(run(CMD_MEAN), E_NONE);
    EXPECT_TRUE(real_isfinite(x_now()) && real_isfinite(y_now()));
    // each build's answers to these sums: SDEV fails, SLOPE and YINT give
    // numbers, CORR fails
    EXPECT_EQ(run(CMD_SDEV), E_STAT_MATH_ERROR);
    ASSERT_EQ(run(CMD_LINF), E_NONE);
    for (int command : {CMD_SLOPE, CMD_YINT}) {
        ASSERT_EQ(run(command), E_NONE) << command;
        EXPECT_FALSE(real_isnan(x_now())) << command;
    }
    EXPECT_EQ(run(CMD_CORR), E_STAT_MATH_ERROR);
}

// ---- the block check, and the order of the errors ----------------------------------------------
TEST_F(Stat, TheBlockCheckComesFirstForEveryCommand) {
    struct Setup {
        const char *what;
        void (*make)();
        ErrorCode want;
    };
    // With 16 registers the last one is 15, too few even for the six-cell block. Register 23 is
    // the last cell of the full block, which is why the loop below selects ALLΣ. At 2147483647,
    // the largest int, adding the block size to the start would overflow.
    const Setup setups[] = {
        {"no REGS", [] { ASSERT_TRUE(var_purge("REGS", 4, true, true, true)); }, E_SIZE_ERROR},
        {"REGS a real", [] { put("REGS", real_v(4)); }, E_INVALID_TYPE},
        {"REGS too small", [] { make_regs(16); }, E_SIZE_ERROR},
        {"text in the block", [] { ASSERT_TRUE(val_matrix_set_text(regs(), 23, "A", 1)); }, E_ALPHA_DATA_IS_INVALID},
        {"start below 0", [] { sigma_block_set_start(-1); }, E_SIZE_ERROR},
        {"start at the int's end", [] { sigma_block_set_start(2147483647); }, E_SIZE_ERROR},
    };
    // Includes commands that write the block, commands that read it and BEST, which must agree on
    // the error.
    const int commands[] = {CMD_SIGMA_PLUS, CMD_SIGMA_MINUS, CMD_SUM, CMD_MEAN, CMD_SDEV, CMD_WMEAN,
                            CMD_CORR, CMD_SLOPE, CMD_YINT, CMD_FCSTX, CMD_FCSTY, CMD_BEST};
    for (const Setup &s : setups) {
        for (int command : commands) {
            // Rebuilt for each command and before make(), since the setups remove or damage REGS
            // and move the start.
            sigma_block_set_start(11);
            make_regs(25);
            flag_set(FLAG_STAT_ALL_SUMS);
            for (int f = 56; f <= 59; f++) flag_clear(f);   // no model: 25 would come next
            s.make();
            set_stack({real_v(2), real_v(3)});
            EXPECT_EQ(run(command), s.want) << s.what << ", command " << command;
            // A failed check leaves both arguments where they were.
            EXPECT_TRUE(real_int_eq(3, x_now())) << s.what << ", command " << command;
            EXPECT_TRUE(real_int_eq(2, y_now())) << s.what << ", command " << command;
        }
    }
}

TEST_F(Stat, TheSmallBlockNeedsSixRegistersTheFullOneThirteen) {
    make_regs(20);   // 11 to 16 fit, 11 to 23 do not
    ASSERT_EQ(run(CMD_ALL_SIGMA), E_NONE);
    EXPECT_EQ(add_point(R(1), R(2)), E_SIZE_ERROR);
    ASSERT_EQ(run(CMD_LIN_SIGMA), E_NONE);
    EXPECT_EQ(add_point(R(1), R(2)), E_NONE);
    // A count of 1 also shows that the attempt refused under ALLΣ had added nothing.
    EXPECT_TRUE(real_int_eq(1, block(5)));
}

TEST_F(Stat, FitErrorsComeInOrder) {
    // no model selected on a valid block: 25 before the 24 of too few points
    for (int command : {CMD_CORR, CMD_SLOPE, CMD_YINT, CMD_FCSTX, CMD_FCSTY})
        EXPECT_EQ(run(command), E_INVALID_FORECAST_MODEL) << command;
    // With a model selected, the empty block is the next obstacle: n = 0 allows no fit.
    ASSERT_EQ(run(CMD_LINF), E_NONE);
    for (int command : {CMD_CORR, CMD_SLOPE, CMD_YINT, CMD_FCSTX, CMD_FCSTY})
        EXPECT_EQ(run(command), E_STAT_MATH_ERROR) << command;
}

// ---- fits on the reference data sets ---------------------------------------------------------------
struct RefSet {
    // Relative to the build: the table has two tolerances for a set, and read_sets takes the one
    // for this arithmetic.
    CalcReal tol;
    std::vector<std::pair<CalcReal, CalcReal>> points;
    // Pairs of key and answer. The part before the dot names the command, and the part after it is
    // X or Y for SUM, MEAN and SDEV and a model number for the fits.
    std::vector<std::pair<std::string, CalcReal>> values;
    struct Forecast {
        std::string key;
        CalcReal arg, want;
    };
    std::vector<Forecast> forecasts;
    // The model number BEST must select. It stays -1, which is no model, if the table has no such
    // row for the set.
    int best = -1;
};

std::map<std::string, RefSet> read_sets() {
    std::map<std::string, RefSet> sets;
    for (const RefRow &row : ref_table_read("stat_reference.txt")) {
        // Field 0 names the set a row belongs to. The map creates the set at its first mention, so
        // the rows of different sets may be mixed.
        RefSet &s = sets[row.fields[0]];
        // Field 1 is the tolerance of the decimal build and field 2 that of the binary one.
        if (row.name == "set") {
#if VORNAK_BINARY
            s.tol = T(row.fields[2].c_str());
#else
            s.tol = T(row.fields[1].c_str());
#endif
        } else if (row.name == "point") {
            s.points.push_back({T(row.fields[1].c_str()), T(row.fields[2].c_str())});
        } else if (row.name == "value") {
            s.values.push_back({row.fields[1], T(row.fields[2].c_str())});
        } else if (row.name == "fcst") {
            s.forecasts.push_back({row.fields[1], T(row.fields[2].c_str()), T(row.fields[3].c_str())});
        } else if (row.name == "best") {
            s.best = std::stoi(row.fields[1]);
        }
    }
    return sets;
}

// The position is the model number, the same one stat_model_index() gives: 0 LINF, 1 LOGF, 2 EXPF,
// 3 PWRF. The digits at the end of the table's keys index this array, so the order must not
// change.
const int MODEL_COMMANDS[4] = {CMD_LINF, CMD_LOGF, CMD_EXPF, CMD_PWRF};

TEST_F(Stat, ReferenceDataSets) {
    const std::map<std::string, RefSet> sets = read_sets();
    // Without rows the loop below would not run at all and the test would pass having compared
    // nothing.
    ASSERT_FALSE(sets.empty()) << "tests/data/stat_reference.txt not read";
    for (const auto &[name, s] : sets) {
        SCOPED_TRACE(name);
        make_regs(25);
        // Drops the model chosen and the models ruled out by the previous set.
        for (int f = 56; f <= 63; f++) flag_clear(f);
        ASSERT_EQ(run(CMD_ALL_SIGMA), E_NONE);
        for (const auto &[x, y] : s.points) ASSERT_EQ(add_point(x, y), E_NONE);
        EXPECT_TRUE(real_eq(block(5), real_from_int(static_cast<int>(s.points.size()))));

        for (const auto &[key, want] : s.values) {
            SCOPED_TRACE(key);
            const std::string command = key.substr(0, key.find('.'));
            // CORR.2 gives model 2, and a key without a dot, such as WMEAN, gives -1. For SUM.X
            // the result is 'X' - '0' = 40, which is no model, but that branch does not use it.
            const int model = key.find('.') == std::string::npos ? -1 : key.back() - '0';
            set_stack({real_v(0)});
            CalcReal got;
            if (command == "SUM" || command == "MEAN" || command == "SDEV") {
                const int n = command == "SUM" ? CMD_SUM : command == "MEAN" ? CMD_MEAN : CMD_SDEV;
                ASSERT_EQ(run(n), E_NONE);
                got = key.back() == 'X' ? x_now() : y_now();
            } else if (command == "WMEAN") {
                ASSERT_EQ(run(CMD_WMEAN), E_NONE);
                got = x_now();
            } else {
                ASSERT_EQ(run(MODEL_COMMANDS[model]), E_NONE);
                // An ERR key says that the data rules this model out. There is no number to
                // compare, just the error from each of the four commands.
                if (command == "ERR") {
                    for (int c : {CMD_CORR, CMD_SLOPE, CMD_YINT, CMD_FCSTY})
                        EXPECT_EQ(run(c), E_INVALID_FORECAST_MODEL) << c;
                    continue;
                }
                const int n = command == "CORR" ? CMD_CORR : command == "SLOPE" ? CMD_SLOPE : CMD_YINT;
                ASSERT_EQ(run(n), E_NONE);
                got = x_now();
            }
            EXPECT_TRUE(ref_close(got, want, s.tol)) << ref_text(got) << " want " << ref_text(want);
        }
        for (const RefSet::Forecast &f : s.forecasts) {
            SCOPED_TRACE(f.key);
            ASSERT_EQ(run(MODEL_COMMANDS[f.key.back() - '0']), E_NONE);
            set_stack({val_new_real(f.arg)});
            // Character 4 of a key such as FCSTX.2 is the X or Y, and the last character is the
            // model.
            ASSERT_EQ(run(f.key[4] == 'X' ? CMD_FCSTX : CMD_FCSTY), E_NONE);
            EXPECT_TRUE(ref_close(x_now(), f.want, s.tol)) << ref_text(x_now()) << " want " << ref_text(f.want);
            EXPECT_TRUE(real_eq(num_of(stack_lastx_value()), f.arg));
        }
        // Starts BEST from PWRF, so a BEST that left the selection alone would fail in the sets
        // where another model wins.
        ASSERT_EQ(run(CMD_PWRF), E_NONE);
        ASSERT_EQ(run(CMD_BEST), E_NONE);
        EXPECT_EQ(stat_model_index(), s.best);
    }
}

TEST_F(Stat, ExactLineAndItsForecasts) {
    ASSERT_EQ(run(CMD_ALL_SIGMA), E_NONE);
    // The points lie on y = 2x, so the slope is 2, the intercept 0 and the correlation 1.
    // Forecasts are 2*10 = 20 for y and 7/2 = 3.5 for x, compared without a tolerance.
    add_points({{1, 2}, {2, 4}, {3, 6}});
    ASSERT_EQ(run(CMD_LINF), E_NONE);
    struct Case {
        int command;
        int x_in;
        CalcReal want;
    };
    const Case cases[] = {{CMD_SLOPE, 0, R(2)},   {CMD_YINT, 0, R(0)},         {CMD_CORR, 0, R(1)},
                          {CMD_FCSTY, 10, R(20)}, {CMD_FCSTX, 7, T("3.5")}};
    for (const Case &c : cases) {
        set_stack({real_v(c.x_in)});
        ASSERT_EQ(run(c.command), E_NONE) << c.command;
        EXPECT_TRUE(real_eq(x_now(), c.want)) << c.command << ": " << ref_text(x_now());
    }
    // The power curve needs ln x for FCSTY and ln y for FCSTX. Neither -1 nor 0 has one, so the
    // forecast itself fails although the model is allowed.
    ASSERT_EQ(run(CMD_PWRF), E_NONE);
    set_stack({real_v(-1)});
    EXPECT_EQ(run(CMD_FCSTY), E_INVALID_FORECAST_MODEL);
    EXPECT_TRUE(real_int_eq(-1, x_now()));
    set_stack({real_v(0)});
    EXPECT_EQ(run(CMD_FCSTX), E_INVALID_FORECAST_MODEL);
}

TEST_F(Stat, FewPointsSameXAndFlatData) {
    ASSERT_EQ(run(CMD_ALL_SIGMA), E_NONE);
    add_points({{2, 3}});
    ASSERT_EQ(run(CMD_PWRF), E_NONE);
    for (int command : {CMD_CORR, CMD_SLOPE, CMD_YINT, CMD_FCSTX, CMD_FCSTY})
        EXPECT_EQ(run(command), E_STAT_MATH_ERROR) << command;
    EXPECT_EQ(run(CMD_BEST), E_STAT_MATH_ERROR);
    EXPECT_EQ(stat_model_index(), 0) << "BEST falls back to LINF";

    make_regs(25);
    // Two points with the same x have no spread in x, and the slope would divide by 0. LINF is the
    // model in force, as the failed BEST left it.
    add_points({{2, 3}, {2, 5}});
    EXPECT_EQ(run(CMD_SLOPE), E_STAT_MATH_ERROR);

    // flat data; y = 1 keeps ln y exactly 0, so every model sees Syy = 0
    make_regs(25);
    // A slope of 0 is a valid fit, so FCSTY gives 1 for whatever x. CORR would divide by the
    // spread of y and FCSTX by the slope, both 0.
    add_points({{1, 1}, {2, 1}, {3, 1}});
    ASSERT_EQ(run(CMD_LINF), E_NONE);
    ASSERT_EQ(run(CMD_SLOPE), E_NONE);
    EXPECT_TRUE(real_iszero(x_now()));
    EXPECT_EQ(run(CMD_CORR), E_STAT_MATH_ERROR);
    EXPECT_EQ(run(CMD_FCSTX), E_STAT_MATH_ERROR);
    set_stack({real_v(40)});
    ASSERT_EQ(run(CMD_FCSTY), E_NONE);
    EXPECT_TRUE(real_int_eq(1, x_now()));
    ASSERT_EQ(run(CMD_PWRF), E_NONE);
    EXPECT_EQ(run(CMD_BEST), E_STAT_MATH_ERROR);
    EXPECT_EQ(stat_model_index(), 0);
}

TEST_F(Stat, LogarithmicModelsNeedTheLogarithmicSums) {
    // accumulated under LINΣ: the flags rule the models out
    add_points({{1, 3}, {2, 5}, {4, 4}});
    for (int model = 1; model < 4; model++) {
        ASSERT_EQ(run(MODEL_COMMANDS[model]), E_NONE) << "a model command does not check";
        EXPECT_EQ(stat_model_index(), model);
        for (int command : {CMD_CORR, CMD_SLOPE, CMD_YINT, CMD_FCSTX, CMD_FCSTY})
            EXPECT_EQ(run(command), E_INVALID_FORECAST_MODEL) << model << " " << command;
    }
    ASSERT_EQ(run(CMD_BEST), E_NONE);
    EXPECT_EQ(stat_model_index(), 0);

    // accumulated under ALLΣ, then LINΣ: the logarithmic cells are not part
    // of the block any more, so no fit may come from them
    make_regs(25);
    // The points added under LINΣ above set flags 61 to 63, and a new REGS does not clear them.
    // Left set, they would keep PWRF from being chosen.
    for (int f = 56; f <= 63; f++) flag_clear(f);
    ASSERT_EQ(run(CMD_ALL_SIGMA), E_NONE);
    add_points({{1, 3}, {2, 12}, {4, 48}, {8, 190}});   // PWRF fits these best
    ASSERT_EQ(run(CMD_BEST), E_NONE);
    ASSERT_EQ(stat_model_index(), 3);
    // Changes just the mode. The cells keep their sums and the flags 61 to 63 stay clear, so the
    // refusals below come from the mode alone.
    ASSERT_EQ(run(CMD_LIN_SIGMA), E_NONE);
    for (int model = 1; model < 4; model++) {
        ASSERT_EQ(run(MODEL_COMMANDS[model]), E_NONE);
        for (int command : {CMD_CORR, CMD_SLOPE, CMD_YINT, CMD_FCSTX, CMD_FCSTY})
            EXPECT_EQ(run(command), E_INVALID_FORECAST_MODEL) << model << " " << command;
    }
    ASSERT_EQ(run(CMD_BEST), E_NONE);
    EXPECT_EQ(stat_model_index(), 0) << "BEST ignores the logarithmic models under LINΣ";
    ASSERT_EQ(run(CMD_ALL_SIGMA), E_NONE);
    ASSERT_EQ(run(CMD_BEST), E_NONE);
    EXPECT_EQ(stat_model_index(), 3) << "the sums were kept";
}

TEST_F(Stat, BestNeverPicksAModelTheDataRulesOut) {
    ASSERT_EQ(run(CMD_ALL_SIGMA), E_NONE);
    // y = 3 x^2 apart from a first point at x = 0: PWRF would fit the rest exactly
    add_points({{0, 1}, {1, 3}, {2, 12}, {3, 27}, {4, 48}});
    // The point at x = 0 rules out LOGF and PWRF, which need ln x. Of the other two, EXPF
    // correlates better, about 0.988 against 0.954 for LINF.
    ASSERT_EQ(run(CMD_BEST), E_NONE);
    EXPECT_EQ(stat_model_index(), 2) << "EXPF";
    ASSERT_EQ(run(CMD_LOGF), E_NONE);
    EXPECT_EQ(run(CMD_CORR), E_INVALID_FORECAST_MODEL);
}

TEST_F(Stat, BestKeepsTheEarlierModelOnATie) {
    // A block where LOGF and EXPF see the same five sums (r = 0.5 both), LINF
    // r = 0.25 and PWRF r = 0.1: the tie goes to LOGF, the earlier model.
    ASSERT_EQ(run(CMD_ALL_SIGMA), E_NONE);
    const char *const cells[13] = {"6", "14", "6", "14", "12.5", "3", "6",
                                   "14", "6", "14", "12.2", "13", "13"};
    // Written straight into the cells, since these sums are chosen for their correlations and not
    // taken from points. With n = 3 each spread is 14 - 6*6/3 = 2. The products less 12 are 0.5,
    // 1, 1 and 0.2, and dividing by 2 gives 0.25, 0.5, 0.5 and 0.1.
    for (int i = 0; i < 13; i++) regs()->body->cells[11 + i].number = T(cells[i]);
    struct Case {
        int model;
        const char *r;
    };
    for (const Case &c : {Case{0, "0.25"}, Case{1, "0.5"}, Case{2, "0.5"}, Case{3, "0.1"}}) {
        CalcReal r;
        ASSERT_EQ(stat_model_correlation(c.model, &r), E_NONE);
        EXPECT_TRUE(ref_close(r, T(c.r), ref_tolerance())) << c.model << ": " << ref_text(r);
    }
    ASSERT_EQ(run(CMD_PWRF), E_NONE);
    ASSERT_EQ(run(CMD_BEST), E_NONE);
    EXPECT_EQ(stat_model_index(), 1);
    // Selecting LOGF has to clear the flags of the other three models, including that of PWRF,
    // which was selected before.
    EXPECT_FALSE(flag(56) || flag(58) || flag(59));
}

TEST_F(Stat, ForecastsMapOverAMatrixAndRefuseOtherKinds) {
    ASSERT_EQ(run(CMD_ALL_SIGMA), E_NONE);
    add_points({{1, 2}, {2, 4}, {3, 6}});
    ASSERT_EQ(run(CMD_LINF), E_NONE);
    set_stack({rmat(2, 2, {1, 2, -3, 10})});
    ASSERT_EQ(run(CMD_FCSTY), E_NONE);
    RealMatrixValue *m = val_as_real_matrix(level(0));
    ASSERT_NE(m, nullptr);
    // The fitted line is y = 2x, applied to each cell: -3 gives -6.
    const int want[4] = {2, 4, -6, 20};
    for (int i = 0; i < 4; i++) EXPECT_TRUE(real_int_eq(want[i], m->body->cells[i].number)) << i;

    struct Case {
        Value *x;
        ErrorCode want;
    };
    Value *texty = rmat(1, 2, {1, 2});
    ASSERT_TRUE(val_matrix_set_text(val_as_real_matrix(texty), 1, "B", 1));
    const Case cases[] = {{cpx_v(1, 1), E_INVALID_TYPE},
                          {val_new_string("X", 1), E_ALPHA_DATA_IS_INVALID},
                          {texty, E_ALPHA_DATA_IS_INVALID}};
    for (const Case &c : cases) {
        // Noted before the value is handed to the stack, so the check below does not read c.x
        // again.
        const int kind = c.x->kind;
        set_stack({c.x});
        EXPECT_EQ(run(CMD_FCSTX), c.want);
        EXPECT_EQ(level(0)->kind, kind);
    }
    // the first failing cell stops the command and X stays
    ASSERT_EQ(run(CMD_PWRF), E_NONE);
    // The 4 has a forecast, but -4 has no logarithm. Finding the 4 still in X shows that results
    // are not written into the argument as they are made.
    set_stack({rmat(1, 2, {4, -4})});
    EXPECT_EQ(run(CMD_FCSTY), E_INVALID_FORECAST_MODEL);
    EXPECT_TRUE(real_int_eq(4, val_as_real_matrix(level(0))->body->cells[0].number));
}

TEST_F(Stat, ClampedFitResults) {
    // a slope beyond the largest value: x barely apart, y far apart
    ASSERT_EQ(run(CMD_ALL_SIGMA), E_NONE);
    // far / near is past the largest value; near squared is still normal
#if VORNAK_BINARY
    const CalcReal far = T("1E300");
    // Here the slope would be 1E300 / 1E-150 = 1E450, beyond a double, while the square of near is
    // 1E-300 and still a normal number. Were that square to underflow, the spread of x would be 0
    // and SLOPE would fail instead of clamping.
    const CalcReal near = T("1E-150");
#else
    const CalcReal far = T("1E6100");
    // The same for the decimal build: a slope of 1E9100, with near squared at 1E-6000.
    const CalcReal near = T("1E-3000");
#endif
    ASSERT_EQ(add_point(R(0), R(0)), E_NONE);
    ASSERT_EQ(add_point(near, far), E_NONE);
    ASSERT_EQ(run(CMD_LINF), E_NONE);
    ASSERT_EQ(run(CMD_SLOPE), E_NONE);
    EXPECT_TRUE(real_eq(x_now(), REAL_POS_HUGE));
    // YINT of EXPF: e^b beyond the largest value
    make_regs(25);
    for (int f = 56; f <= 63; f++) flag_clear(f);
    ASSERT_EQ(run(CMD_ALL_SIGMA), E_NONE);
    add_points({{1, 1}, {2, 1}});
    // Cell 8 is changed alone, so Σ(x ln y) is still 0. With Σx = 3 and Σx² = 5 the fit has slope
    // -3E9 and intercept (1E9 + 9E9) / 2 = 5E9, and e to that power is far out of range.
    regs()->body->cells[11 + 8].number = T("1E9");   // Σ ln y: a huge intercept
    ASSERT_EQ(run(CMD_EXPF), E_NONE);
    ASSERT_EQ(run(CMD_YINT), E_NONE);
    EXPECT_TRUE(real_eq(x_now(), REAL_POS_HUGE));
}

// ---- summary statistics ----------------------------------------------------------------------------
TEST_F(Stat, SummariesOfAnExactDataSet) {
    add_points({{1, 2}, {2, 4}, {3, 6}});
    struct Case {
        int command;
        CalcReal x, y;
    };
    // SDEV is the sample form, dividing by n - 1: for x = 1 2 3 that is 2 / 2 = 1.
    const Case cases[] = {{CMD_SUM, R(6), R(12)}, {CMD_MEAN, R(2), R(4)}, {CMD_SDEV, R(1), R(2)}};
    for (const Case &c : cases) {
        set_stack({real_v(0)});
        ASSERT_EQ(run(c.command), E_NONE);
        EXPECT_TRUE(real_eq(x_now(), c.x) && real_eq(y_now(), c.y)) << c.command;
    }
    ASSERT_EQ(run(CMD_WMEAN), E_NONE);
    // Mean of x weighted by y: (1*2 + 2*4 + 3*6) / (2 + 4 + 6) = 28 / 12.
    EXPECT_TRUE(real_eq(x_now(), real_from_ratio(28, 12)));
}

TEST_F(Stat, MeanOnBothStacks) {
    add_points({{1, 2}, {2, 4}, {3, 6}});
    set_stack({real_v(40), real_v(30), real_v(20), real_v(10)});
    ASSERT_EQ(run(CMD_MEAN), E_NONE);
    // From X upwards. On four levels the two means replace X and Y, and Z and T keep 30 and 40.
    const int four_levels[4] = {2, 4, 30, 40};
    for (int i = 0; i < 4; i++) EXPECT_TRUE(real_int_eq(four_levels[i], num_of(level(i)))) << i;
    EXPECT_TRUE(real_int_eq(10, num_of(stack_lastx_value())));

    set_stack({real_v(20), real_v(10)}, true);
    ASSERT_EQ(run(CMD_MEAN), E_NONE);
    // On the dynamic stack the results are pushed above the old values, so 20 10 becomes 20 10 4
    // 2.
    ASSERT_EQ(depth(), 4);
    const int dynamic[4] = {2, 4, 10, 20};
    for (int i = 0; i < 4; i++) EXPECT_TRUE(real_int_eq(dynamic[i], num_of(level(i)))) << i;

    // with stack lift disabled the first result replaces X
    set_stack({real_v(20), real_v(10)}, true);
    flag_set(FLAG_LIFT_DISABLED);
    // The mean of y overwrites the 10 and the mean of x is lifted above it, so the stack is 20 4
    // 2.
    ASSERT_EQ(run(CMD_MEAN), E_NONE);
    ASSERT_EQ(depth(), 3);
    EXPECT_TRUE(real_int_eq(20, num_of(level(2))));
}

TEST_F(Stat, SummariesOfTooLittleData) {
    struct Case {
        std::vector<std::pair<int, int>> points;
        ErrorCode sum, mean, sdev, wmean;
    };
    // MEAN divides by n and so needs one point, and SDEV divides by n - 1 and needs two. WMEAN
    // divides by Σy, which is 1 - 1 = 0 in the last case although there are two points. SUM
    // divides by nothing and works on an empty block.
    const Case cases[] = {
        {{}, E_NONE, E_STAT_MATH_ERROR, E_STAT_MATH_ERROR, E_STAT_MATH_ERROR},
        {{{3, 7}}, E_NONE, E_NONE, E_STAT_MATH_ERROR, E_NONE},
        {{{1, 1}, {2, -1}}, E_NONE, E_NONE, E_NONE, E_STAT_MATH_ERROR},
    };
    for (const Case &c : cases) {
        make_regs(25);
        for (auto [x, y] : c.points) ASSERT_EQ(add_point(R(x), R(y)), E_NONE);
        const int commands[4] = {CMD_SUM, CMD_MEAN, CMD_SDEV, CMD_WMEAN};
        const ErrorCode wants[4] = {c.sum, c.mean, c.sdev, c.wmean};
        for (int i = 0; i < 4; i++) {
            // Known values, put back for each command, so that a failing one can be seen to leave
            // both levels alone.
            set_stack({real_v(8), real_v(9)});
            EXPECT_EQ(run(commands[i]), wants[i]) << c.points.size() << " points, command " << commands[i];
            if (wants[i] != E_NONE) {
                EXPECT_TRUE(real_int_eq(9, x_now()) && real_int_eq(8, y_now()));
            }
        }
    }
    // one point: the mean is the point itself
    make_regs(25);
    ASSERT_EQ(add_point(R(3), R(7)), E_NONE);
    ASSERT_EQ(run(CMD_MEAN), E_NONE);
    EXPECT_TRUE(real_int_eq(3, x_now()) && real_int_eq(7, y_now()));
    // a cleared block sums to zero
    make_regs(25);
    ASSERT_EQ(run(CMD_SUM), E_NONE);
    EXPECT_TRUE(real_iszero(x_now()) && real_iszero(y_now()));
}

TEST_F(Stat, ANegativeVarianceFromRoundingIsAnError) {
    // n = 2, Σx = 2, Σx² just below (Σx)²/n: only rounding could give such sums
    regs()->body->cells[11 + 0].number = R(2);
    // (Σx)²/n is 4 / 2 = 2, so the spread of x comes out as -1E-10, which has no real square root.
    // The y cells are 0 and have no part in the error.
    regs()->body->cells[11 + 1].number = real_sub(R(2), T("1E-10"));
    regs()->body->cells[11 + 5].number = R(2);
    EXPECT_EQ(run(CMD_SDEV), E_STAT_MATH_ERROR);
}

}  // namespace
