// Interruptible linear algebra and the matrix computation commands: the
// singular and tiny-pivot rules, overflow rules, text cells and sizes,
// slicing and EXIT, and the command results.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/command_numbers.h"
#include "matrix/mat_index_own.h"
#include "matrix/linalg.h"
#include "matrix/mat_commands.h"
#include "matrix/mat_index.h"
#include "numbers/mem.h"
#include "numbers/reg_fixture.h"

namespace {

CalcReal S(const char *text) { return real_from_string(text); }

// Cells are given row by row as text, so that values such as 1E-20 are converted straight to the
// build's number type instead of passing through a double.
Value *rmat_s(int rows, int columns, std::initializer_list<const char *> cells) {
    RealMatrixValue *m = val_new_real_matrix(rows, columns);
    int i = 0;
    for (const char *c : cells) m->body->cells[i++].number = S(c);
    return m;
}

// The smallest substitute for a zero pivot. Its reciprocal is REAL_POS_HUGE / 1e20, which stays
// finite with twenty decades to spare.
CalcReal floor_pivot() { return real_from_double(1e20) / REAL_POS_HUGE; }

class LinAlg : public RegTest {
protected:
    void SetUp() override {
        RegTest::SetUp();
        // Taken after the base set-up, so the blocks the fixture itself holds are not counted as
        // leaks.
        live_at_start = mem_live_blocks();
    }
    void TearDown() override {
        // Both preferences are global and would otherwise carry over into the next test.
        mat_set_singular_is_error(false); mat_set_out_of_range_is_error(false);
        RegTest::TearDown();
    }
    long live_at_start = 0;

