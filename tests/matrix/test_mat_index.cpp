// The element commands and the matrix and list editor, run as the keys and
// the dispatcher run them: positions, the move flags, copy-on-write, the
// editor's X and what it stores back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/command_arg.h"
#include "matrix/mat_index_own.h"
#include "core/command_numbers.h"
#include "vornak_engine.h"
#include "core/exec.h"
#include "core/rtn.h"
#include "display/disp_bitmap.h"
#include "display/redisplay.h"
#include "display/menus.h"
#include "display/screen_reader.h"
#include "matrix/editor_fixture.h"
#include "host/host_double.h"
#include "host/key_driver.h"
#include "matrix/mat_editor.h"
#include "matrix/mat_index.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "numbers/value_compare.h"
#include "memory/variables.h"

namespace {

// Flag numbers. GROW lets a forward move from the last element add a row. CROSSED reports that a
// move ran over the end of a row or column, WRAPPED that it ran over the end of the whole matrix
// or list.
constexpr int GROW = 66, CROSSED = 76, WRAPPED = 77;

Value *real(double x) { return val_new_real(real_from_double(x)); }

// Fills the cells in row-major order. The list must not have more than rows * columns numbers, as
// nothing checks the index here.
Value *matrix(int rows, int columns, std::initializer_list<double> cells) {
    RealMatrixValue *m = val_new_real_matrix(rows, columns);
    int i = 0;
    for (double c : cells) val_matrix_set_number(m, i++, real_from_double(c));
    return m;
}

// Stores the item pointers themselves without duplicating them, so the list takes the items over
// and a caller must not free them separately.
Value *list(std::initializer_list<Value *> items) {
    ListValue *l = val_new_list(static_cast<int>(items.size()));
    int i = 0;
    for (Value *v : items) l->body->items[i++] = v;
    return l;
}

// The index is flat and zero-based: in a 2 by 3 matrix, 5 is row 2, column 3. The value must be a
// real matrix, since the converted pointer is used unchecked.
double cell(const Value *v, int i) {
    const RealMatrixValue *m = val_as_real_matrix(const_cast<Value *>(v));
    return real_to_double(m->body->cells[i].number);
}

// NaN equals no number, itself included, so an EXPECT_EQ on a value that is not a real fails
// instead of crashing.
double as_double(const Value *v) {
    const RealValue *r = val_as_real(const_cast<Value *>(v));
    return r ? real_to_double(r->x) : __builtin_nan("");
}

// The name is copied without a terminating zero; the length alone marks its end. It has to fit the
// payload's text field.
CommandArg name_arg(const char *name) {
    CommandArg a;
    a.kind = AK_NAME;
    a.length = static_cast<uint16_t>(std::strlen(name));
    std::memcpy(a.payload.text, name, a.length);
    return a;
}

// The helpers are static so that the captureless lambdas in the case tables can call them without
// a fixture object.
class MatIndex : public EditorTest {
protected:
    // Clears the pending lift request first, so that one left by an earlier command cannot leak
    // in. After a success the request made by this command becomes the stack lift flag; after an
    // error the flag stays as it was. run_named leaves out both steps.
    static ErrorCode run(int command) {
        CommandArg none;
        exec_pend_lift_disable(false);
        ErrorCode e = exec_invoke(command, &none);
        if (e == E_NONE) flag_put(FLAG_LIFT_DISABLED, exec_state().lift_disable_pending ? 1 : 0);
        return e;
    }
    static ErrorCode run_named(int command, const char *name) {
        CommandArg a = name_arg(name);
        return exec_invoke(command, &a);
    }
    // A failed ASSERT leaves only this helper, not the test that called it. The value belongs to
    // the stack afterwards.
    static void push(Value *v) { ASSERT_EQ(stack_push_quiet(v), E_NONE); }
    // Y goes first so that x ends on top. For STOIJ that means row, then column; for GETM the
    // number of rows, then of columns.
    static void push2(double y, double x) {
        push(real(y));
        push(real(x));
    }
};

// ---- moves --------------------------------------------------------------------------------------------
struct Move {
    int rows, columns;  // columns 0: a list of `rows` reals
    // Starting position, zero-based like the index fields, whereas the commands and the display
    // count from 1.
    int row, column;
    int command;
    bool grow;
    int row_after, column_after;
    bool crossed, wrapped;
    int rows_after;
    // When an error is expected, the test stops after checking it and the expected values above
    // are not compared.
    ErrorCode error;
};

class MatMoves : public MatIndex, public ::testing::WithParamInterface<Move> {};

// Places the index at the starting position, runs one move and compares position, flags and number
// of rows with the table.
TEST_P(MatMoves, PositionFlagsAndSize) {
    const Move &m = GetParam();
    if (m.columns == 0) {
        // The list has three items whatever the table says, so a list case must give 3 for rows.
        put("M", list({real(1), real(2), real(3)}));
    } else {
        put("M", val_new_real_matrix(m.rows, m.columns));
    }
    ASSERT_EQ(run_named(CMD_INDEX, "M"), E_NONE);
    // Set after INDEX, because INDEX itself starts at the first element.
    mat_index_own().index_row = m.row;
    mat_index_own().index_column = m.column;
    flag_put(GROW, m.grow);
    // Both flags start set, so a move that stays inside the matrix has to clear them to pass.
    flag_set(CROSSED); flag_set(WRAPPED);
    ASSERT_EQ(run(m.command), m.error);
    if (m.error != E_NONE) return;
    EXPECT_EQ(mat_index().index_row, m.row_after);
    EXPECT_EQ(mat_index().index_column, m.column_after);
    EXPECT_EQ(flag_byte(CROSSED), m.crossed);
    EXPECT_EQ(flag_byte(WRAPPED), m.wrapped);
    int rows, columns;
    // The row count shows whether GROW added a row; a move that merely wraps leaves it unchanged.
    ASSERT_EQ(mat_get_edit_size(&rows, &columns, nullptr), E_NONE);
    EXPECT_EQ(rows, m.rows_after);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MatMoves,
    ::testing::Values(
        // 1 x 1: every move stays and sets both flags; J+ under GROW adds a row
        Move{1, 1, 0, 0, CMD_I_PLUS, false, 0, 0, true, true, 1, E_NONE},
        Move{1, 1, 0, 0, CMD_I_MINUS, false, 0, 0, true, true, 1, E_NONE},
        Move{1, 1, 0, 0, CMD_J_PLUS, false, 0, 0, true, true, 1, E_NONE},
        Move{1, 1, 0, 0, CMD_J_MINUS, false, 0, 0, true, true, 1, E_NONE},
        Move{1, 1, 0, 0, CMD_J_PLUS, true, 1, 0, true, true, 2, E_NONE},
        // 2 x 3
        Move{2, 3, 0, 0, CMD_I_PLUS, false, 1, 0, false, false, 2, E_NONE},
        Move{2, 3, 1, 0, CMD_I_PLUS, false, 0, 1, true, false, 2, E_NONE},
        Move{2, 3, 1, 2, CMD_I_PLUS, false, 0, 0, true, true, 2, E_NONE},
        Move{2, 3, 0, 0, CMD_I_MINUS, false, 1, 2, true, true, 2, E_NONE},
        Move{2, 3, 0, 1, CMD_I_MINUS, false, 1, 0, true, false, 2, E_NONE},
        Move{2, 3, 0, 0, CMD_J_PLUS, false, 0, 1, false, false, 2, E_NONE},
        Move{2, 3, 0, 2, CMD_J_PLUS, false, 1, 0, true, false, 2, E_NONE},
        Move{2, 3, 1, 2, CMD_J_PLUS, false, 0, 0, true, true, 2, E_NONE},
        Move{2, 3, 1, 2, CMD_J_PLUS, true, 2, 0, true, true, 3, E_NONE},
        Move{2, 3, 0, 2, CMD_J_PLUS, true, 1, 0, true, false, 2, E_NONE},
        Move{2, 3, 0, 0, CMD_J_MINUS, false, 1, 2, true, true, 2, E_NONE},
        Move{2, 3, 1, 0, CMD_J_MINUS, false, 0, 2, true, false, 2, E_NONE},
        Move{2, 3, 0, 1, CMD_J_MINUS, false, 0, 0, false, false, 2, E_NONE},
        // a list of three reals: n rows by 1 column
        Move{3, 0, 0, 0, CMD_I_PLUS, false, 1, 0, false, false, 3, E_NONE},
        Move{3, 0, 2, 0, CMD_I_PLUS, false, 0, 0, true, true, 3, E_NONE},
        Move{3, 0, 0, 0, CMD_I_MINUS, false, 2, 0, true, true, 3, E_NONE},
        Move{3, 0, 0, 0, CMD_J_PLUS, false, 0, 0, false, false, 3, E_INVALID_TYPE},
        Move{3, 0, 2, 0, CMD_J_PLUS, false, 0, 0, false, false, 3, E_INVALID_TYPE},
        Move{3, 0, 2, 0, CMD_J_PLUS, true, 3, 0, true, true, 4, E_NONE},
        Move{3, 0, 1, 0, CMD_J_MINUS, false, 1, 0, false, false, 3, E_NONE}));

// The target is {1 {2 3} [[7 8]]}. J+ on an item that is a list or matrix goes one level down and
// adds an entry to the path; J- in a list goes back up.
TEST_F(MatIndex, NestedListIsEnteredAndLeft) {
    put("L", list({real(1), list({real(2), real(3)}), matrix(1, 2, {7, 8})}));
    ASSERT_EQ(run_named(CMD_INDEX, "L"), E_NONE);
    ASSERT_EQ(run(CMD_I_PLUS), E_NONE);
    ASSERT_EQ(run(CMD_J_PLUS), E_NONE);   // into {2 3}
    EXPECT_EQ(mat_index().index_list_path_count, 1);
    // The flag tells whether the current level is a list (true) or a matrix (false), which decides
    // what J- does.
    EXPECT_TRUE(mat_index().index_list_flag);
    ASSERT_EQ(run(CMD_I_PLUS), E_NONE);
    ASSERT_EQ(run(CMD_RCLEL), E_NONE);
    EXPECT_EQ(as_double(x()), 3);
    ASSERT_EQ(run(CMD_J_MINUS), E_NONE);  // back to the outer list
    EXPECT_EQ(mat_index().index_list_path_count, 0);
    // Leaving returns to the item that was entered, here the second, and not to the start of the
    // outer list.
    EXPECT_EQ(mat_index().index_row, 1);
    ASSERT_EQ(run(CMD_I_PLUS), E_NONE);
    ASSERT_EQ(run(CMD_J_PLUS), E_NONE);   // into the matrix
    EXPECT_FALSE(mat_index().index_list_flag);
    ASSERT_EQ(run(CMD_J_PLUS), E_NONE);
    ASSERT_EQ(run(CMD_RCLEL), E_NONE);
    EXPECT_EQ(as_double(x()), 8);
    // From column 2 the move goes to column 1 and the path keeps its entry, so J- does not leave a
    // matrix the way it leaves a list.
    ASSERT_EQ(run(CMD_J_MINUS), E_NONE);  // a matrix level: J- moves in the matrix
    EXPECT_EQ(mat_index().index_column, 0);
    EXPECT_EQ(mat_index().index_list_path_count, 1);
}

// ---- position and elements ------------------------------------------------------------------------------
TEST_F(MatIndex, StoijAndRclij) {
    // Nothing is indexed yet, so there is no position to recall.
    EXPECT_EQ(run(CMD_RCLIJ), E_NONEXISTENT);
    put("M", val_new_real_matrix(3, 3));
    ASSERT_EQ(run_named(CMD_INDEX, "M"), E_NONE);
    ASSERT_EQ(run(CMD_RCLIJ), E_NONE);
    // RCLIJ answers 1-based, with the column in X and the row in Y.
    EXPECT_EQ(as_double(x()), 1);
    EXPECT_EQ(as_double(stack_y()), 1);
    // Fractions are dropped and signs ignored: 2.9 and -2 select row 2, column 2, stored as 1,1. A
    // refused pair keeps the old position, so the expected position in those cases is that of the
    // last accepted pair and the order of the cases matters.
    struct Case {
        double i, j;
        ErrorCode e;
        int row, column;
    } cases[] = {{2.9, -2, E_NONE, 1, 1}, {0, 1, E_DIMENSION_ERROR, 1, 1}, {4, 1, E_DIMENSION_ERROR, 1, 1},
                 {3, 3, E_NONE, 2, 2},    {1, 0, E_DIMENSION_ERROR, 2, 2}};
    for (const Case &c : cases) {
        push2(c.i, c.j);
        EXPECT_EQ(run(CMD_STOIJ), c.e) << c.i << "," << c.j;
        EXPECT_EQ(mat_index().index_row, c.row);
        EXPECT_EQ(mat_index().index_column, c.column);
    }
    push(real(1));
    push(val_new_string("A", 1));
    EXPECT_EQ(run(CMD_STOIJ), E_ALPHA_DATA_IS_INVALID);
    put("L", list({real(1), real(2)}));
    ASSERT_EQ(run_named(CMD_INDEX, "L"), E_NONE);
    // A list counts as n rows by one column, so column 2 is out of range even though row 2 exists.
    push2(2, 2);
    EXPECT_EQ(run(CMD_STOIJ), E_DIMENSION_ERROR);
    push2(2, 1);
    EXPECT_EQ(run(CMD_STOIJ), E_NONE);
    EXPECT_EQ(mat_index().index_row, 1);
}

TEST_F(MatIndex, StoelByKind) {
    put("R", val_new_real_matrix(1, 2));
    put("C", val_new_complex_matrix(1, 2));
    // Each case makes its value when it runs, because the push hands it over to the stack.
    struct Case {
        const char *target;
        Value *(*make)();
        ErrorCode e;
    } cases[] = {
        {"R", [] { return real(5); }, E_NONE},
        {"R", [] { return static_cast<Value *>(val_new_string("ABCDEFGHIJKLMNOPQRST", 20)); }, E_NONE},
        {"R", [] { return static_cast<Value *>(val_new_complex(real_from_int(1), real_from_int(2))); },
         E_INVALID_TYPE},
        {"C", [] { return static_cast<Value *>(val_new_complex(real_from_int(1), real_from_int(2))); }, E_NONE},
        {"C", [] { return real(3); }, E_NONE},
        {"C", [] { return static_cast<Value *>(val_new_string("A", 1)); }, E_ALPHA_DATA_IS_INVALID},
        {"C", [] { return matrix(1, 1, {1}); }, E_INVALID_TYPE},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(run_named(CMD_INDEX, c.target), E_NONE);
        Value *v = c.make();
        push(v);
        // STOEL must leave X where it is. The later comparison relies on that too, as v is still
        // used after the push and lives on the stack.
        int depth = stack_top_index();
        EXPECT_EQ(run(CMD_STOEL), c.e) << c.target;
        EXPECT_EQ(stack_top_index(), depth) << "the stack stays";
        if (c.e == E_NONE) {
            ASSERT_EQ(run(CMD_RCLEL), E_NONE);
            Value *expect = v;
            // A real stored in a complex matrix is recalled as a complex number with imaginary
            // part 0, so 3 is expected back as 3 + 0i.
            if (v->kind == VK_REAL && std::strcmp(c.target, "C") == 0)
                expect = val_new_complex(val_as_real(v)->x, real_from_int(0));
            EXPECT_TRUE(val_equal(x(), expect)) << c.target;
            if (expect != v) val_free(expect);
        }
    }
    // An empty list can be indexed, but it has no element to store into or recall.
    put("E", val_new_list(0));
    ASSERT_EQ(run_named(CMD_INDEX, "E"), E_NONE);
    push(real(1));
    EXPECT_EQ(run(CMD_STOEL), E_NONEXISTENT);
    EXPECT_EQ(run(CMD_RCLEL), E_NONEXISTENT);
}

// A scalar and an unknown name are both refused, and neither refusal leaves a target behind, so I+
// finds nothing indexed.
TEST_F(MatIndex, IndexRefusals) {
    put("X1", real(1));
    EXPECT_EQ(run_named(CMD_INDEX, "X1"), E_INVALID_TYPE);
    EXPECT_EQ(run_named(CMD_INDEX, "NONE"), E_NONEXISTENT);
    EXPECT_EQ(run(CMD_I_PLUS), E_NONEXISTENT);
    // With an empty stack the missing argument is reported before the missing target.
    EXPECT_EQ(run(CMD_STOEL), E_TOO_FEW_ARGUMENTS);
}

TEST_F(MatIndex, GetmAndPutm) {
    put("M", matrix(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_EQ(run_named(CMD_INDEX, "M"), E_NONE);
    // Zero-based 1,1 is the 5 in the middle. The 2 by 2 block from there takes 5 6 from the second
    // row and 8 9 from the third.
    mat_index_own().index_row = mat_index_own().index_column = 1;
    push2(2, 2);
    ASSERT_EQ(run(CMD_GETM), E_NONE);
    Value *expect = matrix(2, 2, {5, 6, 8, 9});
    EXPECT_TRUE(val_equal(x(), expect));
    val_free(expect);
    EXPECT_EQ(as_double(stack_lastx_value()), 2);
    // From row 2 of 3 there is room for two rows and two columns, so 3 in either place runs past
    // the edge. A size of zero is refused as well.
    struct Bad {
        double r, c;
        ErrorCode e;
    } bad[] = {{0, 1, E_DIMENSION_ERROR}, {3, 1, E_DIMENSION_ERROR}, {1, 3, E_DIMENSION_ERROR}};
    for (const Bad &b : bad) {
        push2(b.r, b.c);
        EXPECT_EQ(run(CMD_GETM), b.e) << b.r << "x" << b.c;
    }
    // PUTM: a block with a text cell into the lower right corner
    RealMatrixValue *block = val_as_real_matrix(matrix(1, 2, {0, 40}));
    // A text of 19 characters checks that PUTM carries over the whole text and not just a number.
    val_matrix_set_text(block, 0, "LONG TEXT CELL HERE", 19);
    push(block);
    mat_index_own().index_row = 2;
    mat_index_own().index_column = 1;
    ASSERT_EQ(run(CMD_PUTM), E_NONE);
    Value *m = get("M");
    const char *text;
    int length;
    // Flat index 7 is 2 * 3 + 1, the cell where the block was put; its second cell, 40, follows at
    // 8.
    val_matrix_get_text_c(val_as_real_matrix(m), 7, &text, &length);
    EXPECT_EQ(std::string(text, length), "LONG TEXT CELL HERE");
    EXPECT_EQ(cell(m, 8), 40);
    // In the last column a block two columns wide no longer fits.
    mat_index_own().index_column = 2;
    EXPECT_EQ(run(CMD_PUTM), E_DIMENSION_ERROR);
    put("C", val_new_complex_matrix(2, 2));
    ASSERT_EQ(run_named(CMD_INDEX, "C"), E_NONE);
    EXPECT_EQ(run(CMD_PUTM), E_ALPHA_DATA_IS_INVALID);   // X still holds the text
    push(val_new_complex_matrix(1, 1));
    ASSERT_EQ(run_named(CMD_INDEX, "M"), E_NONE);
    // A complex block does not go into a real matrix, and below a plain real is no block at all.
    EXPECT_EQ(run(CMD_PUTM), E_INVALID_TYPE);
    push(real(1));
    EXPECT_EQ(run(CMD_PUTM), E_INVALID_TYPE);
}

// MAX and MIN search the current column from the current row down, leaving the value in X and its
// 1-based row in Y. FIND searches the whole target and moves the index to a match.
TEST_F(MatIndex, RowSwapMaxMinFind) {
    put("M", matrix(3, 2, {5, 1, 7, 2, 7, 3}));
    ASSERT_EQ(run_named(CMD_INDEX, "M"), E_NONE);
    ASSERT_EQ(run(CMD_MAX), E_NONE);
    EXPECT_EQ(as_double(x()), 7);
    EXPECT_EQ(as_double(stack_y()), 3) << "ties go to the last row";
    // Starting at the last row, MIN sees only the 3, although 1 and 2 stand above it in the same
    // column.
    mat_index_own().index_row = 2;
    mat_index_own().index_column = 1;
    ASSERT_EQ(run(CMD_MIN), E_NONE);
    EXPECT_EQ(as_double(x()), 3);
    // Swapping a row with itself is allowed and must not disturb the cells.
    push2(1, 1);
    ASSERT_EQ(run(CMD_R_SWAP_R), E_NONE);
    Value *same = matrix(3, 2, {5, 1, 7, 2, 7, 3});
    EXPECT_TRUE(val_equal(get("M"), same));
    val_free(same);
    push2(1, 3);
    ASSERT_EQ(run(CMD_R_SWAP_R), E_NONE);
    Value *swapped = matrix(3, 2, {7, 3, 7, 2, 5, 1});
    EXPECT_TRUE(val_equal(get("M"), swapped));
    val_free(swapped);
    push2(1, 4);
    EXPECT_EQ(run(CMD_R_SWAP_R), E_DIMENSION_ERROR);
    push(real(2));
    // E_YES and E_NO are the answers of a question command, not failures. A match moves the index,
    // while the miss below leaves it on the last match.
    EXPECT_EQ(run(CMD_FIND), E_YES);
    EXPECT_EQ(mat_index().index_row, 1);
    EXPECT_EQ(mat_index().index_column, 1);
    push(real(99));
    EXPECT_EQ(run(CMD_FIND), E_NO);
    EXPECT_EQ(mat_index().index_row, 1);
    // Writes straight into the stored matrix. Cell 5 is row 3, column 2, in the column where the
    // index stands, so MIN from the top row runs into the text.
    val_matrix_set_text(val_as_real_matrix(get("M")), 5, "A", 1);
    mat_index_own().index_row = 0;
    EXPECT_EQ(run(CMD_MIN), E_ALPHA_DATA_IS_INVALID);
    push(val_new_string("A", 1));
    EXPECT_EQ(run(CMD_FIND), E_YES);
    EXPECT_EQ(mat_index().index_row, 2);
    EXPECT_EQ(mat_index().index_column, 1);
    put("C", val_new_complex_matrix(1, 1));
    ASSERT_EQ(run_named(CMD_INDEX, "C"), E_NONE);
    push(real(0));
    EXPECT_EQ(run(CMD_FIND), E_NO) << "a real matches no complex cell";
    EXPECT_EQ(run(CMD_MAX), E_INVALID_TYPE);
}

// INSR puts a row of zeros before the current row: with the index on the 2 of 1 2 3 the result is
// 1 0 2 3.
TEST_F(MatIndex, InsrDelrOutsideTheEditor) {
    put("M", matrix(3, 1, {1, 2, 3}));
    ASSERT_EQ(run_named(CMD_INDEX, "M"), E_NONE);
    mat_index_own().index_row = 1;
    ASSERT_EQ(run(CMD_INSR), E_NONE);
    Value *e1 = matrix(4, 1, {1, 0, 2, 3});
    EXPECT_TRUE(val_equal(get("M"), e1));
    val_free(e1);
    mat_index_own().index_row = 3;
    ASSERT_EQ(run(CMD_DELR), E_NONE);
    EXPECT_EQ(mat_index().index_row, 2) << "the last row deleted: one row up";
    Value *e2 = matrix(3, 1, {1, 0, 2});
    EXPECT_TRUE(val_equal(get("M"), e2));
    val_free(e2);
    put("ONE", matrix(1, 2, {1, 2}));
    ASSERT_EQ(run_named(CMD_INDEX, "ONE"), E_NONE);
    // A matrix keeps at least one row, whereas a list below can be emptied completely.
    EXPECT_EQ(run(CMD_DELR), E_DIMENSION_ERROR);

    put("L", list({real(9)}));
    ASSERT_EQ(run_named(CMD_INDEX, "L"), E_NONE);
    ASSERT_EQ(run(CMD_DELR), E_NONE);
    EXPECT_EQ(val_as_list(get("L"))->count, 0);
    // Nothing is left to delete: an empty list answers Nonexistent.
    EXPECT_EQ(run(CMD_DELR), E_NONEXISTENT);
    // On an empty list INSR has no current item to go before; it creates the first one, a real
    // zero.
    ASSERT_EQ(run(CMD_INSR), E_NONE);
    ASSERT_EQ(val_as_list(get("L"))->count, 1);
    EXPECT_EQ(as_double(val_as_list(get("L"))->body->items[0]), 0);
}

// Every command that changes the target leaves another holder of the same
// body as it was, also when the target sits inside a shared list.
TEST_F(MatIndex, SharedBodiesStayIntact) {
    // Every action here changes the target, as the last comparison in the loop demands. They run
    // once on a plain matrix and once on the same matrix inside a list.
    struct Case {
        const char *what;
        void (*act)();
    } cases[] = {
        {"STOEL", [] { push(real(42)); EXPECT_EQ(run(CMD_STOEL), E_NONE); }},
        {"PUTM", [] { push(matrix(1, 1, {42})); EXPECT_EQ(run(CMD_PUTM), E_NONE); }},
        {"R<>R", [] { push2(1, 2); EXPECT_EQ(run(CMD_R_SWAP_R), E_NONE); }},
        {"INSR", [] { EXPECT_EQ(run(CMD_INSR), E_NONE); }},
        {"DELR", [] { EXPECT_EQ(run(CMD_DELR), E_NONE); }},
        {"J+ GROW", [] { flag_set(GROW); mat_index_own().index_row = 1; mat_index_own().index_column = 1; EXPECT_EQ(run(CMD_J_PLUS), E_NONE); }},
    };
    for (const Case &c : cases) {
        for (bool nested : {false, true}) {
            Value *m = matrix(2, 2, {1, 2, 3, 4});
            RealMatrixValue *rm = val_as_real_matrix(m);
            // The long text checks that text cells, too, are kept apart between the two holders.
            val_matrix_set_text(rm, 3, "A TEXT LONGER THAN A CELL", 25);
            Value *target = nested ? list({real(0), m}) : m;
            Value *reference = val_duplicate(target);
            // The duplicate may share its body with the target. Without a body of its own the
            // reference would change along with a wrongly modified one, and the comparison would
            // still hold.
            ASSERT_TRUE(val_unshare(reference));   // a copy of its own, to compare with
            put("OTHER", val_duplicate(target));
            put("T", target);
            ASSERT_EQ(run_named(CMD_INDEX, "T"), E_NONE);
            if (nested) {
                // The matrix is the second item; J+ goes into it, so the action works on the inner
                // level.
                mat_index_own().index_row = 1;
                ASSERT_EQ(run(CMD_J_PLUS), E_NONE);
            }
            // GROW may still be set from the preceding round; only the J+ action is meant to run
            // with it.
            flag_clear(GROW);
            c.act();
            EXPECT_TRUE(val_equal(get("OTHER"), reference)) << c.what << (nested ? " nested" : "");
            // The target itself has to differ, or a command that does nothing would pass the check
            // above.
            EXPECT_FALSE(val_equal(get("T"), reference)) << c.what << (nested ? " nested" : "");
            val_free(reference);
            while (stack_top_index() >= 0) ASSERT_EQ(stack_drop_to_lastx(), E_NONE);
        }
    }
}

// ---- the editor -----------------------------------------------------------------------------------------
TEST_F(MatIndex, EditTypingMovingAndLeaving) {
    // Lies under the matrix for the whole session and must be found in Y at the end.
    push(real(77));
    push(matrix(2, 2, {1, 2, 3, 4}));
    drv_command(CMD_EDIT);
    // Values of the mode seen in these tests: 0 for no target, 1 after INDEX, 2 while editing the
    // value taken from X, 3 while editing a variable.
    EXPECT_EQ(mat_index().index_target_mode, 2);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_MATRIX_EDIT1);
    EXPECT_EQ(x_row(), "1:1=1.0000");
    EXPECT_EQ(as_double(stack_lastx_value()), 0) << "the matrix does not pass through LASTx";
    // Typing changes X only. The move that follows writes X into element 1:1 and then shows 1:2;
    // the 5 is seen again when the position wraps.
    drv_keys("5");
    drv_command(CMD_RIGHT);
    EXPECT_EQ(x_row(), "1:2=2.0000");
    drv_command(CMD_DOWN);
    EXPECT_EQ(x_row(), "2:2=4.0000");
    drv_command(CMD_DOWN);   // down from the last row: the next column wraps to 1:1
    EXPECT_EQ(x_row(), "1:1=5.0000");
    EXPECT_EQ(flag_byte(WRAPPED), 1);
    drv_keys("9");
    // Leaving stores X like a move does, so the 9 replaces the 5 in element 1:1, and the edited
    // matrix returns to X.
    drv_keys("EXIT");
    EXPECT_EQ(mat_index().index_target_mode, 0);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], -1);
    Value *expect = matrix(2, 2, {9, 2, 3, 4});
    EXPECT_TRUE(val_equal(x(), expect));
    val_free(expect);
    EXPECT_EQ(as_double(stack_y()), 77);
}

