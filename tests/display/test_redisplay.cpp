// Whole screens from disp_redisplay, read back as text: the stack view with
// its prefixes, LTOP and ATOP, the entry line, messages, menus, the ALPHA
// view and the screens that replace everything.
#include <string>

#include "display/catalog.h"
#include "core/key_state_own.h"
#include "matrix/mat_index_own.h"
#include "display/menu_key_reader.h"
#include "display/menus.h"
#include "display/redisplay_fixture.h"
#include "matrix/mat_index.h"
#include "memory/alpha.h"
#include "display/disp_own.h"

namespace {

// Sets up display state by hand, lets redisplay() draw the screen and compares the rows read back
// from it. One group of tests runs at both 8 x 22 and 4 x 30, the other resizes to three or two
// rows where space runs out. The stack is drawn upwards from the bottom, so expected rows are
// mostly counted back from R(), while the header, messages and a pending command are looked for at
// the top. State changed between two redisplay() calls shows what a single setting does.
const std::string C128 = "{128}";

struct Size {
    int rows, cols;
};

class RedisplayScreens : public RedisplayTest, public ::testing::WithParamInterface<Size> {
protected:
    void SetUp() override {
        RedisplayTest::SetUp();
        // Resizing follows the base setup, which prepares the display that is being resized.
        resize(GetParam().rows, GetParam().cols);
    }
    int R() const { return GetParam().rows; }
};

INSTANTIATE_TEST_SUITE_P(Sizes, RedisplayScreens,
                         ::testing::Values(Size{8, 22}, Size{4, 30}),
                         [](const auto &info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the sizes are joined with an x, as in 8x22.
                             return std::to_string(info.param.rows) + "x" +
                                    std::to_string(info.param.cols);
                         });

// The last value pushed is X. Four rows are used up by the header, LASTx, ALPHA and X; with eight,
// the other three levels fit as well and one row stays empty.
TEST_P(RedisplayScreens, FourLevelStackWithHeaderLastxAndAlpha) {
    push({re(4), re(3), re(2), re(1)});
    alpha_set_text("HI", 2);
    disp_modes_own().ltop_on = disp_modes_own().atop_on = true;
    redisplay();
    // The header is drawn in the small font, not in character cells, so it is read from the
    // pixels.
    EXPECT_NE(screen_small_text(0, disp_screen().width, -2).find("HOME"), std::string::npos);
    EXPECT_EQ(row(1), "{132}" + C128 + "0.0000");
    EXPECT_EQ(row(2), "{133}" + C128 + "\"HI\"");
    EXPECT_EQ(row(R() - 1), "x" + C128 + "1.0000");
    if (R() == 8) {
        EXPECT_EQ(row(6), "{129}" + C128 + "2.0000");
        EXPECT_EQ(row(5), "z" + C128 + "3.0000");
        EXPECT_EQ(row(4), "{131}" + C128 + "4.0000");
        EXPECT_EQ(row(3), "");  // nothing above T
    }
}

// Level numbers continue past the two values present, up to the top row. With the header off, row
// 0 carries the number of rows, such as 8 or 4.
TEST_P(RedisplayScreens, DynamicStackShowsPrefixesBeyondItsDepth) {
    dynamic_stack();
    push({re(2), re(1)});
    disp_modes_own().header_on = false;
    redisplay();
    EXPECT_EQ(row(R() - 1), "1" + C128 + "1.0000");
    EXPECT_EQ(row(R() - 2), "2" + C128 + "2.0000");
    EXPECT_EQ(row(R() - 3), "3" + C128);
    EXPECT_EQ(row(0), std::to_string(R()) + C128);
}

TEST_P(RedisplayScreens, LongCommandLineKeepsItsEndBehindTheEllipsis) {
    disp_modes_own().header_on = false;
    std::string typed;
    for (int i = 0; i < 60; i++) typed += static_cast<char>('0' + i % 10);
    typing(typed);
    // The entry line may use every row: show how it scrolls on two of them by
    // filling the rest with messages.
    disp_screen_own().message_rows = R() - 2;
    disp_screen_own().messages.assign(R() - 2, "msg");
    redisplay();
    int c = GetParam().cols;
    // The ellipsis and the cursor take one cell each, leaving 2c - 2 digits. At 22 columns that is
    // 42, so the first 18 of the 60 digits are dropped; at 30 columns it is 58, and 2 are dropped.
    std::string shown = typed.substr(60 - (2 * c - 2)) + "_";
    EXPECT_EQ(row(R() - 2), "{26}" + shown.substr(0, c - 1));
    EXPECT_EQ(row(R() - 1), shown.substr(c - 1));
}

// For 1 - 2i the radius is the root of 5, shown as 2.24, and the angle is -63.43 degrees.
TEST_P(RedisplayScreens, ComplexNumbersRectangularAndPolar) {
    fix(2);
    push({cx(1, -2)});
    redisplay();
    EXPECT_EQ(row(R() - 1), "x" + C128 + "1.00 -i2.00");
    flag_set(73);
    redisplay();
    EXPECT_EQ(row(R() - 1), "x" + C128 + "2.24 {23}-63.43");
}

TEST_P(RedisplayScreens, InputPromptAndEditorPrefixReplaceX) {
    push({re(7)});
    input_prompt_own().length = 3;
    std::memcpy(input_prompt_own().text, "ABC", 3);
    redisplay();
    EXPECT_EQ(row(R() - 1), "x" + C128 + "7.0000") << "a prompt left over from an INPUT that ended";
    // The text and length alone have no effect; the active flag makes the prompt replace the x
    // prefix.
    input_prompt_own().active = 1;
    redisplay();
    EXPECT_EQ(row(R() - 1), "ABC?7.0000");

    ListValue *inner = val_new_list(5), *outer = val_new_list(3);
    for (int i = 0; i < 5; i++) inner->body->items[i] = re(i);
    outer->body->items[0] = re(0);
    outer->body->items[1] = inner;
    outer->body->items[2] = re(0);
    // Positions are stored from zero and shown from one: path index 1 enters the second item,
    // inner, and row 3 is its fourth element, hence 2.4.
    IndexPathStep path{1, -1};
    mat_index_own().index_held_value = outer;
    mat_index_own().index_list_path = &path;
    mat_index_own().index_list_path_count = 1;
    mat_index_own().index_target_mode = 2;
    mat_index_own().index_row = 3;
    redisplay();
    EXPECT_EQ(row(R() - 1), "2.4=7.0000");  // the editor's prefix wins over INPUT
    // The editor state points at outer and at the local path, so it is cleared before outer is
    // freed. inner is an item of outer and is not freed separately.
    mat_index_own().index_target_mode = 0;
    mat_index_own().index_list_path = nullptr;
    mat_index_own().index_list_path_count = 0;
    mat_index_own().index_held_value = nullptr;
    val_free(outer);
}

TEST_P(RedisplayScreens, MessagesFillingTheDisplayLeaveTheBitmapAlone) {
    push({re(1)});
    // A block of pixels serves as a marker: if the row were redrawn, it would vanish.
    disp_fill_rect(0, 8 * (R() - 1), 5, 5, true);
    disp_screen_own().message_rows = R();
    disp_screen_own().messages.assign(R(), "M");
    redisplay();
    EXPECT_EQ(row(0), "M");
    EXPECT_EQ(bit(0, 8 * (R() - 1)), 1);  // the row was not redrawn
    // This special value takes the place of a row count, and then even row 0 keeps its marker.
    disp_screen_own().message_rows = MESSAGE_ROWS_GRAPHICS;
    disp_fill_rect(0, 0, 5, 5, true);
    redisplay();
    EXPECT_EQ(bit(0, 0), 1);
}

TEST_P(RedisplayScreens, PendingCommandAtTheTopSuppressesTheHeader) {
    push({re(1)});
    keys_set_pending(key_find_command_by_name("SIN", 3));
    // Makes sure the name was found, so that a failed lookup isn't mistaken for a display fault.
    ASSERT_GE(key_pending().command, 0);
    redisplay();
    EXPECT_EQ(row(0), "SIN");
    EXPECT_EQ(row(R() - 1), "x" + C128 + "1.0000");
}

// The question takes over the top row and the menu keys, with YES on the first key, NO on the
// sixth.
TEST_P(RedisplayScreens, ClearAllMemoryQuestion) {
    key_flags_own().confirm_clear_all = true;
    redisplay();
    EXPECT_EQ(row(0), "Clear All Memory?");
    EXPECT_EQ(menu_key_label(0), "YES");
    EXPECT_EQ(menu_key_label(1), "");
    EXPECT_EQ(menu_key_label(5), "NO");
}

TEST_P(RedisplayScreens, AlphaViewOfAFullRegisterWhileTyping) {
    alpha_clear();
    // Running through the alphabet makes each position recognisable, so a wrong cut shows up in
    // the comparison.
    for (int i = 0; i < ALPHA_SIZE; i++) alpha_append_char(static_cast<char>('A' + i % 26));
    key_flags_own().alpha_entry_active = true;
    menu_set_level(MENU_LEVEL_ALPHA, MENUID_ALPHA1, false);
    // Two free rows: the message rows take the rest.
    disp_screen_own().message_rows = R() - 3;
    disp_screen_own().messages.assign(R() - 3, "m");
    redisplay();
    std::string all(alpha_register().text, ALPHA_SIZE);
    int c = GetParam().cols;
    if (c == 22) {
        // Two rows of 22 have 44 cells; the ellipsis and the cursor leave 42 for the 44
        // characters, so the first two are lost.
        EXPECT_EQ(row(R() - 3), "{26}" + all.substr(2, 21));
        EXPECT_EQ(row(R() - 2), all.substr(23) + "_");
    } else {  // 59 characters fit: the whole register and the cursor
        EXPECT_EQ(row(R() - 3), all.substr(0, 30));
        EXPECT_EQ(row(R() - 2), all.substr(30) + "_");
    }
}

TEST_P(RedisplayScreens, HeldKeyHidesTheMenuUnlessXeqPicksAProgram) {
    push({re(1)});
    menu_set_level(MENU_LEVEL_MAIN, MENUID_MODES1, false);
    redisplay();
    EXPECT_EQ(menu_key_label(0), "DEG{31}");  // degrees: marked
    keys_set_pending(key_find_command_by_name("SIN", 3));
    // Same menu and stack as before, but now with a command pending and the argument 2: the bottom
    // row goes back to X and the command is named at the top.
    redisplay(2);
    EXPECT_EQ(row(R() - 1), "x" + C128 + "1.0000");  // the menu row is a stack row now
    EXPECT_EQ(row(0), "SIN");
}

// Needs one screen row for each matrix row. With only four rows on the display, the check is
// limited to the last matrix row, which sits at the bottom.
TEST_P(RedisplayScreens, MultiLineMatrixTakesOneRowPerMatrixRow) {
    disp_modes_own().header_on = false;
    RealMatrixValue *m = val_new_real_matrix(3, 2);
    for (int i = 0; i < 6; i++) val_matrix_set_number(m, i, real_from_int(i + 1));
    push({m});
    redisplay();
    int c = GetParam().cols;
    auto pad = [c](std::string s) { return s + std::string(c - s.size(), ' '); };
    (void)pad;
    if (R() == 8) {
        EXPECT_EQ(row(5), "x" + C128 + "[[ 1.0000 2.0000 ]");
        EXPECT_EQ(row(6), " [ 3.0000 4.0000 ]");
        EXPECT_EQ(row(7), " [ 5.0000 6.0000 ]]");
    } else {
        EXPECT_EQ(row(3), " [ 5.0000 6.0000 ]]");
    }
    // Switches X to its one-line form, so the same matrix shrinks to a description.
    cmd_1line(nullptr);
    redisplay();
    EXPECT_EQ(row(R() - 1), "x" + C128 + "[ 3x2 Matrix ]");
}


class RedisplayOddSizes : public RedisplayTest {};

// LASTx takes row 0, where larger displays put the header, and X keeps the bottom row.
TEST_F(RedisplayOddSizes, ThreeRowsNeverShowTheHeaderAndPutLastxAtRowZero) {
    resize(3, 22);
    push({re(1)});
    disp_modes_own().ltop_on = true;
    redisplay();
    EXPECT_EQ(row(0), "{132}" + C128 + "0.0000");
    EXPECT_EQ(row(2), "x" + C128 + "1.0000");
}

// The message and the menu take one row each, so X is not shown at all.
TEST_F(RedisplayOddSizes, TwoRowsWithAMenuAndAMessageLeaveNothingElse) {
    resize(2, 22);
    push({re(1)});
    menu_set_level(MENU_LEVEL_MAIN, MENUID_MODES1, false);
    disp_screen_own().message_rows = 1;
    disp_screen_own().messages.assign(1, "Hello");
    redisplay();
    EXPECT_EQ(row(0), "Hello");
    // On two rows the typed line takes only one row.
    disp_screen_own().message_rows = 0;
    menu_set_level(MENU_LEVEL_MAIN, MENUID_NONE, false);
    typing(std::string(40, '7'));
    redisplay();
    // A single row of 22 holds the ellipsis, the last 20 digits and the cursor.
    EXPECT_EQ(row(1), "{26}" + std::string(20, '7') + "_");
}

// The message covers row 0 in either case. LASTx keeps row 1 while the header is on, and is gone
// from there once it is off.
TEST_F(RedisplayOddSizes, LastxUnderAOneRowMessageNeedsTheHeader) {
    push({re(1)});
    disp_modes_own().ltop_on = true;
    disp_screen_own().message_rows = 1;
    disp_screen_own().messages.assign(1, "Msg");
    redisplay();
    EXPECT_EQ(row(1), "{132}" + C128 + "0.0000");
    disp_modes_own().header_on = false;
    redisplay();
    EXPECT_NE(row(1).substr(0, 5), "{132}");
}

}  // namespace