    // The index runs row by row. A complex matrix stores two numbers an element, real part first,
    // so index 1 is the imaginary part of the first element and index 2 the real part of the
    // second.
    static CalcReal cell(Value *v, int i) {
        if (RealMatrixValue *m = val_as_real_matrix(v)) return m->body->cells[i].number;
        return val_as_complex_matrix(v)->body->cells[i];
    }
    // The command on the stack given, run to its end; on failure the stack
    // must be the one it had.
    ErrorCode on_stack(int command, std::initializer_list<Value *> values, CommandArg arg = CommandArg{}) {
        set_stack(values);
        // Pointers are kept, not copies: after a failure the very same objects must still be in
        // place, not equal ones.
        Value *x = level(0), *lastx = stack_lastx_value();
        int d = depth();
        ErrorCode e = finish(run(command, arg));
        if (e != E_NONE) {
            EXPECT_EQ(level(0), x);
            EXPECT_EQ(stack_lastx_value(), lastx);
            EXPECT_EQ(depth(), d);
        }
        // Checked after success and failure alike, since a job left behind would be continued by
        // the next command.
        EXPECT_EQ(continuation_job(), nullptr);
        EXPECT_FALSE(mat_job_active());
        return e;
    }
};

// ---- decomposition rules -----------------------------------------------------------------
ErrorCode lu_code;
// The decomposition hands its outcome to a plain function, which can't capture anything, so the
// code and the determinant travel through these two globals.
CalcReal lu_det;
// The returned code becomes the result of the whole job, so passing e on unchanged lets finish()
// report the decomposition's own outcome.
ErrorCode keep_lu(ErrorCode e, RealMatrixValue *, int *, const CalcReal &det) {
    lu_code = e;
    lu_det = det;
    return e;
}

// A zero pivot is replaced by 1E-20 times the scale of its row, but by no less than floor_pivot().
// For the equal rows, elimination leaves 1E5 - 1 * 1E5 = 0 in cell 3, and the scale 1E5 turns that
// into 1E-15.
TEST_F(LinAlg, TinyPivotsFollowTheRowScale) {
    struct Case {
        const char *name;
        std::initializer_list<const char *> cells;
        int cell;             // the substituted pivot's cell
        CalcReal pivot;
        int first_pivot_row;
    };
    const Case cases[] = {
        // a row of zeros becomes the pivot row at once; the factor left at
        // position 0 is the row moved away (1), so the pivot is 1E-20
        {"zero row below", {"1", "1", "0", "0"}, 0, S("1E-20"), 1},
        {"zero row on top", {"0", "0", "1", "1"}, 0, floor_pivot(), 0},
        {"equal rows", {"1E5", "1E5", "1E5", "1E5"}, 3, S("1E-15"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Value *m = rmat_s(2, 2, c.cells);
        int pivots[2];
        // A value that is not the expected code, so that a callback that never ran shows up as a
        // failure.
        lu_code = -1;
        EXPECT_EQ(finish(lu_start_real(val_as_real_matrix(m), pivots, keep_lu)), E_NONE);
        EXPECT_EQ(lu_code, E_NONE);
        EXPECT_TRUE(real_eq(cell(m, c.cell), c.pivot)) << real_to_double(cell(m, c.cell));
        EXPECT_EQ(pivots[0], c.first_pivot_row);
        // This matrix never went onto the stack, so the test has to free it for the block count at
        // the end to match.
        val_free(m);
    }
    // A zero row has scale 0, and the product with 1E-20 would again be 0; the floor is what keeps
    // the later division possible.
    EXPECT_TRUE(real_eq(lu_tiny_pivot(real_from_int(0)), floor_pivot()));
    // never below the floor, whatever the scale
    EXPECT_TRUE(real_eq(lu_tiny_pivot(real_nextafter(real_from_int(0), real_from_int(1))), floor_pivot()));
    EXPECT_EQ(mem_live_blocks(), live_at_start);
}

// A 1 x 1 zero matrix is the smallest singular one. Inversion obeys the setting, while the
// determinant is a plain zero under either setting, since zero is the right answer there.
TEST_F(LinAlg, SingularMatricesBySetting) {
    struct Case {
        int command;
        bool singular_is_error;
        bool complex;
        ErrorCode want;
    };
    const Case cases[] = {
        {CMD_INVRT, true, false, E_SINGULAR_MATRIX}, {CMD_INVRT, true, true, E_SINGULAR_MATRIX},
        {CMD_DET, true, false, E_NONE},              {CMD_DET, true, true, E_NONE},
        {CMD_DET, false, false, E_NONE},             {CMD_DET, false, true, E_NONE},
        {CMD_INVRT, false, false, E_NONE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " " << c.singular_is_error << " " << c.complex);
        mat_set_singular_is_error(c.singular_is_error);
        Value *m = c.complex ? cmat(1, 1, {{0, 0}}) : rmat(1, 1, {0});
        ASSERT_EQ(on_stack(c.command, {m}), c.want);
        EXPECT_EQ(mat_error_prefs().singular_is_error, c.singular_is_error);  // DET keeps its forcing to itself
        // After an error the stack still holds the operand, so there is no result to look at.
        if (c.want != E_NONE) continue;
        if (c.command == CMD_DET) {
            if (c.complex) {
                ASSERT_NE(val_as_complex(level(0)), nullptr);
                EXPECT_TRUE(real_iszero(val_as_complex(level(0))->re) && real_iszero(val_as_complex(level(0))->im));
            } else {
                ASSERT_NE(val_as_real(level(0)), nullptr);
                EXPECT_TRUE(real_iszero(val_as_real(level(0))->x));
            }
        } else {
            // the floor pivot's reciprocal: 1E6125 in the decimal build
            EXPECT_TRUE(real_eq(cell(level(0), 0), real_from_int(1) / floor_pivot()));
#if !VORNAK_BINARY
            EXPECT_TRUE(real_eq(cell(level(0), 0), S("1E6125")));
#endif
        }
    }
}

// One row exchange turns the first matrix into the identity, whose pivots multiply to 1, and the
// exchange flips the sign to -1. The comparison can be exact because no step rounds; the other two
// allow for rounding.
TEST_F(LinAlg, DeterminantSignFollowsTheExchanges) {
    ASSERT_EQ(on_stack(CMD_DET, {rmat(2, 2, {0, 1, 1, 0})}), E_NONE);
    EXPECT_TRUE(real_eq(val_as_real(level(0))->x, real_from_int(-1)));
    ASSERT_EQ(on_stack(CMD_DET, {rmat(3, 3, {2, 0, 1, 1, 3, 2, 1, 1, 2})}), E_NONE);
    EXPECT_NEAR(real_to_double(val_as_real(level(0))->x), 6, 1e-13);  // 2(6-2) - 0 + 1(1-3)
    ASSERT_EQ(on_stack(CMD_DET, {cmat(2, 2, {{0, 1}, {1, 0}, {2, 0}, {0, 1}})}), E_NONE);
    // i*i - 1*2 = -3
    EXPECT_NEAR(real_to_double(val_as_complex(level(0))->re), -3, 1e-14);
    EXPECT_NEAR(real_to_double(val_as_complex(level(0))->im), 0, 1e-14);
}

TEST_F(LinAlg, DeterminantForcingSurvivesExit) {
    mat_set_singular_is_error(false);
    set_stack({rmat(30, 30, {})});
    // In a 30 x 30 matrix the step from one diagonal cell to the next is 31. Twos on the diagonal
    // make it regular, so the run is long enough to be interrupted and meets no zero pivot.
    for (int i = 0; i < 30; i++) val_as_real_matrix(level(0))->body->cells[i * 31].number = real_from_int(2);
    Value *x = level(0);
    ASSERT_EQ(run(CMD_DET), E_INTERRUPTIBLE);
    ASSERT_NE(continuation_job(), nullptr);
    // The argument tells the job what to do: false runs the next slice, true is EXIT and makes it
    // give up.
    EXPECT_EQ(continuation_job()(false), E_INTERRUPTIBLE);
    mat_set_singular_is_error(true);   // the preferences changed meanwhile
    EXPECT_EQ(continuation_job()(true), E_INTERRUPTED);
    // The preference was false when DET started. A job that put the old value back on EXIT would
    // undo the change made in between, and this would read false.
    EXPECT_TRUE(mat_error_prefs().singular_is_error);
    EXPECT_EQ(level(0), x);
    EXPECT_FALSE(mat_job_active());
}

// ---- sizes, text cells ----------------------------------------------------------------------
TEST_F(LinAlg, TextCellsAndSizes) {
    auto text_matrix = [] {
        // Cell 1 is row 0, column 1. One text cell among numbers is enough to make the whole
        // matrix unusable for arithmetic.
        RealMatrixValue *m = val_as_real_matrix(rmat(2, 2, {1, 2, 3, 4}));
        val_matrix_set_text(m, 1, "AB", 2);
        return static_cast<Value *>(m);
    };
    struct Case {
        const char *name;
        int command;
        Value *y, *x;
        ErrorCode want;
    };
    const Case cases[] = {
        {"divide by text", CMD_DIV, rmat(2, 1, {1, 1}), text_matrix(), E_ALPHA_DATA_IS_INVALID},
        {"divide text", CMD_DIV, text_matrix(), rmat(2, 2, {1, 0, 0, 1}), E_ALPHA_DATA_IS_INVALID},
        {"multiply text", CMD_MUL, text_matrix(), rmat(2, 2, {1, 0, 0, 1}), E_ALPHA_DATA_IS_INVALID},
        {"multiply by text", CMD_MUL, cmat(1, 2, {{1, 1}, {2, 0}}), text_matrix(), E_ALPHA_DATA_IS_INVALID},
        {"invert text", CMD_INVRT, nullptr, text_matrix(), E_ALPHA_DATA_IS_INVALID},
        {"det text", CMD_DET, nullptr, text_matrix(), E_ALPHA_DATA_IS_INVALID},
        {"B of 3 rows, A 4x4", CMD_DIV, rmat(3, 1, {1, 2, 3}), rmat(4, 4, {}), E_DIMENSION_ERROR},
        {"not square", CMD_DIV, rmat(2, 1, {1, 2}), rmat(2, 3, {}), E_DIMENSION_ERROR},
        {"invert not square", CMD_INVRT, nullptr, rmat(2, 3, {}), E_DIMENSION_ERROR},
        {"det not square", CMD_DET, nullptr, cmat(1, 2, {{1, 0}, {0, 1}}), E_DIMENSION_ERROR},
        {"product sizes", CMD_MUL, rmat(2, 3, {}), rmat(2, 3, {}), E_DIMENSION_ERROR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A null y marks a command with one operand; it must not be put on the stack as a level.
        if (c.y)
            EXPECT_EQ(on_stack(c.command, {c.y, c.x}), c.want);
        else
            EXPECT_EQ(on_stack(c.command, {c.x}), c.want);
    }
    // a 3 x 2 right-hand side with a 3 x 3 system gives a 3 x 2 solution
    ASSERT_EQ(on_stack(CMD_DIV, {rmat(3, 2, {2, 4, 6, 8, 10, 12}), rmat(3, 3, {2, 0, 0, 0, 2, 0, 0, 0, 2})}), E_NONE);
    RealMatrixValue *r = val_as_real_matrix(level(0));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->rows, 3);
    EXPECT_EQ(r->columns, 2);
    // The system is twice the identity, so each right-hand cell is halved: 2, 4, ... 12 become 1,
    // 2, ... 6, exactly, in both builds.
    for (int i = 0; i < 6; i++) EXPECT_TRUE(real_eq(r->body->cells[i].number, real_from_int(i + 1)));
}

// ---- overflow ------------------------------------------------------------------------------
TEST_F(LinAlg, ProductOverflowByFlag24AndSetting) {
    struct Case {
        bool setting, flag24;
        ErrorCode want;
    };
    // An error needs the setting on and flag 24 off. Either one alone is enough to get the clamped
    // result instead, which the three E_NONE rows cover.
    const Case cases[] = {{true, false, E_OUT_OF_RANGE}, {true, true, E_NONE}, {false, false, E_NONE}, {false, true, E_NONE}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.setting << c.flag24);
        mat_set_out_of_range_is_error(c.setting);
        flag_put(FLAG_RANGE_IGNORE, c.flag24);
        // The product cell is HUGE * 2 + HUGE * 2, or its negative, so both ends of the range are
        // tried and the clamp must keep the sign.
        for (int sign : {1, -1}) {
            Value *y = val_new_real_matrix(1, 2);
            val_as_real_matrix(y)->body->cells[0].number = REAL_POS_HUGE;
            val_as_real_matrix(y)->body->cells[1].number = REAL_POS_HUGE;
            ASSERT_EQ(on_stack(CMD_MUL, {y, rmat(2, 1, {2 * sign, 2 * sign})}), c.want);
            if (c.want == E_NONE) {
                EXPECT_TRUE(real_same_bits(cell(level(0), 0), sign > 0 ? REAL_POS_HUGE : REAL_NEG_HUGE));
            }
        }
    }
    // The last case leaves the flag set, so it is cleared here.
    flag_clear(FLAG_RANGE_IGNORE);
}

TEST_F(LinAlg, SolutionOverflowBySetting) {
    // 1 / 1E-6125-ish tiny pivot stays finite; a huge right-hand side over a
    // small pivot overflows
    const char *tiny = REAL_DIGITS > 17 ? "1E-6000" : "1E-300";
    struct Case {
        bool setting, flag24;
        ErrorCode want;
    };
    const Case cases[] = {{true, false, E_OUT_OF_RANGE}, {true, true, E_NONE}, {false, false, E_NONE}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.setting << c.flag24);
        mat_set_out_of_range_is_error(c.setting);
        flag_put(FLAG_RANGE_IGNORE, c.flag24);
        Value *b = val_new_real_matrix(1, 1);
        // Dividing by a number far below 1 pushes this past the range. The negative sign shows
        // that the clamp goes to the negative end and not simply to the largest number.
        val_as_real_matrix(b)->body->cells[0].number = -REAL_POS_HUGE;
        ASSERT_EQ(on_stack(CMD_DIV, {b, rmat_s(1, 1, {tiny})}), c.want);
        if (c.want == E_NONE) {
            EXPECT_TRUE(real_same_bits(cell(level(0), 0), REAL_NEG_HUGE));
        }
    }
    flag_clear(FLAG_RANGE_IGNORE);
}

// ---- slices and EXIT ---------------------------------------------------------------------------
TEST_F(LinAlg, FortyByFortyProductInSixtyFourCalls) {
    set_stack({rmat(40, 40, {}), rmat(40, 40, {})});
    for (int i = 0; i < 1600; i++) {
        val_as_real_matrix(level(0))->body->cells[i].number = real_from_int(1);
        val_as_real_matrix(level(1))->body->cells[i].number = real_from_int(2);
    }
    // Starting the command only sets up the job; the multiply-adds are all done in the
    // continuation calls counted below.
    ASSERT_EQ(run(CMD_MUL), E_INTERRUPTIBLE);
    int calls = 0;
    ErrorCode e = E_INTERRUPTIBLE;
    while (e == E_INTERRUPTIBLE && continuation_job()) {
        e = continuation_job()(false);
        calls++;
    }
    EXPECT_EQ(e, E_NONE);
    // 40 * 40 cells of 40 multiply-adds make 64000 steps, and at 1000 steps a call that is 64
    // calls.
    EXPECT_EQ(calls, 64);
    // The last cell sums 40 products of 2 * 1, so a slice that skipped or repeated a step near the
    // end would miss 80.
    EXPECT_TRUE(real_eq(cell(level(0), 1599), real_from_int(80)));
    EXPECT_FALSE(mat_job_active());
}

TEST_F(LinAlg, ExitAtAnyCallLeavesTheStack) {
    // The fixed seed picks the same exit points on every run, so a failure can be repeated.
    std::mt19937 random(31);
    struct Case {
        int command;
        int calls;   // about how many slices the job takes
    };
    const Case cases[] = {{CMD_MUL, 64}, {CMD_DIV, 30}, {CMD_INVRT, 60}, {CMD_DET, 25}};
    for (const Case &c : cases) {
        for (int round = 0; round < 4; round++) {
            SCOPED_TRACE(testing::Message() << c.command << " round " << round);
            // The number of slices run before EXIT. With 0, EXIT is the very first call the job
            // gets, before any work is done.
            int at = std::uniform_int_distribution<int>(0, c.calls - 1)(random);
            set_stack({rmat(40, 40, {}), rmat(40, 40, {})});
            for (int i = 0; i < 40; i++) {
                // The divisor is diag(1, 2, ... 40), cells 41 apart. It is regular, so division
                // and inversion can't fail for another reason before the exit comes.
                val_as_real_matrix(level(0))->body->cells[i * 41].number = real_from_int(i + 1);
                val_as_real_matrix(level(1))->body->cells[i * 41].number = real_from_int(3);
            }
            Value *x = level(0), *y = level(1), *lastx = stack_lastx_value();
            // Counted with the operands already on the stack but before the command starts, so
            // whatever the job allocates must be gone again after EXIT.
            long blocks = mem_live_blocks();
            ASSERT_EQ(run(c.command), E_INTERRUPTIBLE);
            ErrorCode e = E_INTERRUPTIBLE;
            for (int k = 0; k < at && e == E_INTERRUPTIBLE; k++) e = continuation_job()(false);
            // The slice counts in the table are estimates; a job that ended early has replaced the
            // stack, and the checks below would not apply to it.
            if (e != E_INTERRUPTIBLE) continue;   // finished before the chosen call
            EXPECT_EQ(continuation_job()(true), E_INTERRUPTED);
            continuation_end();
            EXPECT_EQ(level(0), x);
            EXPECT_EQ(level(1), y);
            EXPECT_EQ(stack_lastx_value(), lastx);
            EXPECT_FALSE(mat_job_active());
            EXPECT_EQ(mem_live_blocks(), blocks);
        }
    }
}

// The sliced solve against the same Crout elimination and substitutions run
// as plain loops: the same bits in every cell, and the calls the budget of
// LU_SLICE_STEPS counted steps a call gives.
struct PlainSolve {
    // Both are stored row by row, a as n x n and b as n x m. run() works in place: afterwards a
    // holds the factors and b the solution.
    std::vector<CalcReal> a, b;
    int n, m;
    // Passes through the innermost loops, kept apart because the decomposition and the
    // substitution are sliced as separate jobs. Work outside those loops, such as the final
    // divisions, is not counted.
    long lu_steps = 0, backsub_steps = 0;

