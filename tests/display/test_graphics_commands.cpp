// AGRAPH, PIXEL, LINE, LIFE, CLLCD, BEEP and TONE called as a program step
// would call them, with the values on the stack and the display read back.
#include <string>
#include <vector>

#include "core/command_table.h"
#include "display/graphics_command_fixture.h"
#include "display/disp_own.h"

namespace {

// ---- binding ---------------------------------------------------------------------

TEST(GraphicsBinding, NumbersMatchTheCommandNames) {
    struct Row {
        const char *name;
        CommandHandler handler;
    };
    const Row rows[] = {{"CLLCD", cmd_cllcd}, {"AGRAPH", cmd_agraph}, {"PIXEL", cmd_pixel},
                        {"BEEP", cmd_beep},   {"TONE", cmd_tone},     {"LINE", cmd_line},
                        {"LIFE", cmd_life}};
    // The count ties this list to the binding table: an eighth binding fails here until it gets a
    // row of its own.
    ASSERT_EQ(graphics_command_binding_count, 7);
    command_reset_handlers();
    command_bind_all_handlers();
    for (const Row &row : rows) {
        int n = key_find_command_by_name(row.name, static_cast<int>(std::string(row.name).size()));
        ASSERT_GE(n, 0) << row.name;
        EXPECT_EQ(command_table[n].handler, row.handler) << row.name;
    }
    command_reset_handlers();
}

// ---- PIXEL -------------------------------------------------------------------------

using Pixel = GraphicsCommandTest;

// Coordinates count from 1, the bitmap's from 0. A positive pair sets one pixel, a negative x the
// whole column |x| and a negative y the whole row |y|; a positive partner of a negative one draws
// nothing. Zero and anything off the display are skipped without an error.
TEST_F(Pixel, PointsColumnsAndRows) {
    struct Case {
        double x, y;
        // A full column is 64 pixels and a full row 131; where they cross they share one, so -5
        // with -3 gives 64 + 131 - 1 = 194.
        int lit;                              // pixels set afterwards
        std::vector<std::pair<int, int>> on;  // some of them, bitmap coordinates
    };
    const Case cases[] = {
        {1, 1, 1, {{0, 0}}},
        {131, 64, 1, {{130, 63}}},            // bottom right of 8 x 22
        {132, 1, 0, {}},
        {1, 65, 0, {}},
        {0, 5, 0, {}},
        {-5, 3, 64, {{4, 0}, {4, 63}}},       // pixel column 5, full height
        {-5, -3, 64 + 131 - 1, {{4, 0}, {0, 2}, {130, 2}}},
        {7, -3, 131, {{0, 2}, {130, 2}}},     // the row only
        {-131, 9, 64, {{130, 10}}},
        {-132, 9, 0, {}},
        {2.5, 1, 1, {{2, 0}}},                // half away from zero
        {-2.5, 1, 64, {{2, 5}}},              // -3: pixel column 3
        {2.49, 1.5, 1, {{1, 1}}},
        {1e300, 1, 0, {}},
        {-1e300, -1e300, 0, {}},
        {1e300, -1, 131, {{65, 0}}},          // the row still drawn
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y);
        // Clearing and flushing give each case a blank start, and zeroing message_rows makes the
        // value found afterwards the command's own.
        disp_clear();
        disp_flush();
        disp_screen_own().message_rows = 0;
        push({re(c.y), re(c.x)});
        Value *x_before = stack_x();
        CommandArg arg = none();
        ASSERT_EQ(cmd_pixel(&arg), E_NONE);
        EXPECT_EQ(lit_pixels(), c.lit);
        for (auto [px, py] : c.on) EXPECT_EQ(disp_get_pixel(px, py), 1) << px << "," << py;
        EXPECT_EQ(disp_screen().message_rows, MESSAGE_ROWS_GRAPHICS);
        EXPECT_EQ(stack_x(), x_before);  // X and Y stay
        // The test does not flush between the command and this check, so the command has to bring
        // the mirror up to date itself.
        EXPECT_TRUE(screen_mirror.matches_engine());
    }
}

