// Texts laid out in lines: on the display rows (AVIEW, PROMPT, XVIEW) and
// on the printer, both broken at newlines and at the line width.
#include <string>

#include "core/eng.h"
#include "core/exec.h"
#include "display/disp_show.h"
#include "display/display_fixture.h"
#include "display/print_commands.h"

namespace {

// Feeds texts to the display and to the printer and checks where each one breaks them. show()
// leaves its rows in disp_messages and on the screen, while printed() returns what reached
// print_log together with the error code. Both break at newlines and at the line width, but the
// display also stops at its last row. Flags are set directly through flag_bytes.
class TextLines : public DisplayTest {
protected:
    // The running state, the messages and the log live outside the fixture, so they are reset here
    // to keep one test from affecting the next.
    void TearDown() override {
        eng_set_running(false);
        disp_clear_messages();
        print_log.clear();
        DisplayTest::TearDown();
    }
    static void show(const std::string &text) { disp_show_text_lines(text.data(), static_cast<int>(text.size())); }
    // The log is emptied first, so the result holds the lines of this call alone.
    static std::vector<std::string> printed(const std::string &text, ErrorCode *e) {
        print_log.clear();
        *e = print_text_lines(text.data(), static_cast<int>(text.size()));
        return print_log;
    }
};

// A newline at the end opens one more empty row, and an empty text still takes one. Text past the
// last row is dropped without a mark: of 50 letters on two rows, 44 are shown.
TEST_F(TextLines, RowsBreakAtNewlinesAndAtTheColumnCount) {
    struct Case {
        int rows;
        std::string text;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {2, "ONE\nTWO\nTHREE", {"ONE", "TWO"}},
        {4, "ONE\nTWO\nTHREE", {"ONE", "TWO", "THREE"}},
        {4, "AB\n", {"AB", ""}},
        {4, "", {""}},
        {4, std::string(30, 'X'), {std::string(22, 'X'), std::string(8, 'X')}},
        {2, std::string(50, 'Y'), {std::string(22, 'Y'), std::string(22, 'Y')}},
        // a newline right after a full line ends that line, no empty one between
        {4, std::string(22, 'Z') + "\nA", {std::string(22, 'Z'), "A"}},
    };
    for (const Case &c : cases) {
        reset(c.rows, 22);
        disp_clear_messages();
        show(c.text);
        // Has to stop the test on a mismatch, since the loop below indexes disp_messages by the
        // expected count.
        ASSERT_EQ(disp_messages.size(), c.shown.size()) << c.text;
        for (size_t r = 0; r < c.shown.size(); r++) {
            EXPECT_EQ(disp_messages[r], c.shown[r]) << c.text << " row " << r;
            EXPECT_EQ(screen_row_text(static_cast<int>(r)), c.shown[r]) << c.text << " row " << r;
        }
        EXPECT_TRUE(screen_mirror.matches_engine()) << "flushed";
    }
}

// Each row is filled with old text before two lines are shown. While a program runs, the rows
// under them are blanked; otherwise they keep their content.
TEST_F(TextLines, RowsBelowAreClearedOnlyWhileRunning) {
    for (bool running : {false, true}) {
        reset(4, 22);
        for (int r = 0; r < 4; r++) disp_draw_text(0, r, "OLD", 3);
        eng_set_running(running);
        show("A\nB");
        EXPECT_EQ(screen_row_text(0), "A");
        EXPECT_EQ(screen_row_text(1), "B");
        EXPECT_EQ(screen_row_text(2), running ? "" : "OLD");
        EXPECT_EQ(screen_row_text(3), running ? "" : "OLD");
        eng_set_running(false);
    }
}

TEST_F(TextLines, PrinterLines) {
    ErrorCode e;
    // Checked before the printer flag is set: printing is refused with an error, and nothing
    // reaches the log.
    EXPECT_TRUE(printed("AB", &e).empty());
    EXPECT_EQ(e, E_PRINTING_IS_DISABLED);
    flag_bytes[FLAG_PRINTER] = 1;
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // Lines are 24 characters here, so 50 letters split into 24, 24 and 2. Unlike on the display,
    // an empty line in the middle is kept and no line is dropped.
    const Case cases[] = {
        {"AB\n", {"AB", ""}},
        {std::string(50, 'P'), {std::string(24, 'P'), std::string(24, 'P'), "PP"}},
        {"", {""}},
        {"A\n\nB", {"A", "", "B"}},
        {std::string(24, 'F') + "\nG", {std::string(24, 'F'), "G"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(printed(c.text, &e), c.lines) << c.text;
        EXPECT_EQ(e, E_NONE);
    }
    flag_bytes[12] = 1;   // double-wide: 12 a line
    EXPECT_EQ(printed(std::string(13, 'W'), &e), (std::vector<std::string>{std::string(12, 'W'), "W"}));
}

}  // namespace
