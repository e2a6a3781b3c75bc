// The bitmap, its geometry, the dirty rectangle and the pixel primitives.
#include "display/display_fixture.h"

#include "display/disp_append.h"
#include "display/disp_own.h"

using DispGeometry = DisplayTest;

// The last cell needs no gap, so the width is 6 * cols - 1: 22 columns give 131 pixels, which
// round up to 17 bytes. The height is 8 * rows.
TEST_F(DispGeometry, SizesFollowRowsAndColumns) {
    struct Case {
        int rows, cols;
        int want_rows, want_cols, width, height, bpl;
    } cases[] = {
        {1, 10, 2, 22, 131, 16, 17},     // raised to the minimum
        {8, 22, 8, 22, 131, 64, 17},
        {4, 30, 4, 30, 179, 32, 23},
        {2, 999, 2, 999, 5993, 16, 750},
        {99, 999, 99, 999, 5993, 792, 750},
        {500, 5000, 99, 999, 5993, 792, 750},  // a damaged request is capped
    };
    for (const Case &c : cases) {
        // Makes the next call a real change, since disp_set_size returns false when the size stays
        // the same.
        disp_set_size(3, 23);  // a size none of the cases has
        EXPECT_TRUE(disp_set_size(c.rows, c.cols)) << c.rows << "x" << c.cols;
        EXPECT_EQ(disp_screen().rows, c.want_rows);
        EXPECT_EQ(disp_screen().cols, c.want_cols);
        EXPECT_EQ(disp_screen().width, c.width);
        EXPECT_EQ(disp_screen().height, c.height);
        EXPECT_EQ(disp_screen().bytes_per_line, c.bpl);
        EXPECT_EQ(disp_screen().bytes_per_line, (6 * disp_screen().cols + 6) / 8);
    }
}

// The pointer is compared as well as the pixel: an unchanged size must neither reallocate nor
// clear.
TEST_F(DispGeometry, SameSizeKeepsTheBitmapAndItsContents) {
    disp_set_pixel(5, 5);
    uint8_t *before = disp_screen().bitmap;
    EXPECT_FALSE(disp_set_size(8, 22));
    EXPECT_EQ(disp_screen().bitmap, before);
    EXPECT_EQ(disp_get_pixel(5, 5), 1);
}

TEST_F(DispGeometry, NewBitmapIsClearedPaddingIncluded) {
    // Dirty every byte, padding bits past the width included, then resize.
    std::memset(disp_screen().bitmap, 0xFF, static_cast<size_t>(disp_screen().height) * disp_screen().bytes_per_line);
    ASSERT_TRUE(disp_set_size(4, 30));
    for (int i = 0; i < disp_screen().height * disp_screen().bytes_per_line; i++) ASSERT_EQ(disp_screen().bitmap[i], 0) << i;
}

// The special graphics value of message_rows is reset to 0 by a resize, while an ordinary count
// such as 2 is kept.
TEST_F(DispGeometry, ResizeEndsGraphicsAndForgetsTheDirtyRectangle) {
    disp_set_pixel(0, 0);
    disp_screen_own().message_rows = MESSAGE_ROWS_GRAPHICS;
    ASSERT_TRUE(disp_set_size(4, 30));
    EXPECT_EQ(disp_screen().message_rows, 0);
    EXPECT_FALSE(disp_screen().dirty.valid);
    disp_screen_own().message_rows = 2;
    ASSERT_TRUE(disp_set_size(8, 22));
    EXPECT_EQ(disp_screen().message_rows, 2);
}

using DispPixels = DisplayTest;

// x 8 is bit 0 of byte 1. x 7 on row 1 is bit 7 of that row's first byte, at offset
// bytes_per_line.
TEST_F(DispPixels, LeastSignificantBitIsLeftmost) {
    disp_set_pixel(8, 0);
    EXPECT_EQ(disp_screen().bitmap[1], 0x01);
    disp_set_pixel(7, 1);
    EXPECT_EQ(disp_screen().bitmap[disp_screen().bytes_per_line], 0x80);
    EXPECT_EQ(lit_pixels(), 2);
}