TEST_F(MatIndex, EditnStoresIntoTheVariable) {
    put("M", matrix(1, 2, {1, 2}));
    push(real(8));
    CommandArg a = name_arg("M");
    ASSERT_EQ(exec_invoke(CMD_EDITN, &a), E_NONE);
    EXPECT_EQ(as_double(x()), 1);
    // The 8 is overwritten without a lift, so the stack still has one level.
    EXPECT_EQ(stack_top_index(), 0) << "the element replaces X";
    // the variable being edited cannot be replaced meanwhile
    Value *zero = real(0);
    EXPECT_EQ(var_store("M", 1, zero, false, false), E_RESTRICTED_OPERATION);
    // The refused store did not take the value over, so it is freed here.
    val_free(zero);
    EXPECT_EQ(run_named(CMD_INDEX, "M"), E_RESTRICTED_OPERATION);
    // The extra parentheses make the comma expression a single argument: the old X is freed first,
    // then the new value takes its place as if it had been typed.
    stack_put_x((val_free(x()), real(6)));
    ASSERT_EQ(run(CMD_RIGHT), E_NONE);
    stack_put_x((val_free(x()), real(7)));
    // Clearing the application menu closes the editor, which first stores the 7 into element 1:2.
    // Unlike EDIT, the matrix goes back to its variable and the 7 stays in X.
    ASSERT_EQ(menu_set_level(MENU_LEVEL_APP, -1, false), E_NONE);
    EXPECT_EQ(mat_index().index_target_mode, 0);
    Value *expect = matrix(1, 2, {6, 7});
    EXPECT_TRUE(val_equal(get("M"), expect));
    val_free(expect);
    EXPECT_EQ(as_double(x()), 7);
}

