// ALPHA-mode keys as key scripts: typing into ALPHA, replace against append,
// the ALPHA menus, and program-mode text lines and line deletion.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/eng.h"
#include "core/program.h"
#include "core/fresh_process.h"
#include "display/menus.h"
#include "core/clipboard.h"
#include "key_fixture.h"
#include "memory/alpha.h"
#include "memory/directory.h"

namespace {

// Plays key scripts against the engine in ALPHA mode and checks what they leave in the register,
// the menus, the screen and the program code. The fixture opens the ALPHA menu before each test.
// From there typed characters go to the ALPHA register, or to a separate text line once program
// mode is on, and ENTER stores that line as a program step. The helpers keep nothing of their own:
// they read and set the engine's global state, so the order in which a test positions the program,
// switches mode and opens ALPHA matters.
class AlphaKeyTest : public KeyTest {
protected:
    void SetUp() override {
        KeyTest::SetUp();
        flag_set(FLAG_SOUND);
        disp_clear_messages();   // "Memory Clear" would take the first backspace
        open_alpha();
    }
    // Sets the menu level and nothing else, so typing has not yet begun: the next character
    // replaces the register, while an ENTER pressed first starts appending to it.
    static void open_alpha() { menu_set(MENU_LEVEL_ALPHA, MENUID_ALPHA1); }
    // Built from the stored length, not from a terminator, because character 0 is a legal ALPHA
    // character.
    static std::string alpha() { return std::string(alpha_register().text, static_cast<size_t>(alpha_register().length)); }
    static std::string text_line() { return std::string(prgm_text_line().text, static_cast<size_t>(prgm_text_line().length)); }
    // Counts the tones numbered 10 since the list was last emptied. No test here empties it, so a
    // second call in a test includes the earlier beeps.
    static int beeps() {
        int n = 0;
        for (int t : host_double_tones) n += t == 10;
        return n;
    }
    static void program_mode() { flag_set(FLAG_PROGRAM_MODE); }
    // Program 0 of HOME gets lines numbered 1..n before its END.
    static void number_lines(int n) {
        prog_set_position(ProgramPosition{dir_current()->id, 0, -1});
        for (int i = 0; i < n; i++) {
            CommandArg a;
            a.kind = AK_LITERAL;
            a.number = real_from_int(i + 1);
            // END takes the last two bytes, so code_length - 2 inserts just before it. The length
            // is read again on each pass because every stored step moves END further on.
            ASSERT_TRUE(prog_store_step(prog_current()->code_length - 2, CMD_NUMBER, &a, nullptr));
        }
    }
    // Returns a copy, so bytes taken before a key press can be compared with the code after it.
    static std::vector<uint8_t> code(int program) {
        const ProgramEntry &e = dir_current()->programs[program];
        return std::vector<uint8_t>(e.code, e.code + e.code_length);
    }
    static bool screen_shows(const std::string &text) {
        for (int r = 0; r < disp_screen().rows; r++)
            if (screen_row_text(r).find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(AlphaKeyTest, TheRegisterKeepsTheLast44CharactersAndBeepsWhenFull) {
    const std::string typed = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghi";   // 45
    // The first 43 characters leave one place free. The 44th fills the register and the 45th
    // pushes out the leading A, so the text ends up as B to i.
    drv_type(typed.substr(0, 43));
    EXPECT_EQ(beeps(), 0);
    drv_type(typed.substr(43));
    EXPECT_EQ(alpha(), typed.substr(1));
    EXPECT_EQ(beeps(), 2) << "the 44th and the 45th character";
    EXPECT_TRUE(flag_is_set(23));
}

// Pasting into ALPHA in TRACE print mode prints the register; with the
// printer off nothing is printed.
TEST_F(AlphaKeyTest, PasteIntoAlphaPrintsItInTraceMode) {
    for (bool printer : {true, false}) {
        SCOPED_TRACE(printer);
        alpha_clear();
        open_alpha();
        flag_set(FLAG_PRINT_TRACE);
        flag_put(FLAG_PRINTER, printer);
        // Emptied on each pass, so the count below covers this paste alone.
        host_double_printed.clear();
        clip_paste("HI");
        EXPECT_EQ(alpha(), "HI");
        if (printer) {
            ASSERT_EQ(host_double_printed.size(), 1u);
            EXPECT_EQ(host_double_printed[0], "HI");
        } else {
            EXPECT_TRUE(host_double_printed.empty());
        }
        // Ends ALPHA mode, so the second pass opens it afresh.
        drv_keys("ENTER");
    }
}

TEST_F(AlphaKeyTest, TypingReplacesAndEnterFirstAppends) {
    drv_type("AB");
    drv_keys("ENTER");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_ALPHA], -1) << "ENTER while typing ends ALPHA mode";
    open_alpha();
    drv_type("C");
    EXPECT_EQ(alpha(), "C");
    drv_keys("ENTER");
    open_alpha();
    // No typing is active here, so ENTER does not close the mode: it keeps the C and lets the D
    // follow it.
    drv_keys("ENTER");
    drv_type("D");
    EXPECT_EQ(alpha(), "CD");
    drv_keys("BSP");
    EXPECT_EQ(alpha(), "C");
}

TEST_F(AlphaKeyTest, MenuKeysTypeTheirCharacterAndShiftGivesLowerCase) {
    drv_keys("F1");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_ALPHA], 2) << "the ABCDE submenu";
    drv_keys("F2");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_ALPHA], MENUID_ALPHA1) << "back to the row it came from";
    drv_keys("F1 S:F2");
    EXPECT_EQ(alpha(), "Bb");
    drv_keys("DOWN");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_ALPHA], MENUID_ALPHA2);
}