TEST_F(DispPixels, OutsideTheBitmapNothingHappens) {
    // x 131 is the telling case: a row has 17 bytes, or 136 bits, so the bit exists in memory but
    // lies past the width and has to be refused.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {131, 0}, {0, 64}, {200, 200}}) {
        disp_set_pixel(x, y);
        disp_put_pixel(x, y, true);
        EXPECT_EQ(disp_get_pixel(x, y), 0);
    }
    EXPECT_FALSE(disp_screen().dirty.valid);
    EXPECT_EQ(lit_pixels(), 0);
    // The padding bits of the last byte of a row stay clear.
    EXPECT_EQ(disp_screen().bitmap[disp_screen().bytes_per_line - 1], 0);
}

// disp_put_pixel changes the bitmap only, so its caller has to mark the area or the next flush
// will not send it. The right and bottom edges are exclusive: pixel (3, 4) gives 4 and 5.
TEST_F(DispPixels, SetPixelMarksPutPixelDoesNot) {
    disp_put_pixel(3, 4, true);
    EXPECT_EQ(disp_get_pixel(3, 4), 1);
    EXPECT_FALSE(disp_screen().dirty.valid);
    disp_put_pixel(3, 4, false);
    EXPECT_EQ(disp_get_pixel(3, 4), 0);
    disp_set_pixel(3, 4);
    ASSERT_TRUE(disp_screen().dirty.valid);
    EXPECT_EQ(disp_screen().dirty.left, 3);
    EXPECT_EQ(disp_screen().dirty.top, 4);
    EXPECT_EQ(disp_screen().dirty.right, 4);
    EXPECT_EQ(disp_screen().dirty.bottom, 5);
}

// The request covers x -3 to 2 and y 60 to 69. Clipped to the 64-row display it is 3 by 4 pixels,
// and the dirty rectangle must be that size, not the requested one.
TEST_F(DispPixels, FillRectClipsAndMarksTheClippedRectangle) {
    disp_fill_rect(-3, 60, 6, 10, true);  // x 0..2, y 60..63
    EXPECT_EQ(lit_pixels(), 3 * 4);
    EXPECT_EQ(disp_get_pixel(2, 63), 1);
    EXPECT_EQ(disp_get_pixel(3, 63), 0);
    EXPECT_EQ(disp_screen().dirty.left, 0);
    EXPECT_EQ(disp_screen().dirty.top, 60);
    EXPECT_EQ(disp_screen().dirty.right, 3);
    EXPECT_EQ(disp_screen().dirty.bottom, 64);
    disp_fill_rect(1, 61, 200, 200, false);
    EXPECT_EQ(lit_pixels(), 4 + 2);  // column 0, and row 60 of columns 1 and 2
}

TEST_F(DispPixels, FillRectClippedAwayMarksNothing) {
    // Left of the display entirely: clipping would leave a negative width.
    disp_fill_rect(-10, 0, 5, 8, true);
    disp_fill_rect(0, -20, 5, 8, true);
    disp_fill_rect(131, 0, 5, 8, true);
    disp_fill_rect(0, 64, 5, 8, true);
    // An empty rectangle inside the display must mark nothing either.
    disp_fill_rect(4, 4, 0, 3, true);
    EXPECT_FALSE(disp_screen().dirty.valid);
    EXPECT_EQ(lit_pixels(), 0);
    disp_flush();
    EXPECT_TRUE(screen_mirror.blits.empty());
}

// Text row 1 is pixel rows 8 to 15, so of the 64 full rows 56 remain, 131 * 56 pixels. The checks
// at rows 7, 8, 15 and 16 pin down both edges.
TEST_F(DispPixels, ClearRowClearsEightPixelRowsAndHidesTheCursor) {
    disp_fill_rect(0, 0, disp_screen().width, disp_screen().height, true);
    // Only the flag is set, no cursor is drawn; the test is that clearing a row turns it off.
    disp_screen_own().pixel_cursor.shown = true;
    disp_clear_row(1);
    EXPECT_FALSE(disp_screen().pixel_cursor.shown);
    EXPECT_EQ(lit_pixels(), disp_screen().width * (disp_screen().height - 8));
    EXPECT_EQ(disp_get_pixel(130, 7), 1);
    EXPECT_EQ(disp_get_pixel(130, 8), 0);
    EXPECT_EQ(disp_get_pixel(0, 15), 0);
    EXPECT_EQ(disp_get_pixel(0, 16), 1);
}

