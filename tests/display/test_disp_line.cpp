// Lines: the analyser's rounding, clipping and early stop, as pixel art.
#include "display/display_fixture.h"

using DispLine = DisplayTest;

TEST_F(DispLine, ShallowLineRoundsHalfAwayFromZero) {
    disp_draw_line(0, 0, 4, 2);  // minor values 0.5 and 1.5 round up
    EXPECT_EQ(screen_art(0, 0, 6, 4),
              "#.....\n"
              ".##...\n"
              "...##.\n"
              "......\n");
    EXPECT_EQ(lit_pixels(), 5);
}

TEST_F(DispLine, EndPointsInEitherOrderDrawTheSameLine) {
    disp_draw_line(4, 2, 0, 0);
    EXPECT_EQ(screen_art(0, 0, 6, 4),
              "#.....\n"
              ".##...\n"
              "...##.\n"
              "......\n");
}

TEST_F(DispLine, SteepLineRunsAlongY) {
    disp_draw_line(1, 0, 3, 5);  // y-major: x steps by 0.4
    EXPECT_EQ(screen_art(0, 0, 5, 6),
              ".#...\n"
              ".#...\n"
              "..#..\n"
              "..#..\n"
              "...#.\n"
              "...#.\n");
}

TEST_F(DispLine, ClipsAtTheLeftEdge) {
    disp_draw_line(-10, 5, 10, 5);
    EXPECT_EQ(lit_pixels(), 11);
    for (int x = 0; x <= 10; x++) EXPECT_EQ(disp_get_pixel(x, 5), 1) << x;
}

TEST_F(DispLine, SinglePointAndLinesOffTheDisplay) {
    disp_draw_line(3, 3, 3, 3);
    EXPECT_EQ(lit_pixels(), 1);
    EXPECT_EQ(disp_get_pixel(3, 3), 1);
    disp_clear();
    disp_draw_line(-20, 0, -5, 10);   // entirely left
    disp_draw_line(140, 0, 200, 10);  // entirely right
    disp_draw_line(0, -50, 100, -10); // entirely above
    EXPECT_EQ(lit_pixels(), 0);
}

TEST_F(DispLine, LongLineFarOutsideStaysInsideTheBitmap) {
    // Starts far left and above; the part inside is drawn, the walk ends at the edge.
    disp_draw_line(-100000, -100000, 100000, 100000);
    for (int i = 0; i < 64; i++) EXPECT_EQ(disp_get_pixel(i, i), 1) << i;
    EXPECT_EQ(lit_pixels(), 64);
    disp_clear();
    disp_draw_line(0, 63, 130, -2000);  // leaves through the top
    EXPECT_EQ(disp_get_pixel(0, 63), 1);
    EXPECT_GT(lit_pixels(), 0);
    disp_flush();
    EXPECT_TRUE(screen_mirror.matches_engine());
}