// X is checked before a move or an exit. A value that the matrix cannot hold stops either one,
// with position, menu and mode unchanged, so that X can be corrected.
TEST_F(MatIndex, EditorKeepsBadXAndRefusesStrings) {
    push(val_new_complex_matrix(1, 2));
    ASSERT_EQ(run(CMD_EDIT), E_NONE);
    stack_put_x((val_free(x()), static_cast<Value *>(val_new_string("A", 1))));
    EXPECT_EQ(run(CMD_RIGHT), E_ALPHA_DATA_IS_INVALID);
    EXPECT_EQ(mat_index().index_column, 0);
    stack_put_x((val_free(x()), matrix(1, 1, {1})));
    EXPECT_EQ(menu_set_level(MENU_LEVEL_APP, -1, false), E_INVALID_TYPE);
    EXPECT_EQ(mat_index().index_target_mode, 2) << "the editor stays open to correct X";
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_MATRIX_EDIT1);
    stack_put_x((val_free(x()), static_cast<Value *>(val_new_complex(real_from_int(1), real_from_int(2)))));
    EXPECT_EQ(menu_set_level(MENU_LEVEL_APP, -1, false), E_NONE);
    ComplexMatrixValue *c = val_as_complex_matrix(x());
    ASSERT_NE(c, nullptr);
    // Cell 1 is the imaginary part of the first element, which shows that the corrected X was
    // stored on closing.
    EXPECT_EQ(real_to_double(c->body->cells[1]), 2);
}

