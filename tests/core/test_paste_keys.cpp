// Paste as the user meets it: the state of the entry decides where the text
// goes, and the display shows the outcome at once.
#include <cstring>
#include <string>

#include "core/clipboard.h"
#include "core/keys.h"
#include "key_fixture.h"
#include "memory/alpha.h"

namespace {

// A number being typed ends as it stands: the pasted value goes above it
// and the next digit starts a new number.
TEST_F(KeyTest, PasteEndsTheNumberBeingTyped) {
    drv_keys("1 2");
    ASSERT_NE(number_entry().mode, 0);
    clip_paste("5");
    EXPECT_EQ(number_entry().mode, 0);
    EXPECT_DOUBLE_EQ(x(), 5);
    EXPECT_DOUBLE_EQ(level(1), 12);
    drv_keys("3");
    EXPECT_EQ(entry_text(), "3");
    EXPECT_DOUBLE_EQ(x(), 3);
    EXPECT_DOUBLE_EQ(level(1), 5);
    EXPECT_DOUBLE_EQ(level(2), 12);
}

// The pasted value is on the screen at once, and the message is gone.
TEST_F(KeyTest, PasteRedrawsTheDisplay) {
    ASSERT_EQ(screen_row_text(0), "Memory Clear");
    clip_paste("7.25");
    EXPECT_NE(screen_row_text(0), "Memory Clear");
    EXPECT_EQ(bottom_row(), "x{128}7.2500");
}

TEST_F(KeyTest, APasteThatMakesNothingLeavesTheDisplayAlone) {
    clip_paste("");
    EXPECT_EQ(screen_row_text(0), "Memory Clear") << "an empty text has no line";
    EXPECT_EQ(depth(), 4);
}

// A name being typed as an argument takes what fits; a number prompt takes
// nothing and beeps, and the stack is left alone.
TEST_F(KeyTest, PasteDuringAnArgumentPromptFillsAName) {
    struct {
        const char *script;
        const char *typed;   // letters typed into the name first
        const char *pasted;
        bool taken;
        const char *name;    // arg_entry().text afterwards
    } cases[] = {
        {"K7 ENTER", "", "HELLO WORLD", true, "HELLO W"},
        {"K7 ENTER", "AB", "CDEFGHIJ", true, "ABCDEFG"},
        {"K7 ENTER", "ABCDEFG", "H", false, "ABCDEFG"},
        {"K7", "", "12", false, ""},
        {"K7 1", "", "2", false, ""},
    };
    for (const auto &c : cases) {
        const int before = depth();
        const int before_alpha = alpha_register().length;
        drv_keys(c.script);
        drv_type(c.typed);
        ASSERT_TRUE(arg_entry().active) << c.script;
        const size_t tones = host_double_tones.size();
        clip_paste(c.pasted);
        EXPECT_TRUE(arg_entry().active) << c.script;
        EXPECT_EQ(host_double_tones.size(), tones + (c.taken ? 0 : 1)) << c.script;
        if (arg_entry().name_mode) {
            EXPECT_EQ(std::string(arg_entry().text, static_cast<size_t>(arg_entry().length)), c.name) << c.script;
        }
        EXPECT_EQ(depth(), before) << c.script << ": nothing pushed under the waiting command";
        EXPECT_EQ(alpha_register().length, before_alpha) << c.script << ": ALPHA untouched";
        drv_keys("EXIT");
        ASSERT_FALSE(arg_entry().active);
    }
}

TEST_F(KeyTest, APastedNameIsShownInThePrompt) {
    drv_keys("K7 ENTER");
    clip_paste("AB");
    bool found = false;
    for (int row = 0; row < disp_screen().rows; row++) found = found || screen_row_text(row) == "STO \"AB_";
    EXPECT_TRUE(found) << "redrawn with the new text";
    drv_keys("EXIT");   // no prompt left open for the next test
}

}  // namespace
