// The printer-line renderer and the layout helpers, read back from what the
// host's print hook received: texts, alignment, double-wide and lower-case
// print, the dot bitmap, and the graphic print of the display.
#include "display/print_fixture.h"
#include "core/key_state_own.h"

#include <algorithm>

#include "core/entry.h"
#include "core/keys.h"
#include "display/disp_bitmap.h"
#include "display/disp_show.h"
#include "display/menu_user.h"
#include "display/print_lines.h"
#include "display/print_trace.h"
#include "display/screen_reader.h"
#include "memory/alpha.h"
#include "display/menus_own.h"

namespace {

using PrintLines = PrintTest;

// The dots of one glyph column byte of the display font, 8 rows from the top.
bool glyph_dot(int code, int column, int row) { return disp_large_glyph(code)[column] & (1 << row); }

// A line holds 24 characters, or 12 when double-wide; longer text is cut, not wrapped. In the
// recorded text a double-wide character is followed by an underscore and a double-wide blank is
// two blanks, so either width fills 24 places.
TEST_F(PrintLines, TextIsCutAlignedWidenedAndLowered) {
    struct Case {
        const char *what;
        std::string text;
        bool left;
        bool wide, lower;
        std::string sent;
    };
    // A hex escape takes in all hex digits that follow it, so "A\x8A" "B" is split to keep B out
    // of the escape. Lowering adds 0x20 and keeps bit 7, C1 becoming E1, while a newline, 0A, is
    // sent as 8A.
    const Case cases[] = {
        {"cut to 24", std::string(30, 'X'), true, false, false, std::string(24, 'X')},
        {"right-aligned", "ABCDE", false, false, false, blanks(19) + "ABCDE"},
        {"left-aligned", "ABCDE", true, false, false, "ABCDE"},
        {"double-wide", "AB C", true, true, false, "A_B_  C_"},
        {"double-wide cut to 12", std::string(14, 'Q'), true, true, false,
         [] { std::string s; for (int i = 0; i < 12; i++) s += "Q_"; return s; }()},
        {"double-wide right", "AB", false, true, false, blanks(20) + "A_B_"},
        {"lower case", "Mixed CASE 1", true, false, true, "mixed case 1"},
        {"lower case of a letter with bit 7", "\xC1", true, false, true, "\xE1"},
        {"newline glyph", "A\nB", true, false, false, "A\x8A" "B"},
        // Lower case changes letters only: the newline still prints as its glyph.
        {"newline glyph in lower case", "A\nB", true, false, true, "a\x8A" "b"},
        {"empty line", "", true, false, false, ""},
    };
    for (const Case &c : cases) {
        host_double_printed.clear();
        // Both logs are emptied, so the record count proves that one call sends exactly one line,
        // even when the text is empty.
        host_double_print_records.clear();
        flag_put(FLAG_PRINT_WIDE, c.wide);
        flag_put(FLAG_PRINT_LOWER, c.lower);
        print_line(c.text.data(), static_cast<int>(c.text.size()), c.left);
        ASSERT_EQ(host_double_print_records.size(), 1u) << c.what;
        const HostPrintRecord &r = host_double_print_records[0];
        EXPECT_FALSE(r.graphic) << c.what;
        EXPECT_EQ(r.text, c.sent) << c.what;
        // 24 cells of 6 dots without the gap after the last give 24 * 6 - 1 = 143. The height is 8
        // glyph rows and a blank row.
        EXPECT_EQ(r.width, 143) << c.what;
        EXPECT_EQ(r.height, 9) << c.what;
    }
    flag_clear(FLAG_PRINT_WIDE); flag_clear(FLAG_PRINT_LOWER);
    print_line(nullptr, 0, true);
    EXPECT_EQ(printed().back(), "") << "no text: an empty line";
}

// Rebuilds each expected dot from the font and compares the whole line, so stray dots in the gaps
// or past the text fail as well as missing ones.
TEST_F(PrintLines, BitmapHoldsTheGlyphsSixOrTwelveDotsApart) {
    print_line("A1", 2, true);
    const HostPrintRecord &r = host_double_print_records.back();
    ASSERT_EQ(r.dots.size(), 9u);
    for (int row = 0; row < 9; row++)
        for (int x = 0; x < 143; x++) {
            const int ch = x / 6, col = x % 6;
            // The tests on row, ch and col stand before glyph_dot because && stops at the first
            // false one; otherwise the lookup would run past the two characters or the 5 glyph
            // columns. Dot 7 gives ch 1, col 1: the second column of "1".
            const bool want = row < 8 && ch < 2 && col < 5 && glyph_dot("A1"[ch], col, row);
            ASSERT_EQ(r.dots[row][x] == '#', want) << "row " << row << " dot " << x;
        }
    flag_set(FLAG_PRINT_WIDE);
    print_line("W", 1, false);   // right-aligned: the 12th character
    const HostPrintRecord &w = host_double_print_records.back();
    for (int row = 0; row < 8; row++)
        for (int x = 0; x < 143; x++) {
            // Double-wide cells are 12 dots and each glyph column is printed twice, hence the
            // halving. The right-aligned W starts at dot 132, and dots 134 and 135 both show its
            // column 1.
            const int ch = x / 12, col = (x % 12) / 2;
            const bool want = ch == 11 && col < 5 && glyph_dot('W', col, row);
            ASSERT_EQ(w.dots[row][x] == '#', want) << "row " << row << " dot " << x;
        }
    EXPECT_EQ(w.dots[8], std::string(143, '.')) << "the separating row stays blank";
}

TEST_F(PrintLines, WrappedTextAndTextLines) {
    const std::string fifty(50, 'Z');
    // The false asks for right alignment, which is kept only when the text fits on one line: 50
    // characters become 24 + 24 + 2 with the rest at the left, while "AB" goes to the right.
    print_text_wrapped(fifty.data(), 50, false);
    EXPECT_EQ(printed(), (std::vector<std::string>{std::string(24, 'Z'), std::string(24, 'Z'), "ZZ"}))
        << "a text longer than a line ends left-aligned";
    host_double_printed.clear();
    print_text_wrapped("AB", 2, false);
    EXPECT_EQ(printed(), std::vector<std::string>{right("AB")});

    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // A newline separates lines, so one at the end leaves an empty last line and "\n\n" makes
    // three. After exactly 24 characters, a newline does not add an empty line to the break that
    // the width already calls for.
    const Case cases[] = {
        {"ab\n", {"ab", ""}},
        {fifty, {std::string(24, 'Z'), std::string(24, 'Z'), "ZZ"}},
        {"", {""}},
        {"one\ntwo", {"one", "two"}},
        {std::string(24, 'Y') + "\nN", {std::string(24, 'Y'), "N"}},
        {"\n\n", {"", "", ""}},
    };
    for (const Case &c : cases) {
        host_double_printed.clear();
        EXPECT_EQ(print_text_lines(c.text.data(), static_cast<int>(c.text.size())), E_NONE);
        EXPECT_EQ(printed(), c.lines) << c.text;
        EXPECT_EQ(print_annunciator(), 0);
    }
    // print_text_lines checks the printer flag itself and reports the error without sending a
    // line.
    flag_clear(FLAG_PRINTER);
    host_double_printed.clear();
    EXPECT_EQ(print_text_lines("ab", 2), E_PRINTING_IS_DISABLED);
    EXPECT_TRUE(printed().empty());
}

// Label and value share a line up to 24 characters together: 2 + 22 fits, 2 + 23 leaves one digit
// for the next line. A short value is pushed to the right edge, 2 + 19 + 3. Overflow is a plain
// run-on, so 4 + 44 fills two lines exactly.
TEST_F(PrintLines, LabelAndValueShareALineOrRunOn) {
    struct Case {
        std::string label, value;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"X=", std::string(22, '9'), {"X=" + std::string(22, '9')}},
        {"X=", std::string(23, '9'), {"X=" + std::string(22, '9'), "9"}},
        {"X=", "1.5", {"X=" + blanks(19) + "1.5"}},
        {"R10=", std::string(44, '7'), {"R10=" + std::string(20, '7'), std::string(24, '7')}},
    };
    for (const Case &c : cases) {
        host_double_printed.clear();
        print_label_value(c.label.data(), static_cast<int>(c.label.size()), c.value.data(),
                          static_cast<int>(c.value.size()));
        EXPECT_EQ(printed(), c.lines) << c.value.size();
    }
}