TEST_F(Pixel, OnlySetsPixels) {
    disp_set_pixel(4, 2);
    // Y = -3 and X = -5 are row 2 and column 4 of the bitmap; the pixel already set there is part
    // of the 194 and stays lit.
    push({re(-3), re(-5)});  // column 5 and row 3 cross at the set pixel
    CommandArg arg = none();
    ASSERT_EQ(cmd_pixel(&arg), E_NONE);
    EXPECT_EQ(disp_get_pixel(4, 2), 1);
    EXPECT_EQ(lit_pixels(), 64 + 131 - 1);
}

TEST_F(Pixel, ComplexAndComplexMatrixPoints) {
    // A complex X carries both coordinates, 3 across and 4 down, so no Y is pushed.
    push({cx(3, 4)});
    CommandArg arg = none();
    ASSERT_EQ(cmd_pixel(&arg), E_NONE);
    EXPECT_EQ(disp_get_pixel(2, 3), 1);
    EXPECT_EQ(lit_pixels(), 1);

    disp_clear();
    ComplexMatrixValue *m = val_new_complex_matrix(1, 3);
    const double points[3][2] = {{1, 1}, {10, 20}, {-7, 2}};
    for (int i = 0; i < 3; i++) {
        // Each element is two neighbouring cells, the real part x and the imaginary part y. The
        // rule for negatives holds per element: -7 lights all of column 7, so 2 single pixels and
        // 64 more are expected.
        m->body->cells[2 * i] = real_from_double(points[i][0]);
        m->body->cells[2 * i + 1] = real_from_double(points[i][1]);
    }
    push({m});
    ASSERT_EQ(cmd_pixel(&arg), E_NONE);
    EXPECT_EQ(disp_get_pixel(0, 0), 1);
    EXPECT_EQ(disp_get_pixel(9, 19), 1);
    EXPECT_EQ(disp_get_pixel(6, 40), 1);  // the whole column 7
    EXPECT_EQ(lit_pixels(), 2 + 64);
    EXPECT_TRUE(screen_mirror.matches_engine());
}

// Both commands take their points the same way, so both refuse the same kinds.
TEST_F(Pixel, KindErrorsOfPixelAndAgraphDrawNothing) {
    struct Case {
        const char *what;
        // Functions instead of values, because each case runs once for each command and pushes
        // newly built operands every time.
        Value *(*y)();
        Value *(*x)();
        ErrorCode expected;
    };
    const Case cases[] = {
        {"string X", [] { return re(1); }, [] { return (Value *)val_new_string("AB", 2); },
         E_ALPHA_DATA_IS_INVALID},
        {"string Y", [] { return (Value *)val_new_string("AB", 2); }, [] { return re(1); },
         E_ALPHA_DATA_IS_INVALID},
        {"complex Y", [] { return cx(1, 1); }, [] { return re(1); }, E_INVALID_TYPE},
        {"real matrix X", [] { return re(1); }, [] { return (Value *)val_new_real_matrix(1, 1); },
         E_INVALID_TYPE},
        {"list X", [] { return re(1); }, [] { return (Value *)val_new_list(0); }, E_INVALID_TYPE},
    };
    // AGRAPH needs something to draw, or a blank display would not prove that it refused.
    alpha_append_text("\xFF", 1, false);
    for (CommandHandler handler : {cmd_pixel, cmd_agraph}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            push({c.y(), c.x()});
            expect_refused(handler, c.expected);
        }
    }
}

TEST_F(Pixel, DynamicStackWithOneRealIsTooFew) {
    dynamic_stack();
    CommandArg arg = none();
    EXPECT_EQ(cmd_pixel(&arg), E_TOO_FEW_ARGUMENTS);
    push({re(1)});
    EXPECT_EQ(cmd_pixel(&arg), E_TOO_FEW_ARGUMENTS);
    EXPECT_EQ(lit_pixels(), 0);
}

// ---- AGRAPH ------------------------------------------------------------------------

using Agraph = GraphicsCommandTest;

