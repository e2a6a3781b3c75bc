// Matrix products and solutions through typed arithmetic: the job driven as
// the Continuation, interruption, and the overflow and singular-matrix options.
#include "numbers/arith_fixture.h"

namespace {

// An n x n real matrix with every cell k.
Value *filled(int n, int k) {
    RealMatrixValue *m = val_new_real_matrix(n, n);
    for (int i = 0; i < n * n; i++) m->body->cells[i].number = R(k);
    return m;
}

// Calls the Continuation the way the run loop does until it finishes.
ErrorCode drive(int *calls) {
    ErrorCode e = E_INTERRUPTIBLE;
    *calls = 0;
    while (e == E_INTERRUPTIBLE && continuation_job()) {
        e = continuation_job()(false);
        ++*calls;
    }
    return e;
}

TEST_F(ArithTest, DeferredProductCompletesInSlices) {
    // 11 x 11 by 11 x 11: 1331 inner steps, two slices of at most 1000
    Value *y = filled(11, 2), *x = filled(11, 3);
    ASSERT_EQ(arith_multiply(x, y, keep_completion), E_INTERRUPTIBLE);
    EXPECT_EQ(completed_calls, 0);
    ASSERT_NE(continuation_job(), nullptr);
    EXPECT_FALSE(continuation_rs_aborts());
    // the job keeps its own copies: the operands may go at once
    val_free(x);
    val_free(y);
    int calls;
    EXPECT_EQ(drive(&calls), E_NONE);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(completed_calls, 1);
    EXPECT_EQ(continuation_job(), nullptr);
    RealMatrixValue *p = val_as_real_matrix(completed_value);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(real_eq(p->body->cells[120].number, R(66)));
    EXPECT_FALSE(mat_job_active());
}

TEST_F(ArithTest, DeferredSolutionAndInterruption) {
    Value *y = cmat(2, 1, {{1, 3}, {2, 0}}), *x = rmat(2, 2, {0, 1, 1, 0});
    ASSERT_EQ(arith_divide(x, y, keep_completion), E_INTERRUPTIBLE);
    int calls;
    EXPECT_EQ(drive(&calls), E_NONE);
    ComplexMatrixValue *z = val_as_complex_matrix(completed_value);
    ASSERT_NE(z, nullptr);  // a complex right-hand side gives a complex solution
    EXPECT_TRUE(real_eq(z->body->cells[0], R(2)) && real_eq(z->body->cells[2], R(1)) &&
                real_eq(z->body->cells[3], R(3)));

    ASSERT_EQ(arith_multiply(x, x, keep_completion), E_INTERRUPTIBLE);
    EXPECT_EQ(continuation_job()(true), E_INTERRUPTED);
    EXPECT_EQ(completed_code, E_INTERRUPTED);
    EXPECT_EQ(completed_value, nullptr);
    EXPECT_FALSE(mat_job_active());
    val_free(x);
    val_free(y);
}

TEST_F(ArithTest, ProductOverflowClampsUnlessTheRangeOptionIsOn) {
    Value *y = val_new_real_matrix(1, 2), *x = rmat(2, 1, {2, 2});
    for (int i = 0; i < 2; i++) val_as_real_matrix(y)->body->cells[i].number = REAL_POS_HUGE;
    ASSERT_EQ(settle(arith_multiply(x, y, keep_completion)), E_NONE);
    EXPECT_TRUE(real_same_bits(val_as_real_matrix(completed_value)->body->cells[0].number, REAL_POS_HUGE));
    mat_set_out_of_range_is_error(true);
    EXPECT_EQ(settle(arith_multiply(x, y, keep_completion)), E_OUT_OF_RANGE);
    flag_set(FLAG_RANGE_IGNORE);
    EXPECT_EQ(settle(arith_multiply(x, y, keep_completion)), E_NONE);
    val_free(x);
    val_free(y);
}

TEST_F(ArithTest, SingularDivisor) {
    Value *y = rmat(2, 1, {1, 1}), *x = rmat(2, 2, {1, 2, 2, 4});
    mat_set_singular_is_error(true);
    EXPECT_EQ(settle(arith_divide(x, y, keep_completion)), E_SINGULAR_MATRIX);
    EXPECT_EQ(completed_value, nullptr);
    mat_set_singular_is_error(false);
    EXPECT_EQ(settle(arith_divide(x, y, keep_completion)), E_NONE);  // a tiny pivot instead
    EXPECT_NE(completed_value, nullptr);
    Value *rect = rmat(2, 3, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(arith_divide(rect, y, keep_completion), E_DIMENSION_ERROR);
    val_free(rect);
    val_free(x);
    val_free(y);
}

TEST_F(ArithTest, MixedProductIsComplex) {
    Value *y = rmat(1, 2, {1, 2}), *x = cmat(2, 1, {{0, 1}, {3, 0}});
    ASSERT_EQ(settle(arith_multiply(x, y, keep_completion)), E_NONE);
    ComplexMatrixValue *p = val_as_complex_matrix(completed_value);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->rows, 1);
    EXPECT_EQ(p->columns, 1);
    EXPECT_TRUE(real_eq(p->body->cells[0], R(6)) && real_eq(p->body->cells[1], R(1)));
    val_free(x);
    val_free(y);
}

}  // namespace