TEST_F(PrintLines, ValueWithATagInItsSixCharacterField) {
    struct Case {
        std::string value, tag;
        bool wide;
        std::vector<std::string> lines;
    };
    // The tag wants a blank and a field of 6, but the field shrinks before the line breaks. 17 + 1
    // + 6 = 24 keeps it whole; at 20 digits one blank is left, 20 + 1 + 3 = 24; at 21 the tag
    // moves to the next line. A longer value wraps first, and the tag joins its last part if there
    // is room: 6 + 15 + 3. Double-wide counts 12 places: 3 + 2 + 4 + 3.
    const Case cases[] = {
        {"1234567890", "***", false, {right("1234567890    ***")}},
        {"1", "SIN", false, {right("1    SIN")}},
        {"1", "STO 00", false, {right("1 STO 00")}},
        {std::string(17, '5'), "***", false, {std::string(17, '5') + "    ***"}},
        {std::string(20, '5'), "***", false, {std::string(20, '5') + " ***"}},
        {std::string(21, '5'), "***", false, {std::string(21, '5'), right("***")}},
        {std::string(30, '5'), "***", false, {std::string(24, '5'), "555555" + blanks(15) + "***"}},
        {std::string(24, '5'), "***", false, {std::string(24, '5'), blanks(21) + "***"}},
        {"12", "SIN", true, {blanks(6) + "1_2_        S_I_N_"}},
    };
    for (const Case &c : cases) {
        host_double_printed.clear();
        flag_put(FLAG_PRINT_WIDE, c.wide);
        print_value_with_tag(c.value.data(), static_cast<int>(c.value.size()), c.tag.data(),
                             static_cast<int>(c.tag.size()));
        EXPECT_EQ(printed(), c.lines) << c.value << " " << c.tag;
    }
}

