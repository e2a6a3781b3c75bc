// Pixel primitives of the graphics commands: the pixel cursor, AGRAPH's
// drawing and the game of life.
#include "display/display_fixture.h"

using DispCursor = DisplayTest;

TEST_F(DispCursor, DrawsNinePixelsAndRestoresThem) {
    disp_set_pixel(10, 10);
    disp_set_pixel(12, 10);
    disp_set_pixel(20, 20);
    disp_flush();
    std::string before = screen_art(0, 0, 30, 30);
    disp_move_pixel_cursor(10, 11, true);
    EXPECT_TRUE(disp_screen().pixel_cursor.shown);
    EXPECT_EQ(screen_art(8, 9, 5, 5),
              "..#..\n"
              "..#.#\n"
              "#####\n"
              "..#..\n"
              "..#..\n");
    EXPECT_EQ(disp_screen().pixel_cursor.saved, 1u << 5);  // (x, y - 1) was set
    disp_flush();
    EXPECT_TRUE(screen_mirror.matches_engine());
    disp_move_pixel_cursor(20, 21, true);  // hides first, then moves
    EXPECT_EQ(disp_screen().pixel_cursor.saved, 1u << 5);
    disp_hide_pixel_cursor();
    EXPECT_EQ(screen_art(0, 0, 30, 30), before);
    EXPECT_FALSE(disp_screen().pixel_cursor.shown);
    disp_flush();
    EXPECT_TRUE(screen_mirror.matches_engine());
}

TEST_F(DispCursor, PositionsFarOutsideAreRefused) {
    disp_move_pixel_cursor(5, 5, true);
    disp_move_pixel_cursor(-3, 10, true);
    EXPECT_FALSE(disp_screen().pixel_cursor.shown);
    EXPECT_EQ(disp_screen().pixel_cursor.x, 5);
    EXPECT_EQ(lit_pixels(), 0);
    disp_move_pixel_cursor(-2, 10, true);  // only the right arm is inside
    EXPECT_EQ(disp_screen().pixel_cursor.x, -2);
    EXPECT_EQ(lit_pixels(), 1);
    EXPECT_EQ(disp_get_pixel(0, 10), 1);
    int x, y;
    EXPECT_TRUE(disp_get_pixel_cursor(&x, &y));
    EXPECT_EQ(x, 65);  // outside the bitmap: the centre is reported
    EXPECT_EQ(y, 32);
    disp_hide_pixel_cursor();
    EXPECT_EQ(lit_pixels(), 0);
    disp_flush();
    EXPECT_TRUE(screen_mirror.matches_engine());
}

using DispAgraph = DisplayTest;

static CalcReal r(double v) { return real_from_double(v); }

TEST_F(DispAgraph, ByteBecomesAColumnClippedAtTheTop) {
    disp_agraph(r(1), r(1), "\xFF", 1);
    EXPECT_EQ(screen_art(0, 0, 2, 9), "#.\n#.\n#.\n#.\n#.\n#.\n#.\n#.\n..\n");
    disp_clear();
    disp_agraph(r(1), r(-3), "\xFF", 1);  // bits 4-7 in rows 1-4
    EXPECT_EQ(lit_pixels(), 4);
    EXPECT_EQ(disp_get_pixel(0, 3), 1);
    EXPECT_EQ(disp_get_pixel(0, 4), 0);
    disp_clear();
    disp_agraph(r(0), r(1), "\xFF", 1);  // the byte falls left of the display
    EXPECT_EQ(lit_pixels(), 0);
    disp_agraph(r(0), r(1), "\xFF\x01", 2);
    EXPECT_EQ(lit_pixels(), 1);
    EXPECT_EQ(disp_get_pixel(0, 0), 1);
    disp_flush();
    EXPECT_TRUE(screen_mirror.matches_engine());
}

TEST_F(DispAgraph, CombineModesOfFlags34And35) {
    struct Case {
        bool f34, f35;
        const char *art;  // rows 0-2 of column 0 after drawing 0x05 over 0x03
    } cases[] = {
        {false, false, "#\n#\n#\n"},  // or
        {false, true, "#\n.\n#\n"},   // replace: the 0-bit clears
        {true, false, ".\n#\n.\n"},   // clear the 1-bits
        {true, true, ".\n#\n#\n"},    // invert
    };
    for (const Case &c : cases) {
        disp_clear();
        flag_put(34, c.f34);
        flag_put(35, c.f35);
        disp_fill_rect(0, 0, 1, 2, true);
        disp_set_pixel(0, 9);  // outside the 8 rows: replace leaves it
        disp_agraph(r(1), r(1), "\x05", 1);
        EXPECT_EQ(screen_art(0, 0, 1, 3), c.art) << c.f34 << c.f35;
        EXPECT_EQ(disp_get_pixel(0, 9), 1);
    }
}