    // There is no tiny-pivot rule here: the caller must supply a matrix without zero rows or zero
    // pivots, or the divisions by scale and diagonal break down. The order of operations matters
    // as much as the formulas, because the result is compared bit by bit.
    void run() {
        std::vector<CalcReal> scale(n);
        std::vector<int> pivots(n);
        const CalcReal zero = real_from_int(0), one = real_from_int(1);
        auto A = [&](int i, int j) -> CalcReal & { return a[static_cast<size_t>(i * n + j)]; };
        auto B = [&](int i, int j) -> CalcReal & { return b[static_cast<size_t>(i * m + j)]; };
        for (int i = 0; i < n; i++) {
            // The largest magnitude in the row, used to judge pivots relative to their own row.
            CalcReal big = zero;
            for (int j = 0; j < n; j++, lu_steps++)
                if (real_abs(A(i, j)) > big) big = real_abs(A(i, j));
            scale[i] = big;
        }
        for (int j = 0; j < n; j++) {
            // Entries above the diagonal, from the top down: each sum uses entries higher up in
            // the same column, which must already be final.
            for (int i = 0; i < j; i++) {
                CalcReal sum = A(i, j);
                for (int k = 0; k < i; k++, lu_steps++) sum = sum - A(i, k) * A(k, j);
                A(i, j) = sum;
            }
            CalcReal big = zero;
            int imax = j;
            for (int i = j; i < n; i++) {
                CalcReal sum = A(i, j);
                for (int k = 0; k < j; k++, lu_steps++) sum = sum - A(i, k) * A(k, j);
                A(i, j) = sum;
                // A candidate counts by its size relative to its row: 10 in a row with scale 1000
                // gives 0.01 and loses to 1 in a row with scale 2, which gives 0.5.
                CalcReal dum = real_abs(sum) / scale[i];
                // The strict comparison keeps the upper row on a tie, as with 4/4 and 6/6, and so
                // avoids a needless exchange.
                if (dum > big) {
                    big = dum;
                    imax = i;
                }
            }
            if (imax != j) {
                // The whole row moves, including the finished factors to the left, so that they
                // stay with their equation.
                for (int k = 0; k < n; k++, lu_steps++) std::swap(A(imax, k), A(j, k));
                // One direction is enough: later columns look only at rows below j, so scale[j] is
                // not read again.
                scale[imax] = scale[j];
            }
            pivots[j] = imax;
            // The last column has nothing below its diagonal to scale.
            if (j != n - 1) {
                // Multiplying by the reciprocal rounds twice where a division rounds once, so
                // replacing it with A(i, j) / A(j, j) could change the last digits and break the
                // bit comparison.
                CalcReal recip = one / A(j, j);
                for (int i = j + 1; i < n; i++, lu_steps++) A(i, j) = A(i, j) * recip;
            }
        }
        for (int c = 0; c < m; c++) {
            // The first row with a nonzero right-hand side, or -1 until one is found. Leading
            // zeros stay zero and cost no steps: for (0, 5, 1) row 2 subtracts one product instead
            // of two. This affects the step count, so it has to match.
            int ii = -1;
            for (int i = 0; i < n; i++) {
                // Replays the row exchange for row i while substituting: the wanted value is taken
                // from the pivot row, and the one it displaces waits there for its own turn.
                CalcReal sum = B(pivots[i], c);
                B(pivots[i], c) = B(i, c);
                if (ii != -1)
                    for (int k = ii; k < i; k++, backsub_steps++) sum = sum - A(i, k) * B(k, c);
                else if (!real_iszero(sum))
                    ii = i;
                B(i, c) = sum;
            }
            // From the last row up, because each row needs the solution values below it.
            for (int i = n - 1; i >= 0; i--) {
                CalcReal sum = B(i, c);
                for (int k = i + 1; k < n; k++, backsub_steps++) sum = sum - A(i, k) * B(k, c);
                B(i, c) = sum / A(i, i);
            }
        }
    }
};

TEST_F(LinAlg, SlicedSolveGivesThePlainLoopsBitsAndSlices) {
    std::mt19937 random(54);
    std::uniform_int_distribution<int> entry(-9, 9);
    // The sizes run from systems that fit in one slice a job to ones that need many, so that
    // pausing in the middle of a loop is covered too.
    for (int n : {1, 2, 3, 7, 12, 25, 33, 40}) {
        for (int m : {1, 3}) {
            SCOPED_TRACE(testing::Message() << n << "x" << n << " with " << m << " columns");
            PlainSolve plain{{}, {}, n, m};
            Value *x = val_new_real_matrix(n, n), *y = val_new_real_matrix(n, m);
            // Cells whose index is a multiple of n + 1 lie on the diagonal and range from 31/7 to
            // 49/7; the others stay within 9/7 of zero. Sevenths and thirds have no finite form in
            // either build, so nearly every step rounds and a changed order shows.
            for (int i = 0; i < n * n; i++) {
                // a large diagonal keeps every pivot away from the tiny-pivot rule
                CalcReal v = real_from_int(entry(random) + (i % (n + 1) == 0 ? 40 : 0)) / real_from_int(7);
                plain.a.push_back(v);
                val_as_real_matrix(x)->body->cells[i].number = v;
            }
            for (int i = 0; i < n * m; i++) {
                CalcReal v = real_from_int(entry(random)) / real_from_int(3);
                plain.b.push_back(v);
                val_as_real_matrix(y)->body->cells[i].number = v;
            }
            // Run first, as it supplies both the expected cells and the step counts.
            plain.run();
            // The right-hand side goes to level 1 and the system to level 0, since the division is
            // Y by X.
            set_stack({y, x});
            ErrorCode e = run(CMD_DIV);
            long calls = 0;
            while (e == E_INTERRUPTIBLE && continuation_job()) {
                e = continuation_job()(false);
                calls++;
            }
            ASSERT_EQ(e, E_NONE);
            // every job takes at least one call, even with no counted step
            auto slices = [](long steps) { return std::max(1L, (steps + LU_SLICE_STEPS - 1) / LU_SLICE_STEPS); };
            // Each job rounds up by itself: 1500 and 200 steps take 2 + 1 = 3 calls, not the 2
            // that 1700 steps together would. For a 1 x 1 system there is 1 step in the
            // decomposition and none in the substitution, which still makes 2 calls.
            EXPECT_EQ(calls, slices(plain.lu_steps) + slices(plain.backsub_steps));
            RealMatrixValue *result = val_as_real_matrix(level(0));
            ASSERT_NE(result, nullptr);
            for (int i = 0; i < n * m; i++) {
                const CalcReal got = result->body->cells[i].number;
                // Stricter than real_eq: a zero of the other sign, for one, would be noticed.
                EXPECT_EQ(std::memcmp(&got, &plain.b[static_cast<size_t>(i)], sizeof got), 0) << "cell " << i;
            }
        }
    }
}

// A product takes one call per LU_SLICE_STEPS multiply-adds, its last call
// however few are left: the slice ends exactly at the budget.
TEST_F(LinAlg, ProductSlicesEndExactlyAtTheBudget) {
    static_assert(LU_SLICE_STEPS == 1000, "the shapes below give 999, 1000 and 1001 steps");
    struct Shape {
        int rows, inner, columns;
        long calls;
    };
    // 27 * 37 * 1 = 999 and 8 * 25 * 5 = 1000 fit in one call, while 7 * 13 * 11 = 1001 needs a
    // second for its single leftover step. 10 * 10 * 20 = 2000 must end with its second call, not
    // with an empty third one.
    const Shape shapes[] = {{27, 37, 1, 1}, {8, 25, 5, 1}, {7, 13, 11, 2}, {1, 1, 1, 1}, {10, 10, 20, 2}};
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(testing::Message() << shape.rows << "x" << shape.inner << " by " << shape.inner << "x"
                                        << shape.columns);
        Value *y = val_new_real_matrix(shape.rows, shape.inner), *x = val_new_real_matrix(shape.inner, shape.columns);
        for (int i = 0; i < shape.rows * shape.inner; i++) val_as_real_matrix(y)->body->cells[i].number = real_from_int(1);
        for (int i = 0; i < shape.inner * shape.columns; i++)
            val_as_real_matrix(x)->body->cells[i].number = real_from_int(2);
        set_stack({y, x});
        ErrorCode e = run(CMD_MUL);
        long calls = 0;
        while (e == E_INTERRUPTIBLE && continuation_job()) {
            e = continuation_job()(false);
            calls++;
        }
        ASSERT_EQ(e, E_NONE);
        EXPECT_EQ(calls, shape.calls);
        // The first cell sums as many products of 1 * 2 as the inner size, so 74 for the first
        // shape.
        EXPECT_TRUE(real_eq(cell(level(0), 0), real_from_int(2 * shape.inner)));
    }
}