TEST_F(Agraph, AlphaBytesAsColumnsAtTheEdges) {
    // Each byte of the alpha text becomes one column of eight pixels with bit 0 at the top; X and
    // Y place the top pixel of the first byte.
    alpha_append_text("\xFF", 1, false);
    CommandArg arg = none();
    push({re(1), re(1)});
    ASSERT_EQ(cmd_agraph(&arg), E_NONE);
    EXPECT_EQ(screen_art(0, 0, 2, 9), "#.\n#.\n#.\n#.\n#.\n#.\n#.\n#.\n..\n");
    EXPECT_EQ(disp_screen().message_rows, MESSAGE_ROWS_GRAPHICS);
    EXPECT_TRUE(screen_mirror.matches_engine());

    disp_clear();
    // A negative Y is only an offset here, not a whole row as in PIXEL: bits 0 to 3 fall on rows
    // -3 to 0 and are cut off.
    push({re(-3), re(1)});  // bits 4 to 7 in rows 1 to 4
    ASSERT_EQ(cmd_agraph(&arg), E_NONE);
    EXPECT_EQ(screen_art(0, 0, 1, 6), "#\n#\n#\n#\n.\n.\n");

    disp_clear();
    push({re(1), re(0)});  // the byte falls left of the display
    ASSERT_EQ(cmd_agraph(&arg), E_NONE);
    EXPECT_EQ(lit_pixels(), 0);
    EXPECT_EQ(disp_screen().message_rows, MESSAGE_ROWS_GRAPHICS);
}

TEST_F(Agraph, DiagonalAtTheBottomRightCorner) {
    alpha_append_text("\x01\x02\x04\x08\x10", 5, false);
    // Byte k has only bit k set, counting from 0, which gives the diagonal. Columns 129 to 131
    // exist, so three bytes show, on rows 61 to 63; columns 132 and 133 are lost.
    push({re(61), re(129)});  // the last two bytes run off the right edge, rows 61..64 only
    CommandArg arg = none();
    ASSERT_EQ(cmd_agraph(&arg), E_NONE);
    EXPECT_EQ(screen_art(126, 58, 5, 6),
              ".....\n"
              ".....\n"
              "..#..\n"
              "...#.\n"
              "....#\n"
              ".....\n");
    EXPECT_EQ(lit_pixels(), 3);
    EXPECT_TRUE(screen_mirror.matches_engine());
}

TEST_F(Agraph, ReplaceModeTouchesOnlyTheEightRows) {
    disp_fill_rect(0, 0, 3, 12, true);
    // With flag 35 set the zero bits clear pixels as well: \x0F keeps rows 3 to 6 of column 2 and
    // clears rows 7 to 10, and \x00 clears all eight rows of column 3.
    flag_set(35);
    alpha_append_text("\x0F\x00", 2, false);
    push({re(3), re(2)});  // rows 3 to 10, columns 2 and 3
    CommandArg arg = none();
    ASSERT_EQ(cmd_agraph(&arg), E_NONE);
    EXPECT_EQ(screen_art(0, 0, 4, 12),
              "###.\n"
              "###.\n"
              "##..\n"
              "##..\n"
              "##..\n"
              "##..\n"
              "#...\n"
              "#...\n"
              "#...\n"
              "#...\n"
              "###.\n"
              "###.\n");
    EXPECT_TRUE(screen_mirror.matches_engine());
}

TEST_F(Agraph, ComplexPositionAndEmptyAlpha) {
    CommandArg arg = none();
    push({cx(5, 9)});
    ASSERT_EQ(cmd_agraph(&arg), E_NONE);  // nothing to draw, still graphics
    EXPECT_EQ(lit_pixels(), 0);
    EXPECT_EQ(disp_screen().message_rows, MESSAGE_ROWS_GRAPHICS);
    alpha_append_text("\x81", 1, false);
    // The position is still in X, as the command does not consume it. 0x81 is bits 0 and 7, so
    // rows 9 and 16 of column 5 light up.
    ASSERT_EQ(cmd_agraph(&arg), E_NONE);
    EXPECT_EQ(disp_get_pixel(4, 8), 1);
    EXPECT_EQ(disp_get_pixel(4, 15), 1);
    EXPECT_EQ(lit_pixels(), 2);
}