// Each move ends where it began. X must still be written to the element, and must not be replaced
// by an older value.
TEST_F(MatIndex, OneByOneEditorStays) {
    push(matrix(1, 1, {3}));
    ASSERT_EQ(run(CMD_EDIT), E_NONE);
    for (int command : {CMD_LEFT, CMD_RIGHT, CMD_UP, CMD_DOWN}) {
        // The command number serves as a value that differs in each round, so an element left from
        // the round before is noticed.
        stack_put_x((val_free(x()), real(command)));
        ASSERT_EQ(run(command), E_NONE);
        EXPECT_EQ(as_double(x()), command) << "X stays as typed";
        EXPECT_EQ(flag_byte(CROSSED), 1);
        EXPECT_EQ(flag_byte(WRAPPED), 1);
        EXPECT_EQ(cell(mat_index().index_held_value, 0), command);
    }
    flag_set(GROW);
    // The only element is also the last one, so right under GROW adds a second row and goes there.
    ASSERT_EQ(run(CMD_RIGHT), E_NONE);
    EXPECT_EQ(val_as_real_matrix(mat_index().index_held_value)->rows, 2);
    EXPECT_EQ(mat_index().index_row, 1);
}

// In a list, down and up go from item to item, right enters an item and left leaves the level. The
// label shows the path: 2.1 is the first item of the list at item 2.
TEST_F(MatIndex, NestedListSessionThroughTheKeys) {
    push(list({real(1), list({real(2), real(3)}), real(4)}));
    drv_command(CMD_EDIT);
    EXPECT_EQ(x_row(), "1=1.0000");
    drv_command(CMD_LEFT);   // the top level: only a beep
    EXPECT_EQ(x_row(), "1=1.0000");
    drv_command(CMD_DOWN);
    drv_command(CMD_RIGHT);
    EXPECT_EQ(x_row(), "2.1=2.0000");
    drv_command(CMD_DOWN);
    EXPECT_EQ(x_row(), "2.2=3.0000");
    drv_keys("6");
    drv_keys("EXIT");   // leaves the nested level, not the editor
    EXPECT_EQ(mat_index().index_target_mode, 2);
    EXPECT_EQ(mat_index().index_list_path_count, 0);
    // Back on the outer level X shows the whole inner list, already with the 6 that was typed over
    // the 3.
    EXPECT_EQ(x_row(), "2={ 2.0000 6.0000 }");
    drv_command(CMD_DOWN);
    EXPECT_EQ(x_row(), "3=4.0000");
    drv_command(CMD_UP);
    drv_command(CMD_RIGHT);
    drv_command(CMD_LEFT);   // and left leaves it too
    EXPECT_EQ(x_row(), "2={ 2.0000 6.0000 }");
    // At the outermost level EXIT closes the editor and puts the list back in X.
    drv_keys("EXIT");
    EXPECT_EQ(mat_index().index_target_mode, 0);
    ListValue *l = val_as_list(x());
    ASSERT_NE(l, nullptr);
    ListValue *inner = val_as_list(l->body->items[1]);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(as_double(inner->body->items[1]), 6);
}