// print_variable puts trouble into the line itself: a name without a variable prints <Unset>, and
// a value that cannot be formatted prints <Low Mem>, in both cases behind the usual label.
TEST_F(PrintLines, VariableAsNameAndValue) {
    store("ABC", real("1.5"));
    store("S", val_new_string("HELLO", 5));
    print_variable("ABC", 3);
    print_variable("S", 1);
    print_variable("NONE", 4);
    EXPECT_EQ(printed(), (std::vector<std::string>{lv("ABC=", "1.5000"), lv("S=", "\"HELLO\""),
                                                   lv("NONE=", "<Unset>")}));
    host_double_printed.clear();
    mem_fail_at(1);
    print_variable("S", 1);
    EXPECT_EQ(printed(), std::vector<std::string>{lv("S=", "<Low Mem>")});
}

// At 131 dots the display fits the 143-dot paper, so it is sent unturned, with dots[y][x] equal to
// the pixel at (x, y).
TEST_F(PrintLines, NarrowDisplayPrintsAsItIs) {
    ASSERT_EQ(disp_screen().width, 131);
    disp_clear();
    disp_set_pixel(0, 0);
    disp_set_pixel(130, 15);
    ASSERT_EQ(print_lcd(), E_NONE);
    const HostPrintRecord &r = host_double_print_records.back();
    EXPECT_TRUE(r.graphic);
    ASSERT_EQ(r.width, 131);
    ASSERT_EQ(r.height, disp_screen().height);
    for (int y = 0; y < disp_screen().height; y++)
        for (int x = 0; x < disp_screen().width; x++) ASSERT_EQ(r.dots[y][x] == '#', disp_get_pixel(x, y) != 0);
    // Two corner dots are checked by value, because the comparison above would also pass if
    // display and record were both blank.
    EXPECT_EQ(r.dots[0][0], '#');
    EXPECT_EQ(r.dots[15][130], '#');
}

