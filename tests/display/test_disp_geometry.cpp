// The layout commands and the header row.
#include <string>

#include "core/command_table.h"
#include "display/disp_header.h"
#include "display/menus.h"
#include "display/redisplay_fixture.h"
#include "host/host_double.h"
#include "numbers/base.h"
#include "memory/directory.h"
#include "numbers/tree_fixture.h"
#include "display/disp_own.h"
#include "display/menus_own.h"

namespace {

// Tests the commands that change or report the layout. req_rows and req_cols are the size asked
// for, while rows and cols are the size in force; a command changes the request and passes it to
// the host, whose double counts the calls and records the last size.
class GeometryTest : public RedisplayTest {
protected:
    void SetUp() override {
        RedisplayTest::SetUp();
        disp_screen_own().req_rows = 8;
        disp_screen_own().req_cols = 22;
        // The counter is global, so it has to start from zero for the exact counts checked below.
        host_double_resize_calls = 0;
    }
    static std::string message() { return disp_screen().messages.empty() ? "" : disp_screen().messages[0]; }
    static std::string x_text() { return text_of(stack_x()); }
};

// A step at a limit is not an error: the command returns E_NONE, shows a message, leaves the
// request alone and does not call the host.
TEST_F(GeometryTest, RowAndColumnStepsStopAtTheirLimits) {
    disp_screen_own().req_rows = 2;
    EXPECT_EQ(cmd_row_minus(nullptr), E_NONE);
    EXPECT_EQ(message(), "2 Rows Is Minimum");
    EXPECT_EQ(disp_screen().req_rows, 2);
    EXPECT_EQ(host_double_resize_calls, 0);

    // One below the limit, so the first step succeeds and calls the host once; the second finds
    // 999 and must not call it again.
    disp_screen_own().req_cols = 998;
    cmd_col_plus(nullptr);
    EXPECT_EQ(message(), "999 Columns Requested");
    EXPECT_EQ(host_double_resize_calls, 1);
    EXPECT_EQ(host_double_resize_rows, 2);
    EXPECT_EQ(host_double_resize_cols, 999);
    cmd_col_plus(nullptr);
    EXPECT_EQ(message(), "999 Columns Is Maximum");
    EXPECT_EQ(host_double_resize_calls, 1);

    disp_screen_own().req_rows = 99;
    cmd_row_plus(nullptr);
    EXPECT_EQ(message(), "99 Rows Is Maximum");
    disp_screen_own().req_cols = 22;
    cmd_col_minus(nullptr);
    EXPECT_EQ(message(), "22 Columns Is Minimum");
    cmd_row_minus(nullptr);
    EXPECT_EQ(message(), "98 Rows Requested");
}

// Both values must be whole and in range, rows 2 to 99 and columns 22 to 999. The value 1e30 does
// not fit an int, so it must be refused rather than cut down to one that looks valid.
TEST_F(GeometryTest, SetdsTakesOnlyWholeSizesInRange) {
    struct Case {
        double rows, cols;
        ErrorCode want;
    } cases[] = {{8, 22.5, E_INVALID_DATA}, {100, 22, E_INVALID_DATA}, {1, 22, E_INVALID_DATA},
                 {8, 21, E_INVALID_DATA},   {8, 1000, E_INVALID_DATA}, {1e30, 22, E_INVALID_DATA},
                 {10, 40, E_NONE}};
    for (const Case &c : cases) {
        push({re(c.rows), re(c.cols)});
        EXPECT_EQ(cmd_setds(nullptr), c.want) << c.rows << " " << c.cols;
    }
    // Only the last case may reach the host; the six refused ones leave no trace.
    EXPECT_EQ(host_double_resize_calls, 1);
    EXPECT_EQ(disp_screen().req_rows, 10);
    EXPECT_EQ(disp_screen().req_cols, 40);
    EXPECT_EQ(message(), "10 Rows 40 Cols Req");

    // The message from the accepted case is still there and would hide whether the next command
    // adds one.
    disp_clear_messages();
    eng_set_running(true);
    push({re(5), re(30)});
    EXPECT_EQ(cmd_setds(nullptr), E_NONE);
    eng_set_running(false);
    EXPECT_EQ(message(), "");  // a running program resizes silently
    EXPECT_EQ(host_double_resize_cols, 30);
}

// 30 columns give 6 * 30 - 1 = 179 pixels and 4 rows give 32. GETDS leaves the columns in X and
// the rows in Y, the order in which SETDS takes them.
TEST_F(GeometryTest, WidthHeightAndGetdsReportTheActualSize) {
    resize(4, 30);
    cmd_width(nullptr);
    EXPECT_EQ(x_text(), "179.0000");
    cmd_height(nullptr);
    EXPECT_EQ(x_text(), "32.0000");
    // The request now differs from the real 4 rows, so an answer of 9 would show that the wrong
    // field was read.
    disp_screen_own().req_rows = 9;  // asked for, not yet given
    cmd_getds(nullptr);
    EXPECT_EQ(x_text(), "30.0000");
    EXPECT_EQ(text_of(stack_y()), "4.0000");
}

TEST_F(GeometryTest, TogglesAndTheirMemoryClearDefaults) {
    struct Toggle {
        ErrorCode (*cmd)(CommandArg *);
        bool *state;
    } toggles[] = {{cmd_header, &disp_modes_own().header_on},   {cmd_ltop, &disp_modes_own().ltop_on},
                   {cmd_atop, &disp_modes_own().atop_on},       {cmd_hflags, &disp_modes_own().header_flags_on},
                   {cmd_hpolar, &disp_modes_own().header_polar_on}, {cmd_stk, &disp_modes_own().stk_in_editor}};
    // Compared with the state found, not a fixed value, so the test does not depend on how each
    // toggle starts.
    for (const Toggle &t : toggles) {
        bool before = *t.state;
        t.cmd(nullptr);
        EXPECT_NE(*t.state, before);
        t.cmd(nullptr);
        EXPECT_EQ(*t.state, before);
    }
    cmd_1line(nullptr);
    EXPECT_FALSE(disp_modes().stack_multiline);
    // Called twice because NLINE sets the mode; if it toggled, the second call would switch it off
    // again.
    cmd_nline(nullptr);
    cmd_nline(nullptr);
    EXPECT_TRUE(disp_modes().stack_multiline);
    // Both are moved off their defaults first, one each way, so that the reset has something to
    // undo.
    disp_modes_own().header_on = false;
    disp_modes_own().ltop_on = true;
    disp_reset_layout();
    EXPECT_TRUE(disp_modes().header_on && disp_modes().stack_multiline);
    EXPECT_FALSE(disp_modes().ltop_on || disp_modes().atop_on || disp_modes().header_flags_on || disp_modes().header_polar_on || disp_modes().stk_in_editor);
}

// The table is matched by position: names[i] must be the command of binding i, so reordering the
// table means reordering this list.
TEST_F(GeometryTest, HandlersAreBoundToTheirCommandNames) {
    const char *names[] = {"WIDTH", "HEIGHT", "HEADER", "ROW+",  "ROW-",   "COL+",
                           "COL-",  "GETDS",  "SETDS",  "1LINE", "NLINE", "LTOP",
                           "ATOP",  "HFLAGS", "HPOLAR", "STK"};
    ASSERT_EQ(geometry_command_binding_count, 16);
    for (int i = 0; i < 16; i++) {
        int n = key_find_command_by_name(names[i], static_cast<int>(std::strlen(names[i])));
        EXPECT_EQ(n, geometry_command_bindings[i].command) << names[i];
    }
}

// Draws the header over a real directory tree. The size and layout are set here, so that each test
// starts with 8 rows, an empty bitmap and the default toggles.
class HeaderTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        disp_set_size(8, 22);
        disp_clear();
        disp_reset_layout();
        flag_set(FLAG_DECIMAL_POINT);
    }
    static std::string right_text() { return screen_small_text(disp_screen().width / 2, disp_screen().width, -2); }
    // The text band starts two pixel rows above the display and covers y -2 to 5. Pixels outside
    // the bitmap read as 0, hence blank, and the band ends just above the rule on row 6.
    static std::string path_text() { return screen_small_text(0, disp_screen().width, -2); }
};