// The label E stands for an empty list, and X shows a zero that is not an item yet. Right under
// GROW makes it the first item.
TEST_F(MatIndex, EmptyListGrows) {
    push(val_new_list(0));
    drv_command(CMD_EDIT);
    EXPECT_EQ(x_row(), "E=0.0000");
    drv_command(CMD_GROW);
    drv_command(CMD_RIGHT);
    EXPECT_EQ(x_row(), "1=0.0000");
    EXPECT_EQ(val_as_list(mat_index().index_held_value)->count, 1);
}

// GOTO asks for the row and then the column, both counted from 1, so 2 and 3 lead to zero-based
// 1,2, the element 6.
TEST_F(MatIndex, GotoRowAndColumn) {
    push(matrix(2, 3, {1, 2, 3, 4, 5, 6}));
    drv_command(CMD_EDIT);
    drv_keys("8");
    drv_command(CMD_GOTO_ROW);
    EXPECT_EQ(cell(mat_index().index_held_value, 0), 8) << "X went into the element first";
    drv_keys("2 ENTER");
    drv_keys("3 ENTER");
    EXPECT_EQ(mat_index().index_row, 1);
    EXPECT_EQ(mat_index().index_column, 2);
    EXPECT_EQ(x_row(), "2:3=6.0000");
    drv_command(CMD_GOTO_ROW);
    drv_keys("3 ENTER");
    drv_keys("1 ENTER");
    // The refused jump leaves both coordinates alone, including the column that was asked for
    // afterwards.
    EXPECT_EQ(mat_index().index_row, 1) << "row 3 of 2: Dimension Error";
    EXPECT_EQ(mat_index().index_column, 2);
}