TEST_F(AlphaKeyTest, KeypadKeysTypeTheirCharacters) {
    drv_keys("K16 K22 K27 K19 K35 S:K8 S:K9");
    // One character for each of the seven keys, in order. The explicit length keeps the zero byte
    // in second place, and the literal is split so that the 7 is not read as part of the hex
    // escape.
    EXPECT_EQ(alpha(), std::string("\x18\x00\x01" "7.%\x07", 7));
}

TEST_F(AlphaKeyTest, BackspaceWithNothingTypedRunsClaOnKeyUp) {
    // Fills the register without any typing, so backspace has no typed character to take off.
    // Press and release are separate calls so that the pending command can be seen between them.
    alpha_set_text("X", 1);
    drv_press(17);
    EXPECT_EQ(key_pending().command, CMD_CLA);
    drv_release();
}

TEST_F(AlphaKeyTest, ExitClimbsTheMenusThenLeavesAlphaMode) {
    drv_keys("F1");
    drv_type("A");
    // Puts the submenu back after the typing, so the first EXIT has a level to climb and only the
    // second leaves the mode.
    menu_set(MENU_LEVEL_ALPHA, 2);
    drv_keys("EXIT");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_ALPHA], MENUID_ALPHA1);
    drv_keys("EXIT");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_ALPHA], -1);
    EXPECT_FALSE(key_flags().alpha_entry_active);
    EXPECT_EQ(alpha(), "A");
}

TEST_F(AlphaKeyTest, MenuKeysOfTheTableLeaveAlphaMode) {
    drv_type("A");
    drv_keys("S:K15");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_MAIN], MENUID_MODES1);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_ALPHA], -1);
    EXPECT_FALSE(key_flags().alpha_entry_active);
    open_alpha();
    drv_keys("K15");
    EXPECT_EQ(beeps(), 1) << "unshifted +/- has no meaning in ALPHA mode";
}

TEST_F(AlphaKeyTest, ProgramModeTextLineAfterEnterStartsWithTheAppendMark) {
    program_mode();
    open_alpha();
    drv_keys("ENTER");
    ASSERT_TRUE(key_flags().alpha_entry_active);
    drv_type("AB");
    EXPECT_EQ(text_line(), "\x7f" "AB");
    drv_type("CDEFGHIJKLMNOPQRSTU");
    // The append mark uses one of the 15 places, so 14 of the 21 letters typed remain, A to N.
    EXPECT_EQ(text_line(), "\x7f" "ABCDEFGHIJKLMN") << "15 characters at most, the rest dropped";
    EXPECT_EQ(beeps(), 0);
}

TEST_F(AlphaKeyTest, ProgramModeTextLineRefusesABit7FirstCharacterOnly) {
    program_mode();
    open_alpha();
    drv_type("\u03a9");   // omega, character 130
    EXPECT_EQ(beeps(), 1);
    EXPECT_EQ(text_line(), "");
    // The refused omega left the line empty, so A comes first and the omega, now second, is
    // accepted as byte 0x82.
    drv_type("A\u03a9");
    EXPECT_EQ(text_line(), "A\x82");
}

// The line being typed is the line shown: the characters appear after the
// quote as they are typed, and a backspace takes the last one off.
TEST_F(AlphaKeyTest, ProgramModeTextLineShowsWhatIsTyped) {
    program_mode();
    open_alpha();
    drv_type("AB");
    EXPECT_TRUE(screen_shows("\"AB_")) << screen_row_text(0) << " / " << screen_row_text(1);
    drv_keys("BSP");
    EXPECT_TRUE(screen_shows("\"A_")) << screen_row_text(1);
    EXPECT_FALSE(screen_shows("AB"));
}