TEST_F(HeaderTest, NeedsHeaderOnAndFourRows) {
    EXPECT_TRUE(disp_draw_header());
    disp_modes_own().header_on = false;
    EXPECT_FALSE(disp_draw_header());
    disp_modes_own().header_on = true;
    disp_set_size(3, 22);
    EXPECT_FALSE(disp_draw_header());
}

// The rule must span the full width. The second draw follows without a clear, so the longer path
// also has to replace the old one.
TEST_F(HeaderTest, PathOfTheCurrentDirectoryAndItsRule) {
    dir_set_current(home);
    ASSERT_TRUE(disp_draw_header());
    EXPECT_EQ(path_text(), "{ HOME }");
    for (int x = 0; x < disp_screen().width; x++) ASSERT_EQ(disp_get_pixel(x, 6), 1);
    dir_set_current(t);  // HOME / S / T
    disp_draw_header();
    EXPECT_EQ(path_text(), "{ HOME S T }");
}

TEST_F(HeaderTest, FlagsPolarAndWordSize) {
    dir_set_current(home);
    disp_modes_own().header_flags_on = disp_modes_own().header_polar_on = true;
    // The flag numbers are drawn without separators, so 1, 3 and 10 read as "1310".
    flag_set(1); flag_set(3); flag_set(10);
    disp_draw_header();
    EXPECT_EQ(screen_small_text(60, disp_screen().width, -2), "1310");
    // These flags are cleared so that their digits do not run into the status text checked next.
    // Flag 73 accounts for the code {23}, and the open BASE menu brings in the word size and its
    // modes.
    flag_clear(1); flag_clear(3); flag_clear(10);
    flag_set(73);
    flag_set(FLAG_SIGNED); flag_set(FLAG_WRAP);
    base_set_word_size(36);
    menu_state_own().levels[MENU_LEVEL_APP] = MENUID_BASE;
    disp_draw_header();
    EXPECT_EQ(screen_small_text(50, disp_screen().width, -2), "{23} WS: 36 S WRAP");
    // Closes the level that was set by hand above.
    menu_state_own().levels[MENU_LEVEL_APP] = -1;
}