// ---- results against textbook values ------------------------------------------------------------
TEST_F(LinAlg, SolveInvertAndMixedKinds) {
    // [[4 3] [6 3]] x = [10 12] has x = [1 2]
    ASSERT_EQ(on_stack(CMD_DIV, {rmat(2, 1, {10, 12}), rmat(2, 2, {4, 3, 6, 3})}), E_NONE);
    EXPECT_NEAR(real_to_double(cell(level(0), 0)), 1, 1e-14);
    EXPECT_NEAR(real_to_double(cell(level(0), 1)), 2, 1e-14);
    // inverse of [[4 7] [2 6]] is [[0.6 -0.7] [-0.2 0.4]]
    ASSERT_EQ(on_stack(CMD_INVRT, {rmat(2, 2, {4, 7, 2, 6})}), E_NONE);
    // The determinant is 4 * 6 - 7 * 2 = 10, and the inverse is [[6 -7] [-2 4]] / 10.
    const double want[] = {0.6, -0.7, -0.2, 0.4};
    for (int i = 0; i < 4; i++) EXPECT_NEAR(real_to_double(cell(level(0), i)), want[i], 1e-14);
    // a real system with a complex right-hand side: (1+i, 2) / diag(1, 2)
    ASSERT_EQ(on_stack(CMD_DIV, {cmat(2, 1, {{1, 1}, {2, 0}}), rmat(2, 2, {1, 0, 0, 2})}), E_NONE);
    // One complex operand is enough to make the result complex.
    ASSERT_NE(val_as_complex_matrix(level(0)), nullptr);
    // The solution is (1+i, 1): index 1 is the imaginary part of the first element, index 2 the
    // real part of the second, 2 / 2.
    EXPECT_NEAR(real_to_double(cell(level(0), 1)), 1, 1e-14);
    EXPECT_NEAR(real_to_double(cell(level(0), 2)), 1, 1e-14);
    // complex inverse of [[i]] is [[-i]]
    ASSERT_EQ(on_stack(CMD_INVRT, {cmat(1, 1, {{0, 1}})}), E_NONE);
    EXPECT_NEAR(real_to_double(cell(level(0), 1)), -1, 1e-14);
}

