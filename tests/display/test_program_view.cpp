// Program lines as text, the program-mode listing, program-mode copies,
// SHOW and the memory display.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/clipboard.h"
#include "core/command_table.h"
#include "core/program_fixture.h"
#include "core/rawprog.h"
#include "display/disp_program.h"
#include "display/disp_show.h"
#include "display/menus.h"
#include "display/program_text.h"
#include "display/redisplay_fixture.h"
#include "host/host_double.h"
#include "memory/alpha.h"
#include "memory/flags.h"
#include "display/disp_own.h"

namespace {

// Builds short programs step by step and checks how they appear as step text, as rows of the
// program-mode screen, as copied text and in SHOW, along with SHOW of ordinary values. The fixture
// starts each test with a program holding just END, and append() grows it in front of that END. A
// screen test then picks the current line and the stored row, calls redisplay() and reads the
// cells back, where a code outside plain text appears as its number in braces. SHOW tests call
// disp_show_value() directly.
int cmd(const char *name) { return key_find_command_by_name(name, static_cast<int>(std::strlen(name))); }

class ProgramViewTest : public RedisplayTest {
protected:
    // Owned by the fixture: SetUp opens it, and TearDown closes it before the base fixture is
    // taken down.
    Directory home{};

    void SetUp() override {
        RedisplayTest::SetUp();
        ASSERT_TRUE(program_home_open(&home));
        // The program slot has to exist before a position can point at program 0 and before END
        // can be stored there.
        ASSERT_TRUE(dir_grow_programs(&home, 1));
        home.program_count = 1;
        home.programs[0].targets_cleared = 1;
        prog_set_position(ProgramPosition{2, 0, -1});
        CommandArg none;
        // END must be stored first, because append() finds its place by counting back from the end
        // of the code.
        ASSERT_TRUE(prog_store_step(0, CMD_END, &none, nullptr));
    }
    void TearDown() override {
        flag_clear(FLAG_PROGRAM_MODE);
        program_home_close(&home);
        RedisplayTest::TearDown();
    }
    static void append(int command, CommandArg a, const char *text = nullptr) {
        // END fills the last two bytes, so code_length - 2 is the offset right before it, and new
        // steps land after the earlier ones.
        ASSERT_TRUE(prog_store_step(prog_current()->code_length - 2, command, &a, text));
    }
    // LBL "AB", 2, +, END.
    static void sample_program() {
        append(CMD_LBL, arg_name("AB"));
        append(CMD_NUMBER, arg_real(real_from_double(2)), "2");
        append(cmd("+"), arg_none());
        // Steps were stored directly, so the label table is rebuilt to take in "AB".
        prog_rebuild_labels();
    }
    static void at_line(int line) { prog_set_offset(prog_line_to_offset(line)); }
    static std::string step_text(int command, CommandArg a) {
        char buf[100];
        // The text is taken by its returned length and not read up to a terminating zero.
        return std::string(buf, disp_format_step(buf, sizeof buf, command, &a));
    }
};

// Some of the numbers are computed: XROM 321 splits as 5 x 64 + 1 into 05,01, and the ASSIGN key
// is the command less 163, so 164 gives 01 and 181 gives 18. TONE takes one digit where STO takes
// two. An XROM argument given as bytes is written in hex.
TEST_F(ProgramViewTest, StepTexts) {
    struct Case {
        int command;
        CommandArg arg;
        const char *text;
    } cases[] = {
        {cmd("STO"), arg_num(5), "STO 05"},
        {cmd("RCL"), arg_letter('X', AK_IND_STACK), "RCL IND ST X"},
        {cmd("RCL"), arg_num(7, AK_IND_NUMBER), "RCL IND 07"},
        {cmd("TONE"), arg_num(5), "TONE 5"},
        {cmd("GTO"), arg_letter('A', AK_LOCAL_LABEL), "GTO A"},
        {cmd("XEQ"), arg_name("PRG", AK_IND_NAME), "XEQ IND \"PRG\""},
        {164, arg_name("SIN"), "ASSIGN \"SIN\" TO 01"},
        {181, arg_name("X"), "ASSIGN \"X\" TO 18"},
        {314, arg_num(321), "XROM 05,01"},
        {314, arg_name("\x12\xAB"), "XROM 0x12ab"},
        {cmd("+"), arg_none(), "+"},
    };
    for (const Case &c : cases) EXPECT_EQ(step_text(c.command, c.arg), c.text) << c.text;
}

// The whole line needs 3 + 5 + 1 + 150 + 1 = 160 characters, more than the 100 of buf. Given a
// heap pointer, the formatter returns the full text in a block that the caller frees; given null,
// it fills buf and puts an ellipsis in the last byte.
TEST_F(ProgramViewTest, LongTextStepsComeWholeInABlock) {
    std::string text(150, 'q');
    CommandArg a = arg_long(text.data(), static_cast<int>(text.size()));
    char buf[100];
    char *heap = nullptr;
    int n = disp_format_prgm_line(buf, sizeof buf, 7, PRGM_MARK_BLANK, CMD_XSTR, &a, nullptr,
                                  false, &heap);
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(std::string(heap, n), "07 XSTR \"" + text + "\"");
    mem_free(heap);
    // Without a block the line is cut at the buffer.
    n = disp_format_prgm_line(buf, sizeof buf, 7, PRGM_MARK_BLANK, CMD_XSTR, &a, nullptr, false,
                              nullptr);
    EXPECT_EQ(n, 100);
    EXPECT_EQ(static_cast<unsigned char>(buf[99]), CHAR_ELLIPSIS);
}

// Copied lines end in CR LF, and the label mark becomes the UTF-8 triangle. The byte count of 9
// leaves out END.
TEST_F(ProgramViewTest, CopyInProgramModeListsTheProgram) {
    sample_program();
    flag_set(FLAG_PROGRAM_MODE);
    char *t = clip_copy();
    ASSERT_NE(t, nullptr);
    std::string size = std::to_string(rawprog_program_size(0));
    EXPECT_EQ(size, "9");
    EXPECT_EQ(std::string(t), "00 { 9-Byte Prgm }\r\n01\xE2\x96\xB8LBL \"AB\"\r\n02 2\r\n03 +\r\n"
                              "04 END\r\n");
    clip_free_text(t);
}

TEST_F(ProgramViewTest, ShortProgramFillsTheScreenAndKeepsTheStoredRow) {
    flag_set(FLAG_PROGRAM_MODE);
    menu_set_level(MENU_LEVEL_MAIN, MENUID_MODES1, false);
    append(cmd("+"), arg_none());
    at_line(1);
    disp_screen_own().prgm_row = 5;
    redisplay();
    EXPECT_EQ(row(1), "00 { 1-Byte Prgm }");
    EXPECT_EQ(row(2), "01{6}+");
    EXPECT_EQ(row(3), "02 .END.");
    for (int r = 4; r <= 6; r++) EXPECT_EQ(row(r), "") << r;
    EXPECT_EQ(disp_screen().prgm_row, 2);
}

TEST_F(ProgramViewTest, LinesAboveTheStartAndBelowTheEndAreBlank) {
    flag_set(FLAG_PROGRAM_MODE);
    for (int i = 0; i < 12; i++) append(cmd("+"), arg_none());
    at_line(2);
    disp_screen_own().prgm_row = 2;
    redisplay();
    EXPECT_EQ(row(1), "00 { 12-Byte Prgm }");
    EXPECT_EQ(row(3), "02{6}+");
    EXPECT_EQ(row(7), "06 +");
    // The current line sits low: the rows above show all lines down from 0.
    at_line(12);
    disp_screen_own().prgm_row = 6;
    redisplay();
    // Nothing moves it up to show the END under it.
    EXPECT_EQ(row(6), "11 +");
    EXPECT_EQ(row(7), "12{6}+");
}

TEST_F(ProgramViewTest, TypingANumberRenumbersTheLinesBelow) {
    flag_set(FLAG_PROGRAM_MODE);
    append(cmd("+"), arg_none());
    append(cmd("-"), arg_none());
    at_line(2);
    disp_screen_own().prgm_row = 2;
    typing("12");
    redisplay();
    EXPECT_EQ(row(2), "01 +");
    EXPECT_EQ(row(3), "02{6}12_");
    EXPECT_EQ(row(4), "03 -");
    EXPECT_EQ(row(5), "04 .END.");
}

TEST_F(ProgramViewTest, CurrentLineMarks) {
    flag_set(FLAG_PROGRAM_MODE);
    append(cmd("+"), arg_none());
    at_line(1);
    // The lock changes the mark from code 6 to 135. It is cleared before the next case so that the
    // mark for a foreign directory, 134, is tested alone.
    home.programs[0].flags |= PROG_FLAG_LOCKED;
    redisplay();
    EXPECT_EQ(row(2), "01{135}+");
    home.programs[0].flags = 0;
    Directory other{};
    dir_set_current(&other);  // the program is outside the current directory
    redisplay();
    // Put back before the test ends, because other is a local and must not stay the current
    // directory.
    dir_set_current(&home);
    EXPECT_EQ(row(2), "01{134}+");
}

TEST_F(ProgramViewTest, ALongCurrentLineEndsAboveTheMenu) {
    flag_set(FLAG_PROGRAM_MODE);
    menu_set_level(MENU_LEVEL_MAIN, MENUID_MODES1, false);
    std::string text(60, 'w');
    append(CMD_XSTR, arg_long(text.data(), 60));
    append(cmd("+"), arg_none());
    at_line(1);
    disp_screen_own().prgm_row = 5;
    redisplay();
    // Four rows for the 70 characters, ending above the line after it and
    // the menu.
    EXPECT_EQ(row(1), "00 { 76-Byte Prgm }");
    // The first row holds 9 characters of prefix and 13 of text. After three full rows, 70 - 66 =
    // 4 characters remain for row 5.
    EXPECT_EQ(row(2), "01{6}XSTR \"wwwwwwwwwwwww");
    EXPECT_EQ(row(5), "www\"");
    EXPECT_EQ(row(6), "02 +");
    EXPECT_EQ(disp_screen().prgm_row, 3);
}

// SHOW uses the full 8 x 22 = 176 cells. The 300-letter step needs 310, so its last cell is an
// ellipsis; the 160-letter one needs 170 and ends on row 7 with 170 - 154 = 16 characters, quote
// included.
TEST_F(ProgramViewTest, ShowInProgramModeCutsOnlyPastTheWholeDisplay) {
    flag_set(FLAG_PROGRAM_MODE);
    std::string longer(300, 'w'), fits(160, 'w');
    append(CMD_XSTR, arg_long(longer.data(), 300));
    append(CMD_XSTR, arg_long(fits.data(), 160));
    at_line(1);
    disp_show_value();
    EXPECT_EQ(row(0), "01{6}XSTR \"wwwwwwwwwwwww");
    EXPECT_EQ(row(7), std::string(21, 'w') + "{26}");
    at_line(2);
    disp_show_value();
    EXPECT_EQ(row(7), std::string(15, 'w') + "\"");
}

TEST_F(ProgramViewTest, MemoryDisplay) {
    host_double_free_memory = 123456;
    disp_show_memory();
    EXPECT_EQ(row(0), "Available Memory:");
    EXPECT_EQ(row(1), "123456 Bytes");
    EXPECT_TRUE(screen_mirror.matches_engine());
}

TEST_F(ProgramViewTest, ShowOfNumbersAndAlpha) {
    push({val_new_real(real_div(real_from_double(1), real_from_double(3)))});
    disp_show_value();
#if VORNAK_BINARY
    EXPECT_EQ(row(0).substr(0, 18), "0.3333333333333333");   // 16 digits read back as the double
#else
    // The decimal build shows 34 digits: 1 + 20 on the first row and 13 on the second, followed by
    // the exponent.
    EXPECT_EQ(row(0), "3." + std::string(20, '3'));
    EXPECT_EQ(row(1), std::string(13, '3') + "{24}-1");
#endif
    push({cx(1, -2)});
    disp_show_value();
    EXPECT_EQ(row(0), "1");
    // The imaginary part has a row of its own, with its sign in front of the i; a positive one has
    // no sign.
    EXPECT_EQ(row(1), "-i2");
    push({cx(1, 2)});
    disp_show_value();
    EXPECT_EQ(row(1), "i2");
    // Flag 73 switches complex numbers to polar form; cell code 23 is the angle sign, which starts
    // the row after the radius.
    flag_set(73);
    disp_show_value();
    flag_clear(73);
    // The radius takes two rows with every digit shown.
#if VORNAK_BINARY
    EXPECT_EQ(screen_cell_code(0, 1), 23);
#else
    EXPECT_EQ(screen_cell_code(0, 2), 23);
#endif

    std::string a(30, 'k');
    alpha_set_text(a.data(), 30);
    // With the ALPHA menu up, SHOW takes the ALPHA register instead of X: 30 letters fill one row
    // of 22 and 8 of the next.
    menu_set_level(MENU_LEVEL_ALPHA, MENUID_ALPHA1, false);
    disp_show_value();
    EXPECT_EQ(row(0), std::string(22, 'k'));
    EXPECT_EQ(row(1), std::string(8, 'k'));
}

// The first row describes the object and the second shows its first element with its position. An
// empty list has no element, so that row stays blank.
TEST_F(ProgramViewTest, ShowOnTwoRowsOfListsAndMatrices) {
    resize(2, 22);
    Value *empty = val_new_list(0);
    ASSERT_NE(empty, nullptr);
    push({empty});
    disp_show_value();
    EXPECT_EQ(row(0), "{ 0-Elem List }");
    EXPECT_EQ(row(1), "");
    RealMatrixValue *m = val_new_real_matrix(3, 3);
    ASSERT_NE(m, nullptr);
    m->body->cells[0].number = real_from_double(7);
    push({m});
    disp_show_value();
    EXPECT_EQ(row(0), "[ 3x3 Matrix ]");
    EXPECT_EQ(row(1), "1:1=7");
}

// 1.25_ and 40 letters make 45 characters for 2 x 22 = 44 cells. The last cell becomes an
// ellipsis, which leaves 17 + 21 = 38 letters visible.
TEST_F(ProgramViewTest, ShowOfALongUnitKeepsTenUnitCharacters) {
    resize(2, 22);
    std::string unit(40, 'm');
    Value *u = val_new_unit(real_from_double(1.25), unit.data(), 40);
    ASSERT_NE(u, nullptr);
    push({u});
    disp_show_value();
    EXPECT_EQ(row(0), "1.25_" + std::string(17, 'm'));
    EXPECT_EQ(row(1), std::string(21, 'm') + "{26}");
    push({val_new_unit(real_from_double(1.25), "kg", 2)});
    disp_show_value();
    EXPECT_EQ(row(0), "1.25_kg");
}

// With no level to show, SHOW still wipes the screen, so no row keeps older text.
TEST_F(ProgramViewTest, ShowOnAnEmptyDynamicStackClears) {
    dynamic_stack();
    disp_show_value();
    for (int r = 0; r < disp_screen().rows; r++) EXPECT_EQ(row(r), "") << r;
}

}  // namespace