TEST_F(DispAgraph, RoundsHalfAwayAndSurvivesHugeCoordinates) {
    disp_agraph(r(2.5), r(-5.5), "\x80", 1);  // column 3, row -6: bit 7 in row 1
    EXPECT_EQ(disp_get_pixel(2, 0), 1);
    EXPECT_EQ(lit_pixels(), 1);
    disp_clear();
    for (double big : {1e30, -1e30, 3e9, -3e9}) {
        disp_agraph(r(big), r(1), "\xFF", 1);
        disp_agraph(r(1), r(big), "\xFF", 1);
    }
    EXPECT_EQ(lit_pixels(), 0);
    disp_agraph(r(131), r(64), "\x01\x01", 2);  // the last pixel only
    EXPECT_EQ(lit_pixels(), 1);
    EXPECT_EQ(disp_get_pixel(130, 63), 1);
}

using DispLife = DisplayTest;

static void set_all(std::initializer_list<std::pair<int, int>> pixels) {
    for (auto [x, y] : pixels) disp_put_pixel(x, y, true);
}

TEST_F(DispLife, BlinkerTurnsAndIsolatedPixelsDie) {
    set_all({{40, 20}, {41, 20}, {42, 20}, {100, 50}});
    ASSERT_TRUE(disp_life_generation());
    EXPECT_EQ(screen_art(39, 18, 5, 5), ".....\n..#..\n..#..\n..#..\n.....\n");
    EXPECT_EQ(lit_pixels(), 3);
    EXPECT_FALSE(disp_screen().dirty.valid);
    EXPECT_TRUE(screen_mirror.matches_engine());  // repainted whole
}

TEST_F(DispLife, GliderMovesOneDiagonalStepInFourGenerations) {
    // Across a word boundary (x = 31 / 32) and a byte boundary.
    set_all({{31, 10}, {32, 11}, {30, 12}, {31, 12}, {32, 12}});
    std::string start = screen_art(29, 9, 6, 6);
    for (int i = 0; i < 4; i++) ASSERT_TRUE(disp_life_generation());
    EXPECT_EQ(screen_art(30, 10, 6, 6), start);
    EXPECT_EQ(lit_pixels(), 5);
}

TEST_F(DispLife, CornersHaveNoWrapAround) {
    set_all({{0, 0}, {1, 0}, {0, 1}, {1, 1}});  // a block stays
    set_all({{130, 63}, {129, 63}, {130, 62}});  // three in a corner become a block
    ASSERT_TRUE(disp_life_generation());
    EXPECT_EQ(lit_pixels(), 8);
    EXPECT_EQ(disp_get_pixel(129, 62), 1);
}

TEST_F(DispLife, PaddingBitsAreNeitherReadNorWritten) {
    // Garbage past the width (as a state file might hold) must not bring
    // the last column to life.
    for (int y = 0; y < disp_screen().height; y++) disp_screen().bitmap[y * disp_screen().bytes_per_line + 16] |= 0xF8;
    disp_put_pixel(130, 10, true);
    disp_put_pixel(130, 11, true);
    ASSERT_TRUE(disp_life_generation());
    EXPECT_EQ(lit_pixels(), 0);
    for (int y = 0; y < disp_screen().height; y++) EXPECT_EQ(disp_screen().bitmap[y * disp_screen().bytes_per_line + 16] & 0xF8, 0);
}

TEST_F(DispLife, WorksOnOddWidths) {
    reset(3, 23);  // 137 pixels, 18 bytes a row: not a whole number of words
    set_all({{136, 5}, {136, 6}, {136, 7}});
    ASSERT_TRUE(disp_life_generation());
    EXPECT_EQ(disp_get_pixel(135, 6), 1);
    EXPECT_EQ(disp_get_pixel(136, 6), 1);
    EXPECT_EQ(lit_pixels(), 2);
}