// ---- commands ----------------------------------------------------------------------------------
TEST_F(LinAlg, NewmatAndDim) {
    ASSERT_EQ(on_stack(CMD_NEWMAT, {val_new_real(S("2.7")), real_v(-3)}), E_NONE);
    // Rows come from Y and columns from X. The fraction is cut off and the sign dropped, so 2.7
    // and -3 give 2 x 3; 0.5 is cut to 0, which is not a valid size.
    ASSERT_NE(val_as_real_matrix(level(0)), nullptr);
    EXPECT_EQ(val_as_real_matrix(level(0))->rows, 2);
    EXPECT_EQ(val_as_real_matrix(level(0))->columns, 3);
    EXPECT_EQ(on_stack(CMD_NEWMAT, {val_new_real(S("0.5")), real_v(3)}), E_DIMENSION_ERROR);

    put("A", rmat(1, 3, {1, 2, 3}));
    ASSERT_EQ(on_stack(CMD_DIM, {real_v(2), real_v(2)}, arg_var("A")), E_NONE);
    RealMatrixValue *a = val_as_real_matrix(get("A"));
    ASSERT_NE(a, nullptr);
    // Resizing keeps the cells in row order, not by position: the 3 from row 0, column 2 moves to
    // row 1, column 0, and the added cell is zero.
    const int want[] = {1, 2, 3, 0};
    for (int i = 0; i < 4; i++) EXPECT_TRUE(real_eq(a->body->cells[i].number, real_from_int(want[i])));
    put("B", real_v(5));
    ASSERT_EQ(on_stack(CMD_DIM, {real_v(2), real_v(2)}, arg_var("B")), E_NONE);
    // A variable that held a plain number is replaced by a matrix instead of being refused.
    ASSERT_NE(val_as_real_matrix(get("B")), nullptr);
    // 3E9 is beyond the largest 32-bit int, so the size has to be refused before it is converted
    // to one.
    EXPECT_EQ(on_stack(CMD_DIM, {real_v(2), val_new_real(S("3E9"))}, arg_var("A")), E_INSUFFICIENT_MEMORY);
    EXPECT_EQ(on_stack(CMD_DIM, {real_v(2), real_v(0)}, arg_var("A")), E_DIMENSION_ERROR);
    // the matrix EDITN works on cannot be resized
    mat_index_own().index_target_mode = 3;
    // The name is stored without a terminator; its length is kept separately.
    std::memcpy(mat_index_own().index_target_name, "A", 1);
    mat_index_own().index_target_length = 1;
    mat_index_own().index_target_dir = var_resolve("A", 1, false, true).dir;
    EXPECT_EQ(on_stack(CMD_DIM, {real_v(3), real_v(3)}, arg_var("A")), E_RESTRICTED_OPERATION);
    // This state is shared by all commands, so it is put back by hand; otherwise "A" would stay
    // locked after the test.
    mat_index_own().index_target_mode = 0;
    mat_index_own().index_target_length = 0;
}

