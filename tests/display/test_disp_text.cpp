// Large-font cells, the block cursor, and small-font text with its ellipsis.
#include "display/display_fixture.h"

#include "display/font_large.h"
#include "display/font_small.h"

using DispText = DisplayTest;

// Row 0 is reused every 22 codes, so from code 22 on each glyph lands on an older one and reads
// back only if drawing also clears the pixels the new glyph leaves blank.
TEST_F(DispText, EveryLargeGlyphReadsBack) {
    for (int code = 0; code < 256; code++) {
        disp_draw_char(code % 22, 0, code);
        // Codes 0 to 137 have glyphs of their own; from 138 on, 128 is taken off, so 138 reads
        // back as 10 and 255 as 127.
        int want = code >= 138 ? code - 128 : code;
        EXPECT_EQ(screen_cell_code(code % 22, 0), want) << code;
    }
}

TEST_F(DispText, HighCodesFoldByMinus128) {
    disp_draw_char(0, 0, 200);
    disp_draw_char(1, 0, 138);
    EXPECT_EQ(screen_cell_code(0, 0), 'H');
    EXPECT_EQ(screen_cell_code(1, 0), 10);
    EXPECT_EQ(std::memcmp(disp_large_glyph(200), disp_large_glyph('H'), 5), 0);
}

TEST_F(DispText, CharLeavesTheGapColumnAndMarksFiveColumns) {
    // The dark strip covers cells 0 and 1 of row 1, and the flush empties the dirty rectangle, so
    // what is marked afterwards comes from the one character.
    disp_fill_rect(0, 8, 12, 8, true);
    disp_flush();
    disp_draw_char(1, 1, ' ');
    // The cell at column 1 starts at x = 6; the space wipes its five glyph columns 6 to 10, while
    // the gap column 11 keeps its old pixels.
    EXPECT_EQ(screen_art(0, 8, 12, 8),
              "######.....#\n"
              "######.....#\n"
              "######.....#\n"
              "######.....#\n"
              "######.....#\n"
              "######.....#\n"
              "######.....#\n"
              "######.....#\n");
    ASSERT_TRUE(disp_screen().dirty.valid);
    EXPECT_EQ(disp_screen().dirty.left, 6);
    // The right and bottom bounds are exclusive: columns 6 to 10 and rows 8 to 15 are marked.
    EXPECT_EQ(disp_screen().dirty.right, 11);
    EXPECT_EQ(disp_screen().dirty.top, 8);
    EXPECT_EQ(disp_screen().dirty.bottom, 16);
}

TEST_F(DispText, CellsOutsideTheDisplayAreSkipped) {
    disp_draw_char(-1, 0, 'A');
    disp_draw_char(22, 0, 'A');
    disp_draw_char(0, 8, 'A');
    disp_draw_char(0, -1, 'A');
    EXPECT_FALSE(disp_screen().dirty.valid);
    EXPECT_EQ(lit_pixels(), 0);
    disp_draw_text(-2, 0, "ABCD", 4);  // A and B fall left of column 0
    EXPECT_EQ(screen_row_text(0), "CD");
}

TEST_F(DispText, TextIsCutAtTheLastColumn) {
    const char *text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    disp_draw_text(0, 2, text, 30);
    EXPECT_EQ(screen_row_text(2), "ABCDEFGHIJKLMNOPQRSTUV");
    // The literal is split because a hex escape takes in every hex digit after it, so the 1 would
    // join \x80. Code 128 is below the folding range and reads back as {128}.
    disp_draw_text(0, 3, "x\x80" "1.5000", 8);
    EXPECT_EQ(screen_row_text(3), "x{128}1.5000");
}

TEST_F(DispText, GivenGlyphsArePixelExact) {
    disp_draw_char(0, 0, 6);
    disp_draw_char(1, 0, 26);
    disp_draw_char(2, 0, 31);
    disp_draw_char(3, 0, '^');
    // Cells of 6 columns: the triangle, the ellipsis, the block, the arrow.
    EXPECT_EQ(screen_art(0, 0, 24, 8),
              "##..................#...\n"
              "###................###..\n"
              "####........#####.#.#.#.\n"
              "#####.......#####...#...\n"
              "####........#####...#...\n"
              "###...#.#.#.#####...#...\n"
              "##....#.#.#.........#...\n"
              "........................\n");
}

