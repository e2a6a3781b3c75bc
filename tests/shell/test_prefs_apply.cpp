// What closing the Preferences window does: the engine settings, the print
// switches and names with their fix-ups, the GIF height's bounds, and when
// an open print file is closed.
#include <cstring>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "prefs_apply.h"
#include "print_files.h"
#include "printout.h"
#include "shell_test_support.h"
#include "state_record.h"

namespace {

// Runs each test against a zeroed shell state and known engine settings. The two member
// initializers copy the real values when the fixture is constructed, before SetUp overwrites them,
// and TearDown puts the copies back, so no test sees what another one applied.
struct PrefsApply : ::testing::Test {
    ScratchFolder folder;
    ShellState saved = shell_state;
    ShellEngineSettings kept = prefs_engine_settings();
    void SetUp() override {
        printout_init();
        std::memset(&shell_state, 0, sizeof shell_state);
        shell_state.gif_max_height = 256;
        // Two settings off and two on, so that the test of the controls can flip every one of them
        // and see each change.
        prefs_set_engine_settings({false, false, true, true});
        print_files_set_message_hook([](const std::string &, const std::string &) {});
    }
    void TearDown() override {
        // Files opened by a test lie in the scratch folder, so they are closed here, before the
        // folder member is destroyed and before the names in shell_state change back.
        print_files_close();
        print_files_set_message_hook(nullptr);
        prefs_set_engine_settings(kept);
        shell_state = saved;
    }
    // Prints one line with blank dots. What is printed does not matter: the tests need a print
    // because it opens whichever print files are switched on.
    static void print_line() {
        static const uint8_t blank[9 * 18] = {};
        printout_host_print("A", 1, blank, 18, 0, 0, PRINTOUT_DOTS, 9);
    }
    // Gives 1 when the name exists in the folder and 0 when it does not; it is not a count.
    static int gif_files(const ScratchFolder &f, const char *name) {
        struct stat st;
        return stat(f.file(name).c_str(), &st) == 0;
    }
};

TEST_F(PrefsApply, FileNamesGetTheirExtension) {
    // The ending is compared without regard to case, and another ending is kept rather than
    // replaced: print.txt with .gif becomes print.txt.gif.
    struct Case {
        const char *typed, *extension, *expected;
    } cases[] = {
        {"abc", ".txt", "abc.txt"},        // three letters: shorter than the extension
        {"out.TXT", ".txt", "out.TXT"},    // capitals keep their ending
        {"", ".txt", ""},                  // empty stays empty
        {".txt", ".txt", ".txt"},          // the ending alone is the ending
        {"print", ".gif", "print.gif"},
        {"print.GiF", ".gif", "print.GiF"},
        {"print.txt", ".gif", "print.txt.gif"},
        {"/tmp/a b/p", ".txt", "/tmp/a b/p.txt"},
    };
    for (const Case &c : cases) {
        // The starting text shows that the result is written in every case: for an empty name it
        // must become empty, not stay as it was.
        std::string fixed = "unchanged";
        ASSERT_TRUE(prefs_fix_file_name(c.typed, c.extension, &fixed)) << c.typed;
        EXPECT_EQ(fixed, c.expected) << c.typed;
    }
}

TEST_F(PrefsApply, NameThatCannotTakeItsExtensionIsNotCut) {
    std::string fixed = "kept";
    // The longest result is 255 bytes: 251 letters and the 4 of the extension just fit, while 252
    // would make 256. A refusal leaves the output string alone.
    EXPECT_TRUE(prefs_fix_file_name(std::string(251, 'a'), ".txt", &fixed));
    EXPECT_EQ(fixed.size(), 255u);
    fixed = "kept";
    EXPECT_FALSE(prefs_fix_file_name(std::string(252, 'a'), ".txt", &fixed));
    EXPECT_EQ(fixed, "kept");
    EXPECT_TRUE(prefs_fix_file_name(std::string(251, 'a') + ".gif", ".gif", &fixed)) << "already ends in it";

    std::snprintf(shell_state.text_file_name, sizeof shell_state.text_file_name, "old.txt");
    PrefsDialogValues v = prefs_dialog_values();
    // A refused name is reported in its own flag and the record keeps the old one. The empty GIF
    // name in the same values is accepted.
    v.text_file_name = std::string(300, 'b');
    PrefsApplyResult result = prefs_apply_values(v);
    EXPECT_TRUE(result.text_name_refused);
    EXPECT_FALSE(result.gif_name_refused);
    EXPECT_STREQ(shell_state.text_file_name, "old.txt");
}

TEST_F(PrefsApply, MaximumHeightIsANumberWithinBounds) {
    // Numbers are held between 16 and 32767, also when they have too many digits for an int. Text
    // that does not start with a number gives 256, while " 77x" gives 77: leading blanks are
    // skipped and the rest after the digits is dropped.
    struct Case {
        const char *text;
        int expected;
    } cases[] = {
        {"abc", 256}, {"", 256}, {"5", 16},   {"40000", 32767}, {"16", 16},     {"32767", 32767},
        {"300", 300}, {" 77x", 77}, {"-5", 16}, {"+900", 900},  {"99999999999999999999999", 32767},
        {"-99999999999999999999", 16},
    };
    for (const Case &c : cases) EXPECT_EQ(prefs_parse_max_height(c.text), c.expected) << '"' << c.text << '"';
    // Only the first 50 bytes count: a number after them is not seen.
    EXPECT_EQ(prefs_parse_max_height(std::string(50, ' ') + "500"), 256);
}

TEST_F(PrefsApply, ControlsShowAndSetTheEngineSettingsAndTheRecord) {
    shell_state.print_to_gif = 1;
    std::snprintf(shell_state.gif_file_name, sizeof shell_state.gif_file_name, "g.gif");
    shell_state.gif_max_height = 1234;
    // The dialog values come from two places: the engine settings made in SetUp and the print
    // fields of shell_state. The height is shown as text.
    PrefsDialogValues v = prefs_dialog_values();
    EXPECT_FALSE(v.singular_matrix_error);
    EXPECT_TRUE(v.auto_repeat);
    EXPECT_TRUE(v.localized_copy_paste);
    EXPECT_TRUE(v.print_to_gif);
    EXPECT_EQ(v.gif_file_name, "g.gif");
    EXPECT_EQ(v.gif_max_height, "1234");

    v.singular_matrix_error = true;
    v.matrix_out_of_range_error = true;
    v.auto_repeat = false;
    v.localized_copy_paste = false;
    v.print_to_text = true;
    v.text_file_name = "log";
    v.print_to_gif = false;
    // The record holds 1234 at this point, so the 256 expected below is the fixed fallback and not
    // the previous height.
    v.gif_max_height = "abc";
    prefs_apply_values(v);
    const ShellEngineSettings engine = prefs_engine_settings();
    EXPECT_TRUE(engine.singular_matrix_error);
    EXPECT_TRUE(engine.matrix_out_of_range_error);
    EXPECT_FALSE(engine.auto_repeat);
    EXPECT_FALSE(engine.localized_copy_paste);
    EXPECT_EQ(shell_state.print_to_text, 1);
    EXPECT_STREQ(shell_state.text_file_name, "log.txt");
    EXPECT_EQ(shell_state.print_to_gif, 0);
    EXPECT_EQ(shell_state.gif_max_height, 256);
    // The record written at termination carries them.
    uint8_t bytes[16 + SHELL_STATE_LENGTH];
    prefs_encode(shell_state, bytes);
    EXPECT_EQ(bytes[16 + 1060], 1);
    EXPECT_EQ(bytes[16 + 1062], 0);
}

TEST_F(PrefsApply, OpenTextFileClosesWhenSwitchedOffOrRenamedButNotForCase) {
    shell_state.print_to_text = 1;
    std::snprintf(shell_state.text_file_name, sizeof shell_state.text_file_name, "%s", folder.file("p.txt").c_str());
    print_line();
    ASSERT_TRUE(print_text_file_is_open());
    PrefsDialogValues v = prefs_dialog_values();
    // The file stays open when only the case of its name changes, yet the record takes the new
    // spelling.
    v.text_file_name = folder.file("P.TXT");   // case alone
    prefs_apply_values(v);
    EXPECT_TRUE(print_text_file_is_open());
    EXPECT_EQ(std::string(shell_state.text_file_name), folder.file("P.TXT"));

    v.print_to_text = false;
    prefs_apply_values(v);
    EXPECT_FALSE(print_text_file_is_open());

    // Switching on again and printing gives an open file once more, so that the rename below has
    // something to close.
    v.print_to_text = true;
    prefs_apply_values(v);
    print_line();
    ASSERT_TRUE(print_text_file_is_open());
    v.text_file_name = folder.file("other");
    prefs_apply_values(v);
    EXPECT_FALSE(print_text_file_is_open());
    EXPECT_EQ(std::string(shell_state.text_file_name), folder.file("other.txt"));
}

TEST_F(PrefsApply, ChangedGifNameFinishesTheFileAndNumbersFromZeroAgain) {
    shell_state.print_to_gif = 1;
    std::snprintf(shell_state.gif_file_name, sizeof shell_state.gif_file_name, "%s", folder.file("a.gif").c_str());
    print_line();
    ASSERT_TRUE(print_gif_file_is_open());
    PrefsDialogValues v = prefs_dialog_values();
    // The name is completed to b.gif when applied, and the number goes in before the ending when
    // the file is opened: b.0000.gif.
    v.gif_file_name = folder.file("b");
    prefs_apply_values(v);
    EXPECT_FALSE(print_gif_file_is_open());
    // The finished file is a whole GIF: its trailer is there.
    const std::string first = read_file(folder.file("a.0000.gif"));
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back(), ';');
    print_line();
    print_gif_close();
    // Had the counter gone on from a.0000.gif, this file would be b.0001.gif.
    EXPECT_TRUE(gif_files(folder, "b.0000.gif")) << "numbered from 0000 again";
    EXPECT_FALSE(gif_files(folder, "b.0001.gif"));
}

}  // namespace