// ---- LINE --------------------------------------------------------------------------

using Line = GraphicsCommandTest;

// One pixel per column (or row) of the major axis: the line is drawn and
// nowhere doubled.
static void expect_one_per_column(int x0, int x1) {
    for (int x = x0; x <= x1; x++) {
        int n = 0;
        // Counting the full height of each column shows a doubled pixel in one place and a gap in
        // another, which would cancel out in lit_pixels().
        for (int y = 0; y < disp_screen().height; y++) n += disp_get_pixel(x, y);
        EXPECT_EQ(n, 1) << "column " << x;
    }
}

TEST_F(Line, DiagonalOfTheWholeDisplay) {
    // T and Z are the y and x of one end, Y and X those of the other. The longer side decides the
    // pixel count: 130 steps across, so 131 pixels.
    push({re(64), re(131), re(1), re(1)});  // T Z Y X
    Value *x_before = stack_x();
    CommandArg arg = none();
    ASSERT_EQ(cmd_line(&arg), E_NONE);
    EXPECT_EQ(disp_get_pixel(0, 0), 1);
    EXPECT_EQ(disp_get_pixel(130, 63), 1);
    EXPECT_EQ(lit_pixels(), 131);
    expect_one_per_column(0, 130);
    EXPECT_EQ(stack_x(), x_before);
    EXPECT_EQ(disp_screen().message_rows, MESSAGE_ROWS_GRAPHICS);
    EXPECT_TRUE(screen_mirror.matches_engine());
}

TEST_F(Line, BetweenTwoComplexNumbers) {
    // One complex number per end, (30, 40) and (10, 20): 20 steps both ways make 21 pixels, from
    // bitmap (9, 19) to (29, 39).
    push({cx(30, 40), cx(10, 20)});
    CommandArg arg = none();
    ASSERT_EQ(cmd_line(&arg), E_NONE);
    EXPECT_EQ(lit_pixels(), 21);
    for (int k = 0; k <= 20; k++) EXPECT_EQ(disp_get_pixel(9 + k, 19 + k), 1) << k;
}

TEST_F(Line, RoundingAndClipping) {
    CommandArg arg = none();
    push({re(5), re(2.5), re(1), re(2.5)});  // column 3 - 1 = 2, rows 1 to 5
    ASSERT_EQ(cmd_line(&arg), E_NONE);
    EXPECT_EQ(screen_art(0, 0, 4, 6), "..#.\n..#.\n..#.\n..#.\n..#.\n....\n");

    disp_clear();
    // -2.5 rounds to -3, which is bitmap column -4. The line runs to column 5, and columns 0 to 5
    // are the six that show. A negative x is an ordinary coordinate here, unlike in PIXEL.
    push({re(1), re(6), re(1), re(-2.5)});  // from column -4, clipped
    ASSERT_EQ(cmd_line(&arg), E_NONE);
    EXPECT_EQ(screen_art(0, 0, 7, 2), "######.\n.......\n");
}