TEST_F(DispText, BlockCursorFillsSevenRows) {
    disp_draw_char(2, 1, 'W');
    // The block replaces the W below it rather than inverting it: columns 12 to 16 and rows 8 to
    // 14 are solid, the gap column and the last row stay clear.
    disp_draw_block_cursor(2, 1);
    EXPECT_EQ(screen_art(12, 8, 6, 8),
              "#####.\n#####.\n#####.\n#####.\n#####.\n#####.\n#####.\n......\n");
    EXPECT_EQ(disp_screen().dirty.left, 12);
    EXPECT_EQ(disp_screen().dirty.right, 17);
}

TEST_F(DispText, SmallWidthSumsGlyphsAndGaps) {
    EXPECT_EQ(disp_small_text_width("", 0), 0);
    EXPECT_EQ(disp_small_text_width("I", 1), 1);
    // Glyph widths plus one pixel between neighbours and none after the last: 16 + 4 = 20 for
    // ENTER.
    EXPECT_EQ(disp_small_text_width("ENTER", 5), 3 + 4 + 3 + 3 + 3 + 4);
    EXPECT_EQ(disp_small_text_width("\x18", 1), 3);        // exponent sign = E
    EXPECT_EQ(disp_small_text_width("\x80\xC9", 2), 1 + 1 + 1);  // narrow colon, 201 & 127 = I
}

// The measuring rules on one text, "ABCDE" (15 + 4 = 19 pixels wide).
TEST_F(DispText, SmallTextFitsOrIsCutWithTheEllipsis) {
    struct Case {
        int width;
        bool keep_end, right;
        int used;
        const char *read;  // decoded from the drawn pixels
        int x;             // where the text starts
    } cases[] = {
        {19, false, false, 19, "ABCDE", 0},     // exactly the width: drawn whole
        {18, false, false, 17, "ABC{26}", 0},   // one pixel short: 5 + 3 * 4
        {18, true, false, 17, "{26}CDE", 0},    // keep the end: the ellipsis first
        {18, false, true, 17, "ABC{26}", 1},    // right-aligned in 18 from x = 0
        {9, false, false, 9, "A{26}", 0},
        {8, false, false, 5, "{26}", 0},        // the ellipsis alone
        {4, false, false, 0, "", 0},            // not even the ellipsis fits
    };
    for (const Case &c : cases) {
        disp_clear();
        // The call takes right before keep_end, the reverse of the struct's order. Room 9 holds A,
        // a gap and the ellipsis, 3 + 1 + 5; room 8 leaves only the ellipsis.
        int used = disp_draw_small_text(0, 16, "ABCDE", 5, c.width, c.right, c.keep_end, false);
        EXPECT_EQ(used, c.used) << c.width;
        EXPECT_EQ(screen_small_text(0, disp_screen().width, 16), c.read) << c.width;
        int first = 0;
        // Finds the leftmost lit column; right alignment puts it at 18 - 17 = 1.
        while (first < disp_screen().width && screen_art(first, 16, 1, 8).find('#') == std::string::npos) {
            first++;
        }
        if (c.used > 0) {
            EXPECT_EQ(first, c.x) << c.width;
        }
    }
}

TEST_F(DispText, SmallTextWritesOnlyOnesAndMarksNothing) {
    disp_fill_rect(0, 0, 20, 8, true);
    disp_flush();
    int used = disp_draw_small_text(2, 0, "HI", 2, 20, false, false, true);
    EXPECT_EQ(used, 5);
    EXPECT_FALSE(disp_screen().dirty.valid);
    EXPECT_EQ(screen_small_text(0, 20, 0, false), "HI");
    // Set mode on the dark background changes nothing.
    disp_fill_rect(0, 8, 20, 8, true);
    disp_draw_small_text(2, 8, "HI", 2, 20, false, false, false);
    std::string dark_row = std::string(20, '#') + "\n";
    std::string all_dark;
    for (int i = 0; i < 8; i++) all_dark += dark_row;
    EXPECT_EQ(screen_art(0, 8, 20, 8), all_dark);
}