TEST_F(MatIndex, GotoIsTracePrinted) {
    flag_set(FLAG_PRINTER);
    flag_set(FLAG_PRINT_TRACE);
    struct Case {
        const char *what;
        // Made once when the table is built and handed to the stack by the push, so each case can
        // run only once.
        Value *object;
        const char *keys;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // The row and the column as program lines print them, then OLD's trace of X.
        {"matrix", matrix(2, 3, {1, 2, 3, 4, 5, 6}), "2 ENTER 3 ENTER",
         {"             GOTO Row 02", "          GOTO Column 03", "           6.0000    ***"}},
        // A list has no column to ask for: the element is reached at once.
        {"list", list({real(1), real(2)}), "2 ENTER", {"           2.0000    ***"}},
    };
    for (const Case &c : cases) {
        push(c.object);
        drv_command(CMD_EDIT);
        // Drops what opening the editor printed, so that the comparison covers GOTO and its keys
        // alone.
        host_double_printed.clear();
        drv_command(CMD_GOTO_ROW);
        drv_keys(c.keys);
        EXPECT_EQ(host_double_printed, c.lines) << c.what;
        // The editor has to be closed and the stack emptied before the next object is pushed.
        ASSERT_EQ(menu_set_level(MENU_LEVEL_APP, -1, false), E_NONE);
        stack_discard_all();
    }
}