// A line saved while it is typed comes back whole in a new process: shown
// as it was, and the typing goes on where it stopped.
TEST_F(AlphaKeyTest, ProgramModeTextLineSurvivesARestartMidLine) {
    namespace fs = std::filesystem;
    // The test body runs twice: the first process saves the half-typed line below, and the fresh
    // process enters this branch with the path of that file.
    if (const char *path = fresh_process_state()) {
        // SetUp has already started an engine here, so it is stopped before one is started from
        // the saved state.
        drv_stop();
        drv_start(1, path);
        ASSERT_TRUE(key_flags().alpha_entry_active);
        EXPECT_EQ(text_line(), "AB");
        EXPECT_TRUE(screen_shows("\"AB_")) << screen_row_text(0) << " / " << screen_row_text(1);
        drv_type("C");
        drv_keys("ENTER");
        EXPECT_FALSE(key_flags().alpha_entry_active);
        const ProgramEntry *e = &dir_current()->programs[0];
        ASSERT_GE(e->code_length, 6);
        EXPECT_EQ(std::vector<uint8_t>(e->code, e->code + 6), (std::vector<uint8_t>{0x95, 0x04, 3, 'A', 'B', 'C'}));
        return;
    }
    const fs::path path = fs::temp_directory_path() / ("vornak_text_line_" + std::to_string(::getpid()) + ".vnx");
    program_mode();
    open_alpha();
    drv_type("AB");
    eng_save_state(path.string().c_str());
    fresh_process_load(path.string());
    // Removed last, since the fresh process has to read it.
    fs::remove(path);
}

TEST_F(AlphaKeyTest, ProgramModeTextLineIsStoredAsAStringStep) {
    program_mode();
    open_alpha();
    drv_keys("ENTER");
    drv_type("AB");
    drv_keys("ENTER");
    EXPECT_FALSE(key_flags().alpha_entry_active);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_ALPHA], -1);
    const ProgramEntry *e = &dir_current()->programs[0];
    ASSERT_GE(e->code_length, 6);
    // The third byte is the text length, 3: the append mark counts along with A and B.
    EXPECT_EQ(std::vector<uint8_t>(e->code, e->code + 6), (std::vector<uint8_t>{0x95, 0x04, 3, 0x7F, 'A', 'B'}));
}

TEST_F(AlphaKeyTest, BackspaceInProgramModeDeletesTheLineAndMovesUp) {
    number_lines(3);
    program_mode();
    prog_set_offset(prog_line_to_offset(2));
    open_alpha();
    drv_keys("BSP");
    EXPECT_EQ(prog_offset_to_line(prog_state().pos.offset), 1);
    EXPECT_EQ(prog_offset_to_line(prog_current()->code_length - 2), 3) << "two lines and END";
    prog_set_offset(-1);
    drv_keys("BSP");
    EXPECT_EQ(prog_offset_to_line(prog_current()->code_length - 2), 3) << "line 0 deletes nothing";
}

TEST_F(AlphaKeyTest, BackspaceOnTheFinalEndOnlyMovesUp) {
    number_lines(2);
    program_mode();
    prog_set_offset(prog_current()->code_length - 2);
    const std::vector<uint8_t> before = code(0);
    open_alpha();
    drv_keys("BSP");
    EXPECT_EQ(code(0), before);
    EXPECT_EQ(prog_offset_to_line(prog_state().pos.offset), 2);
}

TEST_F(AlphaKeyTest, BackspaceOnAnEndBeforeALockedProgramIsRefused) {
    number_lines(1);
    ASSERT_TRUE(prog_goto_new_program(true));
    dir_current()->programs[1].flags |= PROG_FLAG_LOCKED;
    // Adding the second program moved away from the first. Program 0 must be current again before
    // its code_length is used to find its END.
    prog_set_position(ProgramPosition{dir_current()->id, 0, 0});
    prog_set_offset(prog_current()->code_length - 2);
    const std::vector<uint8_t> before = code(0);
    program_mode();
    open_alpha();
    drv_keys("BSP");
    EXPECT_EQ(code(0), before);
    EXPECT_EQ(dir_current()->program_count, 2);
    EXPECT_TRUE(screen_shows("Next Program Locked"));
}

TEST_F(AlphaKeyTest, TypingIntoALockedProgramIsRefused) {
    number_lines(1);
    dir_current()->programs[0].flags |= PROG_FLAG_LOCKED;
    program_mode();
    open_alpha();
    drv_type("A");
    EXPECT_FALSE(key_flags().alpha_entry_active);
    EXPECT_EQ(text_line(), "");
    EXPECT_TRUE(screen_shows("Program Locked"));
}

}  // namespace