// The text is laid across the top left corner and then the bottom right one. Capitals use glyph
// rows 2 to 6, so at y = -3 only rows 3 to 6 show, and at y = 60 only rows 2 and 3, on the last
// two lines of the display.
TEST_F(DispText, SmallTextClipsAtTheBitmapEdges) {
    disp_draw_small_text(-2, -3, "MW", 2, 50, false, false, false);
    disp_draw_small_text(128, 60, "MW", 2, 50, false, false, false);
    EXPECT_GT(lit_pixels(), 0);
    EXPECT_EQ(disp_screen().bitmap[disp_screen().bytes_per_line - 1] & 0xF8, 0);  // padding untouched
}

TEST_F(DispText, SmallDecoderReadsLabels) {
    const char *labels[] = {"ENTR", "DEG", "x:1.5", "GRAD", "Wm{}0O1lI|", "A B", "\x05+-\x0e"};
    for (const char *label : labels) {
        disp_clear();
        int n = static_cast<int>(std::strlen(label));
        disp_draw_small_text(3, 40, label, n, 120, false, false, false);
        std::string want;
        for (int i = 0; i < n; i++) {
            unsigned char ch = static_cast<unsigned char>(label[i]);
            if (ch >= 32 && ch < 127) want += static_cast<char>(ch);
            else want.append("{").append(std::to_string(ch)).append("}");
        }
        EXPECT_EQ(screen_small_text(0, disp_screen().width, 40), want);
    }
}

TEST(SmallFontData, WidthsOffsetsAndSharing) {
    // tools/gen_fonts.py checks every width against the table; here a few
    // that stand out, so that a hand edit of the generated data shows.
    struct {
        int code, width;
    } widths[] = {{2, 6}, {'I', 1}, {'M', 5}, {'W', 5}, {'G', 4}, {'l', 2}, {128, 1}, {130, 5}};
    for (auto [code, want] : widths) {
        int w;
        disp_small_glyph(code, &w);
        EXPECT_EQ(w, want) << code;
    }
    EXPECT_EQ(small_font_offsets[0], 0);
    // The entry after the last glyph's is the end of the column data, so a glyph's width is the
    // difference between its own offset and the next one.
    EXPECT_EQ(small_font_offsets[SMALL_FONT_GLYPHS], 454);
    EXPECT_EQ(small_font_map[24], small_font_map['E']);
    EXPECT_EQ(small_font_map[128], small_font_map[':']);
    int w;
    EXPECT_EQ(disp_small_glyph(200, &w), disp_small_glyph(72, &w));
    // Rows: nothing in row 0; capitals and digits in rows 2-6 only.
    for (int i = 0; i < SMALL_FONT_COLUMNS; i++) EXPECT_EQ(small_font_columns[i] & 1, 0) << i;
    for (int code : {'A', 'M', 'W', 'Z', '0', '8'}) {
        const uint8_t *g = disp_small_glyph(code, &w);
        // Bit n of a column byte is row n, so 0x7C, bits 2 to 6, is the whole range a capital or
        // digit may use.
        for (int j = 0; j < w; j++) EXPECT_EQ(g[j] & ~0x7C, 0) << code;
    }
    // The selection mark: a 3 x 3 square in rows 3-5.
    const uint8_t *mark = disp_small_glyph(31, &w);
    for (int j = 0; j < 3; j++) EXPECT_EQ(mark[j], 0x38);
}

// Drawn text is read back from pixels, so two equal glyphs could not be told apart. Small-font
// codes that share a glyph do it through small_font_map, and the column data holds that glyph
// once.
TEST(FontData, GlyphsAreDistinctApartFromTheSharings) {
    for (int a = 0; a < LARGE_FONT_GLYPHS; a++)
        for (int b = a + 1; b < LARGE_FONT_GLYPHS; b++)
            EXPECT_NE(std::memcmp(&large_font[5 * a], &large_font[5 * b], 5), 0) << a << " " << b;
    for (int a = 0; a < SMALL_FONT_GLYPHS; a++) {
        for (int b = a + 1; b < SMALL_FONT_GLYPHS; b++) {
            int wa = small_font_offsets[a + 1] - small_font_offsets[a];
            int wb = small_font_offsets[b + 1] - small_font_offsets[b];
            // The width is compared first, so memcmp never runs past the narrower glyph, and a
            // glyph that is only the beginning of a wider one counts as different.
            bool same = wa == wb && std::memcmp(&small_font_columns[small_font_offsets[a]],
                                                &small_font_columns[small_font_offsets[b]],
                                                wa) == 0;
            EXPECT_FALSE(same) << a << " " << b;
        }
    }
}