// INSR first writes X into its element and then inserts the zero row before it: 1 2 with 5 in X
// becomes 0 5 2, and X shows the new zero.
TEST_F(MatIndex, InsrDelrInTheEditor) {
    push(matrix(2, 1, {1, 2}));
    ASSERT_EQ(run(CMD_EDIT), E_NONE);
    stack_put_x((val_free(x()), real(5)));
    ASSERT_EQ(run(CMD_INSR), E_NONE);
    EXPECT_EQ(as_double(x()), 0);
    Value *e1 = matrix(3, 1, {0, 5, 2});
    EXPECT_TRUE(val_equal(mat_index().index_held_value, e1));
    val_free(e1);
    mat_index_own().index_row = 2;
    ASSERT_EQ(run(CMD_DELR), E_NONE);
    EXPECT_EQ(mat_index().index_row, 1);
    EXPECT_EQ(as_double(x()), 5) << "the element above the deleted last row";
    ASSERT_EQ(menu_set_level(MENU_LEVEL_APP, -1, false), E_NONE);
    // Deleting the single item leaves an empty list open in the editor, shown with label E and a
    // zero in X.
    push(list({real(4)}));
    ASSERT_EQ(run(CMD_EDIT), E_NONE);
    ASSERT_EQ(run(CMD_DELR), E_NONE);
    EXPECT_EQ(as_double(x()), 0);
    EXPECT_EQ(val_as_list(mat_index().index_held_value)->count, 0);
    EXPECT_EQ(x_row(), "E=0.0000");
}