TEST_F(LinAlg, DotAndCross) {
    struct Case {
        const char *name;
        int command;
        Value *y, *x;
        ErrorCode want;
        double re, im;   // the result's first element
    };
    // The dot product goes by cell count and order, so a row and a column match: 4 + 10 + 18 = 32.
    // No operand is conjugated, so i * i gives -1 where conjugation would give 1. The mixed case
    // is 1 * i + 2 * 3 = 6 + i.
    const Case cases[] = {
        {"dot shapes differ", CMD_DOT, rmat(1, 3, {1, 2, 3}), rmat(3, 1, {4, 5, 6}), E_NONE, 32, 0},
        {"dot plane vectors", CMD_DOT, cpx_v(1, 2), cpx_v(3, 4), E_NONE, 11, 0},
        {"dot no conjugation", CMD_DOT, cmat(1, 1, {{0, 1}}), cmat(1, 1, {{0, 1}}), E_NONE, -1, 0},
        {"dot mixed", CMD_DOT, rmat(1, 2, {1, 2}), cmat(1, 2, {{0, 1}, {3, 0}}), E_NONE, 6, 1},
        {"dot counts", CMD_DOT, rmat(1, 2, {1, 2}), rmat(1, 3, {}), E_DIMENSION_ERROR, 0, 0},
        {"dot kinds", CMD_DOT, real_v(1), rmat(1, 1, {1}), E_INVALID_TYPE, 0, 0},
        {"cross plane vectors", CMD_CROSS, cpx_v(1, 0), cpx_v(0, 1), E_NONE, 1, 0},
        {"cross 2-vectors", CMD_CROSS, rmat(1, 2, {1, 0}), rmat(1, 2, {0, 1}), E_NONE, 0, 0},
        {"cross 4 cells", CMD_CROSS, rmat(2, 2, {}), rmat(1, 3, {}), E_DIMENSION_ERROR, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(on_stack(c.command, {c.y, c.x}), c.want);
        if (c.want != E_NONE) continue;
        Value *r = level(0);
        // The kind of the result depends on the operands, so it selects what is compared.
        if (RealValue *v = val_as_real(r)) {
            EXPECT_NEAR(real_to_double(v->x), c.re, 1e-14);
        } else if (ComplexValue *z = val_as_complex(r)) {
            EXPECT_NEAR(real_to_double(z->re), c.re, 1e-14);
            EXPECT_NEAR(real_to_double(z->im), c.im, 1e-14);
        } else {
            // The 2-vectors count as lying in the plane with z = 0: (1, 0, 0) x (0, 1, 0) = (0, 0,
            // 1), a result of three cells. Its last cell is the one checked, not c.re.
            RealMatrixValue *m = val_as_real_matrix(r);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->columns, 3);
            EXPECT_TRUE(real_eq(m->body->cells[2].number, real_from_int(1)));
        }
    }
}

