// What the arithmetic and the values receive from the layers above them at
// the engine's registration step: the matrix product and linear solution,
// and the release and freeing of equation records.  Nothing is there before
// the step, and a product or quotient of two matrices without it is an
// error, never an element-by-element result.
#include <gtest/gtest.h>

#include <initializer_list>

#include "core/eng_register.h"
#include "core/registered_layers.h"
#include "numbers/arith_fixture.h"

namespace {

// What the static objects left, taken when the test program starts, before
// the first test's reset runs the step.
struct AtProgramStart {
    bool taken = false;
    ArithMatrixOps matrix = {};
    ValEquationOps equation = {};
} at_start;

const bool start_listener = at_test_program_start([] {
    at_start.matrix = arith_matrix_ops();
    at_start.equation = val_equation_ops();
    at_start.taken = true;
});

TEST(RegisteredOps, InstalledByTheStepOnly) {
    ASSERT_TRUE(at_start.taken);
    EXPECT_EQ(at_start.matrix.multiply, nullptr);
    EXPECT_EQ(at_start.matrix.divide, nullptr);
    EXPECT_EQ(at_start.equation.release_slot, nullptr);
    EXPECT_EQ(at_start.equation.destroy_record, nullptr);
    arith_register_matrix_ops({});
    val_register_equation_ops({});
    eng_register_layers();
    EXPECT_EQ(arith_matrix_ops().multiply, &mat_multiply);
    EXPECT_EQ(arith_matrix_ops().divide, &mat_divide);
    EXPECT_NE(val_equation_ops().release_slot, nullptr);
    EXPECT_NE(val_equation_ops().destroy_record, nullptr);
}

// Y op X for each pair of matrix kinds: with the matrix layer absent the
// completion gets 36 and no value, and no job is left behind.
TEST_F(ArithTest, MatrixPairsWithoutTheMatrixLayerFail) {
    arith_register_matrix_ops({});
    struct Case {
        const char *what;
        Value *y, *x;
        char op;
    } cases[] = {
        {"real x real", rmat(2, 2, {1, 2, 3, 4}), rmat(2, 2, {5, 6, 7, 8}), '*'},
        {"real / real", rmat(2, 2, {1, 2, 3, 4}), rmat(2, 2, {0, 1, 1, 0}), '/'},
        {"complex x real", cmat(1, 2, {{1, 1}, {2, 0}}), rmat(2, 1, {3, 4}), '*'},
        {"real / complex", rmat(1, 1, {2}), cmat(1, 1, {{0, 1}}), '/'},
    };
    for (const Case &c : cases) {
        completed_calls = 0;
        ErrorCode e = c.op == '*' ? arith_multiply(c.x, c.y, keep_completion)
                                  : arith_divide(c.x, c.y, keep_completion);
        EXPECT_EQ(e, E_INTERNAL_ERROR) << c.what;
        EXPECT_EQ(completed_calls, 1) << c.what;
        EXPECT_EQ(completed_code, E_INTERNAL_ERROR) << c.what;
        EXPECT_EQ(completed_value, nullptr) << c.what;
        EXPECT_EQ(continuation_job(), nullptr) << c.what;
        EXPECT_FALSE(mat_job_active()) << c.what;
        val_free(c.x);
        val_free(c.y);
    }
    // A scalar with a matrix is element by element, the arithmetic's own.
    Value *two = real_v(2), *m = rmat(2, 2, {1, 2, 3, 4});
    ASSERT_EQ(arith_multiply(two, m, keep_completion), E_NONE);
    ASSERT_NE(val_as_real_matrix(completed_value), nullptr);
    EXPECT_TRUE(real_eq(val_real_matrix(completed_value)->body->cells[3].number, R(8)));
    val_free(two);
    val_free(m);
}

// The completion's value is a real matrix with these cells in storage order.
void expect_real_cells(std::initializer_list<int> cells) {
    const RealMatrixValue *m = val_as_real_matrix(completed_value);
    ASSERT_NE(m, nullptr);
    int i = 0;
    for (int c : cells) {
        EXPECT_TRUE(real_eq(m->body->cells[i].number, R(c))) << "cell " << i;
        i++;
    }
}

// After the step the same pairs are the matrix layer's: a true product and
// a solution, where element-wise arithmetic would give other numbers (or a
// division by 0).
TEST_F(ArithTest, MatrixPairsAfterTheStepAreProductAndSolution) {
    arith_register_matrix_ops({});
    eng_register_layers();
    Value *y = rmat(2, 2, {1, 2, 3, 4});
    Value *x = rmat(2, 2, {5, 6, 7, 8});
    ASSERT_EQ(settle(arith_multiply(x, y, keep_completion)), E_NONE);
    expect_real_cells({19, 22, 43, 50});
    val_free(x);

    x = rmat(2, 2, {0, 1, 1, 0});   // X Z = Y: Z is Y with its rows exchanged
    ASSERT_EQ(settle(arith_divide(x, y, keep_completion)), E_NONE);
    expect_real_cells({3, 4, 1, 2});
    val_free(x);
    val_free(y);
}

}  // namespace