// 25 columns make 25 * 6 - 1 = 149 dots, too wide for the paper, but the 16 rows fit across it.
// The record is therefore 16 wide and 149 high, and the pixel at (148, 0) becomes dot 0 of dot row
// 0.
TEST_F(PrintLines, WideDisplayIsTurnedRightEdgeFirst) {
    ASSERT_TRUE(disp_set_size(2, 25));
    ASSERT_EQ(disp_screen().width, 149);
    disp_clear();
    disp_draw_text(0, 0, "VORNAK PRINT 25 COLUMNS", 23);
    disp_draw_text(0, 1, "ROW TWO", 7);
    disp_set_pixel(148, 0);
    ASSERT_EQ(print_lcd(), E_NONE);
    const HostPrintRecord &r = host_double_print_records.back();
    EXPECT_TRUE(r.graphic);
    ASSERT_EQ(r.width, 16);
    ASSERT_EQ(r.height, 149);
    // Display row i, column j is dot i of dot row 148 - j.
    for (int j = 0; j < 149; j++)
        for (int i = 0; i < 16; i++)
            ASSERT_EQ(r.dots[148 - j][i] == '#', disp_get_pixel(j, i) != 0) << "row " << i << " col " << j;
    EXPECT_EQ(r.dots[0], "#...............") << "the rightmost column prints first";
    // Column 0 holds the left edge of "V" on row 0 and of "R" on row 1.
    std::string left(16, '.');
    // Dot row 148 is display column 0 read from top to bottom: text row 0 fills dots 0 to 7 and
    // text row 1 dots 8 to 15.
    for (int i = 0; i < 8; i++) {
        if (glyph_dot('V', 0, i)) left[i] = '#';
        if (glyph_dot('R', 0, i)) left[8 + i] = '#';
    }
    EXPECT_EQ(r.dots[148], left);
}

// Checks the turning against a drawn pattern instead of the formula 148 - j, so a mistake shared
// by formula and code would still show. B covers display columns 144 to 148, which are dot rows 4
// to 0; A covers 138 to 142, dot rows 10 to 6.
TEST_F(PrintLines, TurnedDisplayGolden) {
    ASSERT_TRUE(disp_set_size(2, 25));
    disp_clear();
    disp_draw_text(23, 0, "AB", 2);   // the two rightmost cells of row 0
    disp_draw_text(24, 1, "L", 1);    // the rightmost cell of row 1
    ASSERT_EQ(print_lcd(), E_NONE);
    const HostPrintRecord &r = host_double_print_records.back();
    ASSERT_EQ(r.dots.size(), 149u);
    // B then A, each turned with its last column first, and L below them on
    // the other half of the paper; a blank dot row between the cells.
    const std::vector<std::string> golden = {
        ".##.##........#.",
        "#..#..#.......#.",
        "#..#..#.......#.",
        "#..#..#.......#.",
        "#######.#######.",
        "................",
        ".######.........",
        "#..#............",
        "#..#............",
        "#..#............",
        ".######.........",
        "................",
    };
    EXPECT_EQ(std::vector<std::string>(r.dots.begin(), r.dots.begin() + 12), golden);
    for (size_t row = 12; row < 149; row++) ASSERT_EQ(r.dots[row], std::string(16, '.')) << row;
}

// At 179 x 160 neither side fits into 143 dots, so turning would not help: the display is sent
// upright and loses its columns from 143 on. The two pixels mark the last column kept and the
// first one dropped.
TEST_F(PrintLines, TallWideDisplayIsCutAndTurningCanRunOutOfMemory) {
    ASSERT_TRUE(disp_set_size(20, 30));   // 179 x 160
    disp_clear();
    disp_set_pixel(142, 159);
    disp_set_pixel(143, 0);
    ASSERT_EQ(print_lcd(), E_NONE);
    const HostPrintRecord &r = host_double_print_records.back();
    ASSERT_EQ(r.width, 143);
    ASSERT_EQ(r.height, 160);
    EXPECT_EQ(r.dots[159][142], '#');
    EXPECT_EQ(r.dots[0], std::string(143, '.')) << "column 143 is not sent";
    ASSERT_TRUE(disp_set_size(2, 25));
    host_double_print_records.clear();
    // Armed after the size change, so that the failure falls on the memory for turning. The error
    // comes before any record is sent.
    mem_fail_at(1);
    EXPECT_EQ(print_lcd(), E_INSUFFICIENT_MEMORY);
    EXPECT_TRUE(host_double_print_records.empty());
}