// Far ends keep the line's direction: they are moved along the line, never
// clamped coordinate by coordinate, and nothing overflows an int.
TEST_F(Line, HugeCoordinatesKeepTheDirection) {
    CommandArg arg = none();
    // Two rows down for each column: rows are the major axis, so all 64 get one pixel. Cutting
    // both coordinates to the same limit would turn slope 2 into slope 1.
    push({re(2e300), re(1e300), re(1), re(1)});  // slope 2 from the top left
    ASSERT_EQ(cmd_line(&arg), E_NONE);
    EXPECT_EQ(lit_pixels(), 64);
    for (int y = 0; y < 64; y++) {
        int x = (y + 1) / 2;  // column y / 2 rounded half away from zero
        EXPECT_EQ(disp_get_pixel(x, y), 1) << y;
    }

    disp_clear();
    push({re(-1e300), re(-1e300), re(33), re(66)});  // up and left from the centre
    ASSERT_EQ(cmd_line(&arg), E_NONE);
    EXPECT_EQ(lit_pixels(), 33);
    for (int k = 0; k <= 32; k++) EXPECT_EQ(disp_get_pixel(65 - k, 32 - k), 1) << k;

    // With both ends that far, 34 digits cannot place the line to a pixel;
    // it only has to finish without drawing more than a line can.
    disp_clear();
    push({re(-1e300), re(-1e300), re(1e300), re(1e300)});
    ASSERT_EQ(cmd_line(&arg), E_NONE);
    // 131 is one pixel for each column, the most a line can set on a display wider than it is
    // high.
    EXPECT_LE(lit_pixels(), 131);

    disp_clear();
    // This is the line x = -y, and a point on the display has both coordinates positive.
    push({re(1e300), re(-1e300), re(-1e300), re(1e300)});  // misses the display
    ASSERT_EQ(cmd_line(&arg), E_NONE);
    EXPECT_EQ(lit_pixels(), 0);
    EXPECT_TRUE(screen_mirror.matches_engine());
}