using DispDirty = DisplayTest;

// The result is the smallest rectangle around both marks: top min(10, 5), left min(20, 30), bottom
// max(12, 8), right max(25, 40). The blit is therefore 40 - 20 = 20 wide and 12 - 5 = 7 high, and
// includes pixels that neither mark covered.
TEST_F(DispDirty, MarksGrowOneRectangleAndFlushSendsIt) {
    disp_mark_dirty(10, 20, 12, 25);  // top, left, bottom, right
    disp_mark_dirty(5, 30, 8, 40);
    EXPECT_EQ(disp_screen().dirty.top, 5);
    EXPECT_EQ(disp_screen().dirty.left, 20);
    EXPECT_EQ(disp_screen().dirty.bottom, 12);
    EXPECT_EQ(disp_screen().dirty.right, 40);
    disp_flush();
    ASSERT_EQ(screen_mirror.blits.size(), 1u);
    const BlitRecord &b = screen_mirror.blits[0];
    EXPECT_EQ(b.x, 20);
    EXPECT_EQ(b.y, 5);
    EXPECT_EQ(b.width, 20);
    EXPECT_EQ(b.height, 7);
    EXPECT_FALSE(disp_screen().dirty.valid);
    disp_flush();  // nothing dirty: nothing sent
    EXPECT_EQ(screen_mirror.blits.size(), 1u);
}

// If the flushed rectangle were still joined in, top would be 0 and right 131.
TEST_F(DispDirty, FirstMarkAfterAFlushStartsAfresh) {
    disp_mark_dirty(0, 0, 64, 131);
    disp_flush();
    disp_mark_dirty(10, 10, 11, 11);
    EXPECT_EQ(disp_screen().dirty.top, 10);
    EXPECT_EQ(disp_screen().dirty.right, 11);
}

// A full repaint does not count as a flush: the dirty rectangle stays valid, so the next flush
// sends that area again.
TEST_F(DispDirty, RepaintAllSendsEverythingAndKeepsTheRectangle) {
    disp_set_pixel(1, 1);
    disp_repaint_all();
    ASSERT_EQ(screen_mirror.blits.size(), 1u);
    EXPECT_EQ(screen_mirror.blits[0].width, 131);
    EXPECT_EQ(screen_mirror.blits[0].height, 64);
    EXPECT_TRUE(disp_screen().dirty.valid);
}

// The mirror receives only what is flushed, so a drawing routine that changes a pixel without
// marking it shows up here as a difference. Lines, text, fills, a cleared row, the cursor and a
// full clear are each followed by a flush for that reason.
TEST_F(DispDirty, MirrorEqualsTheBitmapAfterEveryFlush) {
    disp_draw_line(0, 0, 130, 63);
    disp_flush();
    EXPECT_TRUE(screen_mirror.matches_engine());
    disp_draw_text(0, 3, "HELLO 123", 9);
    disp_fill_rect(100, 50, 20, 5, true);
    disp_flush();
    EXPECT_TRUE(screen_mirror.matches_engine());
    disp_clear_row(3);
    disp_draw_block_cursor(21, 7);
    disp_flush();
    EXPECT_TRUE(screen_mirror.matches_engine());
    disp_clear();
    disp_flush();
    EXPECT_TRUE(screen_mirror.matches_engine());
}

// Writing starts at buf + 1 so that both neighbours are visible: a stray write before or after the
// empty room would change "abcd". Needs no display, hence no fixture.
TEST(DispAppend, SizeZeroWritesNothing) {
    char buf[4] = {'a', 'b', 'c', 'd'};
    int pos = 0;
    disp_append_char(buf + 1, 0, &pos, 'x');  // a zero-room tail of a larger buffer
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    disp_append_char(buf + 1, -3, &pos, 'x');
    EXPECT_EQ(std::string(buf, 4), "abcd");
    pos = 0;
    // Three bytes do not fit in two, so the last place is taken by code 26, the ellipsis, instead
    // of "y".
    disp_append_bytes(buf, 2, &pos, "xyz", 3);
    EXPECT_EQ(std::string(buf, 2), std::string("x\x1a"));
}