// The formatter returns the length, which is used to build each string. BEGIN counts only as a
// real: 0 gives END and 1 gives BEGIN, while 2 or the string "1" gives N/A, as a missing variable
// does.
TEST_F(HeaderTest, TvmStatus) {
    dir_set_current(home);
    char buf[50];
    EXPECT_EQ(std::string(buf, disp_format_tvm_status(buf, sizeof buf)), "P/YR: N/A N/A");
    put(home, "P/YR", val_new_real(R(12)));
    put(home, "BEGIN", val_new_real(R(0)));
    EXPECT_EQ(std::string(buf, disp_format_tvm_status(buf, sizeof buf)), "P/YR: 12 END");
    put(home, "BEGIN", val_new_real(R(2)));
    EXPECT_EQ(std::string(buf, disp_format_tvm_status(buf, sizeof buf)), "P/YR: 12 N/A");
    put(home, "BEGIN", val_new_string("1", 1));
    EXPECT_EQ(std::string(buf, disp_format_tvm_status(buf, sizeof buf)), "P/YR: 12 N/A");
    put(home, "BEGIN", val_new_real(R(1)));
    EXPECT_EQ(std::string(buf, disp_format_tvm_status(buf, sizeof buf)), "P/YR: 12 BEGIN");
}

// Eight more levels of seven letters cannot fit in 131 pixels. The start is replaced by the
// ellipsis, code 26, so the current directory and the closing brace stay visible.
TEST_F(HeaderTest, DeepPathLosesItsBeginningNotItsBrace) {
    Directory *d = t;
    for (int i = 0; i < 8; i++) d = add_subdir(d, "LONGNAM");
    dir_set_current(d);
    disp_draw_header();
    std::string shown = path_text();
    EXPECT_EQ(shown.substr(0, 4), "{26}");
    EXPECT_EQ(shown.substr(shown.size() - 9), "LONGNAM }");
}

}  // namespace