TEST_F(MatIndex, OpenEditorSurvivesARestart) {
    namespace fs = std::filesystem;
    // The process number keeps test runs in parallel from using the same state file.
    fs::path path = fs::temp_directory_path() / ("vornak_editor_" + std::to_string(::getpid()) + ".vnx");
    // The lists are nested as {{1 {2 [[5 6][7 8]]}}}, so the position to restore has three path
    // entries and a place in a matrix.
    put("D", list({list({real(1), list({real(2), matrix(2, 2, {5, 6, 7, 8})})})}));
    CommandArg a = name_arg("D");
    ASSERT_EQ(exec_invoke(CMD_EDITN, &a), E_NONE);
    ASSERT_EQ(run(CMD_RIGHT), E_NONE);  // into the first list
    ASSERT_EQ(run(CMD_DOWN), E_NONE);
    ASSERT_EQ(run(CMD_RIGHT), E_NONE);  // into {2 [[...]]}
    ASSERT_EQ(run(CMD_DOWN), E_NONE);
    ASSERT_EQ(run(CMD_RIGHT), E_NONE);  // into the matrix
    ASSERT_EQ(run(CMD_DOWN), E_NONE);
    ASSERT_EQ(mat_index().index_list_path_count, 3);
    std::string before = x_row();
    // Read from the left: item 1, its item 2, item 2 of that, then row 2, column 1 of the matrix,
    // which holds 7.
    EXPECT_EQ(before, "1.2.2.2:1=7.0000");
    eng_save_state(path.string().c_str());
    // The state must be saved before the stop; the start then loads it from the same file.
    drv_stop();
    drv_start(1, path.string().c_str());
    EXPECT_EQ(mat_index().index_target_mode, 3);
    EXPECT_EQ(mat_index().index_list_path_count, 3);
    EXPECT_EQ(x_row(), before);
    menu_exit_callbacks[MENU_EXIT_MATRIX_EDITOR] = mat_exit_editor;
    drv_keys("9");
    drv_keys("EXIT");
    // EXIT leaves just the matrix level, one of three, so the restored path can also be walked
    // back up.
    EXPECT_EQ(mat_index().index_list_path_count, 2);
    std::filesystem::remove(path);
}

// A subroutine that indexes its own local must not disturb its caller. INDEX inside the frame
// replaces the target, and discarding the frame brings back the caller's name, directory, position
// and list path.
TEST_F(MatIndex, IndexOfALocalKeepsTheCallersTargetUntilReturn) {
    put("G", list({list({real(1), real(2)})}));
    ASSERT_EQ(run_named(CMD_INDEX, "G"), E_NONE);
    ASSERT_EQ(run(CMD_J_PLUS), E_NONE);   // into the inner list
    ASSERT_EQ(run(CMD_I_PLUS), E_NONE);
    // Kept for the comparison after the return, because INDEX on the local overwrites the field.
    const int g_dir = mat_index().index_target_dir;
    ASSERT_EQ(rtn_push(mat_index().index_target_dir, 0, -1), E_NONE);
    ASSERT_EQ(var_store("L", 1, matrix(2, 2, {1, 2, 3, 4}), true, false), E_NONE);
    ASSERT_EQ(run_named(CMD_INDEX, "L"), E_NONE);
    EXPECT_EQ(mat_index().index_target_dir, -1) << "a local of level 1";
    EXPECT_EQ(mat_index().index_list_path_count, 0);
    ASSERT_EQ(run(CMD_J_PLUS), E_NONE);
    ASSERT_EQ(run(CMD_RCLEL), E_NONE);
    // The local gives 2 at 1:2, and so does item 2 of the caller's inner list at the end; the
    // checks of name and directory are what tell the two targets apart.
    EXPECT_EQ(as_double(x()), 2);
    rtn_discard_frame();
    EXPECT_EQ(mat_index().index_target_mode, 1);
    EXPECT_EQ(std::string(mat_index().index_target_name, mat_index().index_target_length), "G");
    EXPECT_EQ(mat_index().index_target_dir, g_dir);
    EXPECT_EQ(mat_index().index_row, 1);
    ASSERT_EQ(mat_index().index_list_path_count, 1);
    // The path entry remembers the zero-based item that was entered, here the first and only item
    // of G.
    EXPECT_EQ(mat_index().index_list_path[0].position, 0);
    EXPECT_EQ(mat_index().index_list_path[0].top_row, -1);
    ASSERT_EQ(run(CMD_RCLEL), E_NONE);
    EXPECT_EQ(as_double(x()), 2);
}

// The key needs an existing variable that holds a matrix: a missing one, a string and a list each
// get an error of their own.
TEST_F(MatIndex, EquationMatrixKeysOpenTheEditor) {
    EXPECT_EQ(run(CMD_MATA), E_NONEXISTENT);
    put("MATA", val_new_string("AB", 2));
    EXPECT_EQ(run(CMD_MATA), E_ALPHA_DATA_IS_INVALID);
    put("MATA", list({real(1)}));
    EXPECT_EQ(run(CMD_MATA), E_INVALID_TYPE);
    put("MATA", matrix(2, 2, {3, 0, 0, 1}));
    put("MATB", matrix(2, 1, {6, 1}));
    // The editor is opened on top of this menu, and closing it has to lead back here.
    ASSERT_EQ(menu_set_level(MENU_LEVEL_APP, MENUID_MATRIX_SIMQ, false), E_NONE);
    flag_set(GROW);
    ASSERT_EQ(run(CMD_MATB), E_NONE);
    EXPECT_EQ(mat_index().index_target_mode, 3);
    EXPECT_EQ(std::string(mat_index().index_target_name, mat_index().index_target_length), "MATB");
    EXPECT_EQ(flag_byte(GROW), 1) << "GROW is kept";
    EXPECT_EQ(as_double(x()), 6);
    stack_put_x((val_free(x()), real(5)));
    // The request is for no menu at all, but closing the editor stores the 5 into MATB and
    // restores the menu that was open before.
    ASSERT_EQ(menu_set_level(MENU_LEVEL_APP, -1, false), E_NONE);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_MATRIX_SIMQ) << "back to the equation menu";
    EXPECT_EQ(cell(get("MATB"), 0), 5);
}

}  // namespace
