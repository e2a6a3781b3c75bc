// The matrix and list editor's view: the grid with row and column numbers,
// the current-cell box, and the window scrolling after the current element.
#include <string>

#include "display/redisplay_fixture.h"
#include "matrix/mat_index_own.h"
#include "matrix/mat_index.h"

namespace {

struct Size {
    int rows, cols;
};

class EditorView : public RedisplayTest, public ::testing::WithParamInterface<Size> {
protected:
    void SetUp() override {
        RedisplayTest::SetUp();
        resize(GetParam().rows, GetParam().cols);
        mat_index_own().list_view_top = mat_index_own().index_view_left_column = -1;
    }
    void TearDown() override {
        mat_index_own().index_target_mode = 0;
        mat_index_own().index_held_value = nullptr;
        mat_index_own().list_view_top = mat_index_own().index_view_left_column = -1;
        val_free(held);
        RedisplayTest::TearDown();
    }
    int R() const { return GetParam().rows; }
    // Opens the editor on a held object at (row, column); X holds the element.
    void edit(Value *object, int r, int c) {
        held = object;
        mat_index_own().index_held_value = object;
        mat_index_own().index_target_mode = 2;
        mat_index_own().index_row = r;
        mat_index_own().index_column = c;
        push({re(99)});
    }
    // A rows x columns matrix holding 10 * row + column (1-based).
    static RealMatrixValue *matrix(int rows, int columns) {
        RealMatrixValue *m = val_new_real_matrix(rows, columns);
        for (int i = 0; i < rows * columns; i++)
            m->body->cells[i].number = real_from_double(10 * (i / columns + 1) + i % columns + 1);
        return m;
    }
    Value *held = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Sizes, EditorView, ::testing::Values(Size{8, 22}, Size{4, 30}),
                         [](const auto &info) {
                             return std::to_string(info.param.rows) + "x" +
                                    std::to_string(info.param.cols);
                         });

TEST_P(EditorView, ListWindowFollowsTheCurrentElement) {
    ListValue *list = val_new_list(10);
    for (int i = 0; i < 10; i++) list->body->items[i] = re(i);
    edit(list, 7, 0);
    redisplay();
    // 8 rows: seven list rows, centred on element 8 but kept inside the
    // list; 4 rows: three, centred.
    int window = R() == 8 ? 7 : 3;
    ASSERT_EQ(mat_index().list_view_top, R() == 8 ? 3 : 6);
    EXPECT_EQ(row(7 - mat_index().list_view_top), R() == 8 ? " 8{6}7.0000" : "8{6}7.0000");
    EXPECT_EQ(row(0), R() == 8 ? " 4 3.0000" : "7 6.0000");  // the header row is taken over
    const int top = mat_index().list_view_top;
    mat_index_own().index_row = top + window - 1;  // still inside: no scrolling
    redisplay();
    EXPECT_EQ(mat_index().list_view_top, top);
    mat_index_own().index_row = 9;  // below the window: it ends on the current element
    redisplay();
    EXPECT_EQ(mat_index().list_view_top, 10 - window);
    EXPECT_EQ(row(window - 1), "10{6}9.0000");
    mat_index_own().index_row = 1;  // above: it starts there
    redisplay();
    EXPECT_EQ(mat_index().list_view_top, 1);
    EXPECT_EQ(row(0), "2{6}1.0000");  // 1 + 7 has one digit: no padding
}

TEST_P(EditorView, MatrixGridShowsRowNumbersInWhiteAndBoxesTheCurrentCell) {
    edit(matrix(4, 6), 1, 2);
    redisplay();
    // Row 0 holds the column numbers; 8 rows show all four matrix rows, 4 rows two.
    EXPECT_EQ(mat_index().list_view_top, 0);
    const int data_rows = R() == 8 ? 4 : 2;
    const int rw = 5;  // one digit
    for (int f = 1; f <= data_rows; f++) EXPECT_TRUE(disp_get_pixel(0, 8 * f)) << f;
    EXPECT_FALSE(disp_get_pixel(0, 8 * (data_rows + 1)));
    // Column 2 is the leftmost shown: its box's left edge is just left of the cell.
    EXPECT_EQ(mat_index().index_view_left_column, R() == 8 ? 2 : 0);
    if (R() == 8) {
        EXPECT_TRUE(disp_get_pixel(rw - 1, 8 * 2 + 6));
        EXPECT_TRUE(disp_get_pixel(rw - 1, 8 * 2 - 2));
        EXPECT_TRUE(disp_get_pixel(rw + 4, 8 * 2 - 2));   // top edge
        EXPECT_FALSE(disp_get_pixel(rw + 4, 8 * 3 + 6));  // no box round the next row
    }
}

TEST_P(EditorView, LeftColumnHoldsUntilTheCurrentColumnNoLongerFits) {
    edit(matrix(4, 12), 0, 0);
    redisplay();
    EXPECT_EQ(mat_index().index_view_left_column, 0);
    int last_fitting = 0;
    for (int c = 1; c < 12; c++) {  // moving right keeps the left column while c fits
        mat_index_own().index_column = c;
        redisplay();
        if (mat_index().index_view_left_column != 0) break;
        last_fitting = c;
    }
    ASSERT_GT(last_fitting, 0);
    ASSERT_LT(last_fitting, 11);
    EXPECT_EQ(mat_index().index_view_left_column, 1);  // one column more pushes the first one out
    mat_index_own().index_column = 0;  // going left of it makes the current column the leftmost
    redisplay();
    EXPECT_EQ(mat_index().index_view_left_column, 0);
    mat_index_own().index_column = 11;
    redisplay();
    const int left = mat_index().index_view_left_column;
    EXPECT_GT(left, 0);
    mat_index_own().index_column = left;  // inside the window: nothing moves
    redisplay();
    EXPECT_EQ(mat_index().index_view_left_column, left);
}

TEST_P(EditorView, VanishedObjectShowsTheStack) {
    edit(matrix(2, 2), 0, 0);
    mat_index_own().index_target_mode = 3;  // a named matrix that does not exist
    mat_index_own().index_target_length = 1;
    mat_index_own().index_target_name[0] = 'Q';
    redisplay();
    EXPECT_EQ(mat_index().index_target_mode, 0);
    EXPECT_EQ(row(R() - 1), "x{128}99.0000");
}

}  // namespace