// The alpha text wraps at the current width: 30 characters give 24 + 6, and in double-wide print
// 13 give 12 + 1.
TEST_F(PrintLines, AlphaPrintsInLinesOfTheWidth) {
    alpha_set_text("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 30);
    print_alpha();
    EXPECT_EQ(printed(), (std::vector<std::string>{"ABCDEFGHIJKLMNOPQRSTUVWX", "YZ0123"}));
    flag_set(FLAG_PRINT_WIDE);
    host_double_printed.clear();
    alpha_set_text("ABCDEFGHIJKLM", 13);
    print_alpha();
    ASSERT_EQ(printed().size(), 2u);
    EXPECT_EQ(printed()[1], "M_");
}

// ---- trace lines ---------------------------------------------------------------------------------
TEST_F(PrintLines, TypedNumberIsCompletedInFixMode) {
    struct Case {
        const char *typed;
        int fix;            // FIX digits; -1 SCI
        bool point;         // flag 28
        const char *value;  // as printed before the tag
    };
    // Typed digits are filled up to the FIX count but not rounded: 1.5 in FIX 2 becomes 1.50 and
    // 1.567 stays. Nine integer digits in FIX 11 get just 3 decimals, 12 digits in total. The text
    // with the \x18 byte and the one outside FIX mode print as typed.
    const Case cases[] = {
        {"12", 4, true, "12.0000"},
        {"12", 4, false, "12,0000"},
        {"1.5", 2, true, "1.50"},
        {"1.567", 2, true, "1.567"},
        {"12", -1, true, "12"},
        {"2\x18" "3", 4, true, "2\x18" "3"},
        {"123456789", 11, true, "123456789.000"},
        {"-7", 3, true, "-7.000"},
    };
    for (const Case &c : cases) {
        host_double_printed.clear();
        for (int f = 36; f <= 41; f++) flag_clear(f);
        if (c.fix >= 0) {
            flag_set(40);
            // The digit count is stored in binary in flags 36 to 39, with flag 39 the lowest bit.
            // For 11, binary 1011, flags 39, 38 and 36 are set and 37 is clear.
            for (int b = 0; b < 4; b++) flag_put(39 - b, (c.fix >> b) & 1);
        }
        flag_put(FLAG_DECIMAL_POINT, c.point);
        // The entry buffer is used by its length, so the text is copied without a terminating
        // zero.
        number_entry_own().length = static_cast<int>(std::strlen(c.typed));
        std::memcpy(number_entry_own().buffer, c.typed, static_cast<size_t>(number_entry_own().length));
        keys_set_trace_number_pending(true);
        print_trace_line("SIN", 3);
        // Printing the trace line uses up the pending number, so that the next trace line does not
        // print it again.
        EXPECT_FALSE(key_flags().trace_number_pending);
        const std::string v = c.value;
        // The tag field rule again: one blank plus up to 3 more before SIN, as far as the 24
        // characters allow. For 12.0000 that is 7 + 4 + 3.
        const std::string want = v.size() + 4 <= 24 ? right(v + blanks(1 + std::min(24 - 4 - static_cast<int>(v.size()), 3)) + "SIN")
                                                    : v;
        EXPECT_EQ(printed(), std::vector<std::string>{want}) << c.typed << " FIX " << c.fix;
        EXPECT_EQ(print_annunciator(), 0);
    }
}

// The log is not cleared in between, so each comparison also shows that the calls that should be
// silent added nothing.
TEST_F(PrintLines, TraceNamesPrintOnlyWhileTracing) {
    print_trace_name("EXIT", 4);
    EXPECT_TRUE(printed().empty()) << "MAN";
    flag_set(FLAG_PRINT_STACK);
    print_trace_name("EXIT", 4);
    EXPECT_EQ(printed(), std::vector<std::string>{right("EXIT")}) << "NORM";
    flag_set(FLAG_PROGRAM_MODE);
    print_trace_name("EXIT", 4);
    print_trace_name("PRGM", 4);
    // Program mode ends before the last check, so that the silence there comes from the printer
    // flag and not from the mode.
    flag_clear(FLAG_PROGRAM_MODE);
    EXPECT_EQ(printed(), (std::vector<std::string>{right("EXIT"), right("PRGM")})) << "program mode: PRGM only";
    flag_clear(FLAG_PRINTER);
    print_trace_name("EXIT", 4);
    EXPECT_EQ(printed().size(), 2u);
}

// No trace flag is set here, yet the lines print: print_trace_command leaves the question of the
// mode to its callers.
TEST_F(PrintLines, TraceCommandPrintsTheStepText) {
    CommandArg a = number_arg(5);
    print_trace_command(CMD_STO, &a);
    CommandArg st;
    st.kind = AK_IND_STACK;
    st.payload.letter = 'X';
    print_trace_command(CMD_RCL, &st);
    print_trace_command(CMD_NULL, nullptr);   // nothing typed: nothing
    EXPECT_EQ(printed(), (std::vector<std::string>{right("STO 05"), right("RCL IND ST X")}));
}

TEST_F(PrintLines, KeysThatTraceTheirNames) {
    flag_set(FLAG_PRINT_TRACE);
    key_invoke_command(CMD_A_THRU_F);
    ASSERT_EQ(printed().size(), 2u);
    EXPECT_EQ(printed()[0], right("A...F"));
    EXPECT_EQ(printed()[1], right("0    ***")) << "then X, now in base 16";
    // A programmable menu key traces the GTO it stands for.
    host_double_printed.clear();
    // The menu arrays count from 0 and the keys from 1, so entry 0 belongs to
    // menu_run_prog_key(1). The entry is shared state and is cleared again at the end.
    user_menu_own().prog_args[0] = name_arg("NOWHERE");
    user_menu_own().prog_is_gto[0] = true;
    menu_run_prog_key(1);
    ASSERT_FALSE(printed().empty());
    EXPECT_EQ(printed()[0], right("GTO \"NOWHERE\""));
    menu_clear_prog_menu();
}

// ---- text lines on the display ------------------------------------------------------------------
TEST_F(PrintLines, TextLinesOnTheDisplayRows) {
    ASSERT_TRUE(disp_set_size(2, 22));
    // Three lines for a display of two rows: the first two are shown and the third is dropped,
    // without scrolling.
    disp_show_text_lines("ONE\nTWO\nTHREE", 13);
    EXPECT_EQ(screen_row_text(0), "ONE");
    EXPECT_EQ(screen_row_text(1), "TWO");

    ASSERT_TRUE(disp_set_size(4, 22));
    // The first pass plays a running program and the second the keyboard. The KEEP rows lie below
    // the two lines of text and show whether the rest of the display was cleared.
    for (int keyboard = 0; keyboard < 2; keyboard++) {
        disp_clear();
        disp_draw_text(0, 2, "KEEP2", 5);
        disp_draw_text(0, 3, "KEEP3", 5);
        eng_set_running(keyboard == 0);
        const std::string text = std::string(22, 'A') + "BC";   // broken at the column count
        disp_show_text_lines(text.data(), static_cast<int>(text.size()));
        eng_set_running(false);
        EXPECT_EQ(screen_row_text(0), std::string(22, 'A'));
        EXPECT_EQ(screen_row_text(1), "BC");
        EXPECT_EQ(screen_row_text(2), keyboard ? "KEEP2" : "") << "running clears the rows below";
        EXPECT_EQ(screen_row_text(3), keyboard ? "KEEP3" : "");
    }
    disp_show_text_lines("END\n", 4);
    // Row 1 still held "BC" from the loop, so finding it empty proves that the empty last line was
    // really drawn over it.
    EXPECT_EQ(screen_row_text(0), "END");
    EXPECT_EQ(screen_row_text(1), "") << "an ending newline gives an empty last line";
}

}  // namespace
