/*
 * Checks how menu keys look in the pixels at the bottom of the display and which kind each key
 * records as it is drawn. Labels go through menu_draw_key and are read back with menu_key_label,
 * while frames and gaps are compared pixel by pixel. A key takes as many pixels as the display has
 * text columns, so the same command name is shortened differently at 22, 23 and 30 columns.
 * Drawing also updates key_kinds, which menu_find_key_kind searches until disp_clear empties it.
 */
#include <cstring>

#include "core/command_table.h"
#include "display/display_fixture.h"
#include "display/menu_key_reader.h"
#include "display/menu_keys.h"
#include "display/menus.h"
#include "display/menus_own.h"

namespace {

class MenuKeyTest : public DisplayTest {
protected:
    // The label of key k read back from the pixels (light text on the cap).
    static std::string label(int k) { return menu_key_label(k); }
    static void draw_command(int k, int cmd, bool marked = false) {
        menu_draw_key(k, marked, true, command_table[cmd].name, command_table[cmd].name_length, false);
    }
};

TEST_F(MenuKeyTest, DroppableLettersByDisplayWidth) {
    // A cap is one pixel narrower than the column count. Letters go from inside a name as well as
    // from its end: at 22 columns ENTER loses its second E, at 23 it is whole.
    struct Case {
        const char *name;
        int cols;
        const char *shown;
    } cases[] = {
        {"ENTER", 22, "ENTR"},     {"AGRAPH", 22, "AGRA"},  {"NEWMAT", 22, "NEW"},
        {"NUMERIC", 22, "NUM"},    {"EXITALL", 22, "EXITA"}, {"ENTER", 23, "ENTER"},
        {"AGRAPH", 23, "AGRAP"},   {"NEWMAT", 23, "NEWM"},  {"WMEAN", 23, "WMEN"},
        {"AGRAPH", 30, "AGRAPH"},  {"EXITALL", 30, "EXITALL"}, {"DIR.FCN", 22, "DIR.FC"},
    };
    for (const Case &c : cases) {
        reset(8, c.cols);
        int cmd = key_find_command_by_name(c.name, static_cast<int>(std::strlen(c.name)));
        ASSERT_GE(cmd, 0) << c.name;
        draw_command(2, cmd);
        EXPECT_EQ(label(2), c.shown) << c.name << " on " << c.cols;
    }
}

TEST_F(MenuKeyTest, NullIsAnEmptyCapAndKeepsTheKind) {
    // A kind is planted first, so that finding 3 afterwards shows the key's kind was left alone.
    menu_state_own().key_kinds[0] = 3;
    draw_command(0, 43);
    for (int y = disp_screen().height - 7; y < disp_screen().height; y++)
        for (int x = 0; x < disp_screen().cols - 1; x++) EXPECT_EQ(bit(x, y), 1) << x << "," << y;
    EXPECT_EQ(bit(disp_screen().cols - 1, disp_screen().height - 1), 0);  // the gap between keys
    EXPECT_EQ(bit(0, disp_screen().height - 8), 0);              // the row above is not the key's
    EXPECT_EQ(menu_state().key_kinds[0], 3);
}

TEST_F(MenuKeyTest, HollowKeyIsAFrameWithDarkText) {
    menu_draw_key(1, false, false, "=", 1, true);
    int x0 = disp_screen().cols;
    EXPECT_EQ(bit(x0, disp_screen().height - 4), 1);          // the left edge of the frame
    EXPECT_EQ(bit(x0 + 1, disp_screen().height - 6), 0);      // the inside is clear
    // A glyph run on the frame's bottom row is set off by a clear pixel each side.
    menu_draw_key(2, false, false, "g[", 2, true);
    EXPECT_EQ(screen_art(2 * disp_screen().cols, disp_screen().height - 8, disp_screen().cols, 8),
              "......................\n"
              "#####################.\n"
              "#..........##.......#.\n"
              "#.......##.#........#.\n"
              "#......#.#.#........#.\n"
              "#.......##.#........#.\n"
              "#........#.##.......#.\n"
              "######.##.###########.\n");
}

TEST_F(MenuKeyTest, MarkFollowsTheLabelButNotInProgramMode) {
    int fix = key_find_command_by_name("FIX", 3);
    draw_command(0, fix, true);
    EXPECT_EQ(label(0), "FIX{31}");
    // The same marked key is drawn again; with flag 52 set the mark, glyph 31, is left out.
    flag_set(52);
    draw_command(0, fix, true);
    EXPECT_EQ(label(0), "FIX");
}

TEST_F(MenuKeyTest, ModeMarks) {
    int fix = key_find_command_by_name("FIX", 3), all = key_find_command_by_name("ALL", 3);
    int sci = key_find_command_by_name("SCI", 3);
    // Flags 40 and 41 choose the format: both clear is SCI, both set is ALL, 40 alone is FIX.
    EXPECT_TRUE(menu_cmd_is_marked(sci));
    flag_set(40); flag_set(41);
    EXPECT_FALSE(menu_cmd_is_marked(fix));
    EXPECT_TRUE(menu_cmd_is_marked(all));
    flag_clear(41);
    EXPECT_TRUE(menu_cmd_is_marked(fix));
    EXPECT_FALSE(menu_cmd_is_marked(key_find_command_by_name("SIN", 3)));
    EXPECT_FALSE(menu_cmd_is_marked(541));  // BEGIN with no variable "BEGIN"
    EXPECT_FALSE(menu_cmd_is_marked(542));
}

TEST_F(MenuKeyTest, KindsOfTheEditorRow) {
    const char *labels[6] = {"\020", "OLD", "^", "\016", "GOTO", "\017"};
    for (int k = 0; k < 6; k++)
        menu_draw_key(k, false, false, labels[k], static_cast<int>(std::strlen(labels[k])), false);
    // The kind follows from the label: codes 16, 14 and 15 and the caret each give one, OLD and
    // GOTO give 0.
    const int kinds[6] = {1, 0, 2, 4, 0, 3};
    for (int k = 0; k < 6; k++) EXPECT_EQ(menu_state().key_kinds[k], kinds[k]) << k;
    // The result is the key's number counted from 1, so 0 can mean that no key has the kind: kind
    // 4 sits at index 3 and gives 4.
    EXPECT_EQ(menu_find_key_kind(4), 4);
    EXPECT_EQ(menu_find_key_kind(5), 0);
    menu_draw_key(1, false, false, "DEL", 3, false);
    EXPECT_EQ(menu_find_key_kind(5), 2);
    disp_clear();
    EXPECT_EQ(menu_find_key_kind(1), 0);
}

}  // namespace