TEST_F(Line, KindErrorsFromTUpToX) {
    struct Case {
        const char *what;
        // Pushed in this order, so the last entry ends up in X. The levels are judged from T on,
        // and the first wrong one gives the error: a complex T hides the string in Z.
        std::vector<Value *(*)()> levels;  // T first
        ErrorCode expected;
    };
    auto s = [] { return (Value *)val_new_string("A", 1); };
    auto r1 = [] { return re(1); };
    auto c1 = [] { return cx(1, 1); };
    auto m1 = [] { return (Value *)val_new_real_matrix(1, 1); };
    // Complex ends come in pairs: a complex number in X or Y beside a real one in the other is
    // refused, whichever way round.
    const Case cases[] = {
        {"string in Z", {r1, s, r1, r1}, E_ALPHA_DATA_IS_INVALID},
        {"complex T before string Z", {c1, s, r1, r1}, E_INVALID_TYPE},
        {"string T before matrix X", {s, r1, r1, m1}, E_ALPHA_DATA_IS_INVALID},
        {"complex X, real Y", {r1, r1, r1, c1}, E_INVALID_TYPE},
        {"real X, complex Y", {r1, r1, c1, r1}, E_INVALID_TYPE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (auto make : c.levels) push({make()});
        expect_refused(cmd_line, c.expected);
    }
}

TEST_F(Line, DynamicStackNeedsFourLevels) {
    dynamic_stack();
    CommandArg arg = none();
    push({re(1), re(1), re(1)});
    EXPECT_EQ(cmd_line(&arg), E_TOO_FEW_ARGUMENTS);
    push({val_new_string("A", 1)});  // a wrong kind answers before the count
    EXPECT_EQ(cmd_line(&arg), E_ALPHA_DATA_IS_INVALID);
    dynamic_stack();
    // Each complex number holds a whole end point, so two levels do the work of four; (5, 5) to
    // (1, 1) is 5 pixels.
    push({cx(5, 5), cx(1, 1)});  // two complex numbers are enough
    EXPECT_EQ(cmd_line(&arg), E_NONE);
    EXPECT_EQ(lit_pixels(), 5);
}

// ---- LIFE and CLLCD ----------------------------------------------------------------

using Life = GraphicsCommandTest;
using Cllcd = GraphicsCommandTest;

TEST_F(Life, BlinkerThroughTheCommand) {
    for (int x = 40; x < 43; x++) disp_set_pixel(x, 20);
    // The flush leaves nothing marked, so the dirty check below speaks for what cmd_life leaves
    // behind.
    disp_flush();
    CommandArg arg = none();
    ASSERT_EQ(cmd_life(&arg), E_NONE);
    EXPECT_EQ(screen_art(39, 18, 5, 5), ".....\n..#..\n..#..\n..#..\n.....\n");
    EXPECT_EQ(disp_screen().message_rows, MESSAGE_ROWS_GRAPHICS);
    EXPECT_FALSE(disp_screen().dirty.valid);
    EXPECT_TRUE(screen_mirror.matches_engine());
    ASSERT_EQ(cmd_life(&arg), E_NONE);
    EXPECT_EQ(screen_art(39, 18, 5, 5), ".....\n.....\n.###.\n.....\n.....\n");
}

TEST_F(Cllcd, ClearsTheDisplayForGraphics) {
    disp_fill_rect(0, 0, 50, 30, true);
    disp_flush();
    CommandArg arg = none();
    ASSERT_EQ(cmd_cllcd(&arg), E_NONE);
    EXPECT_EQ(lit_pixels(), 0);
    EXPECT_EQ(disp_screen().message_rows, MESSAGE_ROWS_GRAPHICS);
    EXPECT_TRUE(screen_mirror.matches_engine());
}

// ---- BEEP and TONE -----------------------------------------------------------------

using Sound = GraphicsCommandTest;

TEST_F(Sound, BeepPlaysFourTonesOnlyWithTheBeeperOn) {
    CommandArg arg = none();
    EXPECT_EQ(cmd_beep(&arg), E_NONE);
    EXPECT_TRUE(display_tones.empty());
    flag_set(FLAG_SOUND);
    EXPECT_EQ(cmd_beep(&arg), E_NONE);
    EXPECT_EQ(display_tones, (std::vector<int>{8, 5, 9, 8}));
}

TEST_F(Sound, ToneArguments) {
    flag_set(FLAG_SOUND);
    auto number = [](int n) {
        CommandArg a{};
        a.kind = AK_NUMBER;
        a.payload.num = n;
        return a;
    };
    auto ind_stack = [](char letter) {
        CommandArg a{};
        a.kind = AK_IND_STACK;
        a.payload.letter = letter;
        return a;
    };
    // 0 and 9 are the ends of the valid range; 10 and a direct stack argument are refused, and
    // neither leaves a tone in the list.
    CommandArg a = number(0);
    EXPECT_EQ(cmd_tone(&a), E_NONE);
    a = number(9);
    EXPECT_EQ(cmd_tone(&a), E_NONE);
    a = number(10);
    EXPECT_EQ(cmd_tone(&a), E_INVALID_DATA);
    a = ind_stack('X');
    a.kind = AK_STACK;  // TONE ST X
    EXPECT_EQ(cmd_tone(&a), E_INVALID_DATA);
    EXPECT_EQ(display_tones, (std::vector<int>{0, 9}));

    display_tones.clear();
    // X is -7.9 and Y is 12: the sign and the fraction are dropped before the range check, so X
    // plays 7 and Y is out of range.
    push({re(12), re(-7.9)});  // IND ST X: |-7.9| truncated is 7
    a = ind_stack('X');
    EXPECT_EQ(cmd_tone(&a), E_NONE);
    a = ind_stack('Y');
    EXPECT_EQ(cmd_tone(&a), E_INVALID_DATA);
    EXPECT_EQ(display_tones, (std::vector<int>{7}));

    push({val_new_string("AB", 2)});
    a = ind_stack('X');  // a string names a variable: not a number
    EXPECT_EQ(cmd_tone(&a), E_ALPHA_DATA_IS_INVALID);
    push({cx(1, 2)});
    a = ind_stack('X');
    EXPECT_EQ(cmd_tone(&a), E_INVALID_TYPE);
    // On the empty dynamic stack there is no X to look up, which has an error of its own, apart
    // from the kind errors.
    dynamic_stack();
    a = ind_stack('X');
    EXPECT_EQ(cmd_tone(&a), E_STACK_DEPTH_ERROR);
    a = CommandArg{};
    a.kind = AK_IND_NAME;
    a.length = 1;
    a.payload.text[0] = 'A';
    EXPECT_EQ(cmd_tone(&a), E_NONEXISTENT);  // no variables exist
    EXPECT_EQ(display_tones, (std::vector<int>{7}));
}

}  // namespace