TEST_F(LinAlg, NormsSumsTranspose) {
    ASSERT_EQ(on_stack(CMD_RNRM, {rmat(2, 2, {1, -2, -3, 0})}), E_NONE);
    // The largest row sum of magnitudes: 1 + 2 = 3 and 3 + 0 = 3.
    EXPECT_TRUE(real_eq(val_as_real(level(0))->x, real_from_int(3)));
    ASSERT_EQ(on_stack(CMD_RSUM, {rmat(2, 2, {1, -2, -3, 0})}), E_NONE);
    // Row sums keep the signs: 1 - 2 = -1 and -3 + 0 = -3.
    EXPECT_TRUE(real_eq(cell(level(0), 0), real_from_int(-1)) && real_eq(cell(level(0), 1), real_from_int(-3)));
    ASSERT_EQ(on_stack(CMD_UVEC, {rmat(1, 2, {3, 4})}), E_NONE);
    EXPECT_TRUE(real_eq(cell(level(0), 0), S("0.6")) && real_eq(cell(level(0), 1), S("0.8")));
    // A zero vector has no direction, and dividing by its norm would be a division by zero.
    EXPECT_EQ(on_stack(CMD_UVEC, {cpx_v(0, 0)}), E_INVALID_DATA);
    // an all-zero matrix has norm 0 (and no unit vector)
    ASSERT_EQ(on_stack(CMD_FNRM, {rmat(2, 2, {0, 0, 0, 0})}), E_NONE);
    EXPECT_TRUE(real_iszero(val_as_real(level(0))->x));
    EXPECT_EQ(on_stack(CMD_UVEC, {rmat(2, 2, {0, 0, 0, 0})}), E_INVALID_DATA);
    ASSERT_EQ(on_stack(CMD_FNRM, {cmat(1, 2, {{3, 4}, {0, 0}})}), E_NONE);
    EXPECT_TRUE(real_eq(val_as_real(level(0))->x, real_from_int(5)));
    // squares that overflow, a norm that does not: 3h/5 and 4h/5 give h
    {
        // Half the largest number: its square is far out of range, yet the norm itself fits, so
        // summing plain squares would fail here.
        CalcReal h = REAL_POS_HUGE / real_from_int(2);
        Value *m = val_new_real_matrix(1, 2);
        val_as_real_matrix(m)->body->cells[0].number = h * S("0.6");
        val_as_real_matrix(m)->body->cells[1].number = h * S("0.8");
        ASSERT_EQ(on_stack(CMD_FNRM, {m}), E_NONE);
        EXPECT_NEAR(real_to_double(val_as_real(level(0))->x / h), 1, 1e-14);
        Value *big = val_new_real_matrix(1, 2);
        val_as_real_matrix(big)->body->cells[0].number = REAL_POS_HUGE;
        val_as_real_matrix(big)->body->cells[1].number = REAL_POS_HUGE;
        // Here the norm itself is out of range, about 1.41 times the largest number, so the error
        // is the right outcome.
        EXPECT_EQ(on_stack(CMD_FNRM, {big}), E_OUT_OF_RANGE);
    }
    // transpose keeps text cells
    RealMatrixValue *t = val_as_real_matrix(rmat(2, 3, {1, 2, 3, 4, 5, 6}));
    // Row 0, column 1 of the 2 x 3 matrix moves to row 1, column 0 of the 3 x 2 result, which is
    // index 2.
    val_matrix_set_text(t, 1, "LONGER TEXT CELL!", 17);
    ASSERT_EQ(on_stack(CMD_TRANS, {t}), E_NONE);
    RealMatrixValue *r = val_as_real_matrix(level(0));
    ASSERT_EQ(r->rows, 3);
    const char *text;
    int length;
    val_matrix_get_text_c(r, 2, &text, &length);
    EXPECT_EQ(std::string(text, length), "LONGER TEXT CELL!");
    // The neighbouring number moves as well: the 4 from row 1, column 0 arrives at row 0, column
    // 1.
    EXPECT_TRUE(real_eq(r->body->cells[1].number, real_from_int(4)));
    EXPECT_EQ(on_stack(CMD_RNRM, {cmat(1, 2, {{3, 4}, {0, 2}})}), E_NONE);
    // Complex cells count by magnitude: 5 for 3+4i and 2 for 2i make 7.
    EXPECT_TRUE(real_eq(val_as_real(level(0))->x, real_from_int(7)));
}

}  // namespace
