// The editor reached from the equation list with key scripts through the
// headless host: a new equation typed and saved, an entry opened and left
// unchanged or changed, on the eight-row and the two-row display.
#include <string>
#include <vector>

#include "equations/eqn_catalog_fixture.h"
#include "core/command_numbers.h"
#include "display/menu_key_reader.h"
#include "equations/eqn_editor.h"
#include "equations/eqn_list.h"
#include "equations/eqn_state.h"
#include "vornak_engine.h"
#include "equations/eqn_own.h"

namespace {

class EqnEditorKeys : public EqnCatalog {
protected:
    // A row as drawn with the blinking cursor in its off phase.
    static std::string text_row(int i) {
        bool shown = eqn_catalog_state().cursor_shown;
        eqn_catalog_own().cursor_shown = false;
        eqn_redraw();
        std::string r = screen_row_text(i);
        eqn_catalog_own().cursor_shown = shown;
        eqn_redraw();
        return r;
    }
    static std::string edit_text() {
        return std::string(eqn_catalog_state().buffer ? eqn_catalog_state().buffer : "",
                           static_cast<size_t>(eqn_catalog_state().length));
    }
};

using Entries = std::vector<std::string>;

TEST_F(EqnEditorKeys, NewEquationTypedAndSaved) {
    open();
    drv_keys("F4");
    ASSERT_TRUE(eqn_is_editing());
    drv_keys("EXIT");  // the ALPHA row a new text starts with
    EXPECT_EQ(eqn_catalog_state().menu, -1);
    drv_type("A=B");
    drv_keys("K10 1 + 2");  // SIN and digits from the keypad
    EXPECT_EQ(edit_text(), "A=BSIN(1+2");
    EXPECT_EQ(text_row(disp_screen().rows - 2), "A=BSIN(1+2");
    EXPECT_EQ(screen_cell_code(10, disp_screen().rows - 2), -1) << "the block cursor after the text";
    EXPECT_EQ(menu_row_labels(), "DEL {16} ^ {14} {15} ALPHA");
    drv_keys("EXIT");
    EXPECT_EQ(row(0), "Save this equation?");
    drv_keys("F1");
    EXPECT_FALSE(eqn_is_editing());
    EXPECT_EQ(entries(), (Entries{"A=BSIN(1+2"}));
}

// The front end types characters into the editor only while it waits for
// text: not in the list, not while the save question is shown.
TEST_F(EqnEditorKeys, KeyboardModeFollowsTheEditor) {
    open();
    EXPECT_EQ(eng_keyboard_mode(), 0) << "the list";
    drv_keys("F4");
    EXPECT_EQ(eng_keyboard_mode(), 2) << "a new equation";
    drv_keys("EXIT");  // the ALPHA row a new text starts with
    EXPECT_EQ(eng_keyboard_mode(), 2) << "editing without a menu";
    drv_type("A");
    drv_keys("EXIT");
    EXPECT_EQ(row(0), "Save this equation?");
    EXPECT_EQ(eng_keyboard_mode(), 0) << "the question";
    drv_keys("F1");
    EXPECT_EQ(eng_keyboard_mode(), 0) << "back in the list";
}

TEST_F(EqnEditorKeys, EditWithoutChangesLeavesAtOnce) {
    eqns({"X+1", "Y+2"});
    open();
    drv_keys("DOWN F2");
    ASSERT_TRUE(eqn_is_editing());
    EXPECT_EQ(edit_text(), "Y+2");
    drv_keys("F5 F5 F5 K17 2");  // to the end, backspace, the same digit again
    EXPECT_EQ(edit_text(), "Y+2");
    drv_keys("EXIT");
    EXPECT_FALSE(eqn_is_editing()) << "unchanged: no question";
    EXPECT_EQ(eqn_catalog_state().prompt, 0);
    EXPECT_EQ(host_double_skin_mode, 0);
}

TEST_F(EqnEditorKeys, ChangedTextAskedAboutThenDroppedOrKept) {
    eqns({"X+1"});
    open();
    drv_keys("F2 S:F5 3");
    EXPECT_EQ(edit_text(), "X+13");
    drv_keys("EXIT");
    EXPECT_EQ(row(0), "Save this equation?");
    drv_keys("F5");  // EDIT: back to the text
    EXPECT_TRUE(eqn_is_editing());
    EXPECT_EQ(eqn_catalog_state().prompt, 0);
    drv_keys("EXIT F3");  // NO drops the change
    EXPECT_FALSE(eqn_is_editing());
    EXPECT_EQ(entries(), (Entries{"X+1"}));
    drv_keys("F2 S:F5 4 EXIT F1");
    EXPECT_EQ(entries(), (Entries{"X+14"}));
}

TEST_F(EqnEditorKeys, TwoRowDisplayScrollsTheTypedText) {
    size(2);
    open();
    drv_keys("F4 EXIT");
    std::string typed = "A+B+C+D+E+F+G+H+I+J+K+L+M";  // 25 characters
    drv_type(typed);
    EXPECT_EQ(eqn_catalog_state().scroll, 4);
    EXPECT_EQ(text_row(0), "{26}" + typed.substr(5));
    EXPECT_EQ(screen_cell_code(21, 0), -1) << "the cursor in the last column";
    EXPECT_EQ(menu_row_labels(), "DEL <{16} {16} {15} {15}> ALPHA");
    drv_keys("S:F3");  // to the start
    EXPECT_EQ(eqn_catalog_state().cursor, 0);
    EXPECT_EQ(text_row(0), typed.substr(0, 21) + "{26}");
    drv_keys("EXIT F1");
    EXPECT_EQ(entries(), (Entries{typed}));
}

TEST_F(EqnEditorKeys, HeldKeyTypesItsCharacterAgain) {
    open();
    drv_keys("F4 EXIT");
    EXPECT_EQ(drv_press(drv_key_code("7")), 2);
    EXPECT_EQ(eng_repeat(), 2);  // the front end's repeater, twice
    EXPECT_EQ(eng_repeat(), 2);
    drv_release();
    std::string t = edit_text();
    EXPECT_EQ(t, "777");
}

}  // namespace
