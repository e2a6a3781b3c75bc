// The equation editor driven directly: the catalogue's record set up for one
// entry (or a new one), keys handed to eqn_key_editing, the text and the
// screen read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command_numbers.h"
#include "core/entry.h"
#include "display/catalog.h"
#include "display/disp_bitmap.h"
#include "display/disp_toggles.h"
#include "display/menu_key_reader.h"
#include "display/menu_user.h"
#include "display/screen_reader.h"
#include "equations/eqn_editor.h"
#include "equations/eqn_data.h"
#include "equations/eqn_list.h"
#include "equations/eqn_state.h"
#include "host/host_double.h"
#include "host/key_driver.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "numbers/value.h"
#include "memory/variables.h"
#include "vornak_engine.h"
#include "display/disp_own.h"
#include "equations/eqn_own.h"

using namespace std::string_literals;

namespace {

// The tests set up and read the same record that the editor functions work on, so a field written
// here takes effect at the next call.
EqnCatalogState &E = eqn_catalog_own();

// Shorter names for the keys. The bare numbers 1 to 6 in the tests are the six keys of the menu
// row, whose meaning depends on the menu shown.
constexpr int K_STO = KEY_STO, K_RCL = KEY_RCL, K_RDN = KEY_ROLL_DOWN, K_SIN = KEY_SIN, K_ENTER = KEY_ENTER,
              K_SWAP = KEY_SWAP, K_CHS = KEY_SIGN, K_E = KEY_EXPONENT, K_BSP = KEY_BACKSPACE, K_UP = KEY_UP,
              K_DOWN = KEY_DOWN, K_DIV = KEY_DIV, K_MUL = KEY_MUL, K_EXIT = KEY_EXIT, K_0 = KEY_0, K_DOT = KEY_RADIX,
              K_RS = KEY_RUN_STOP, K_PLUS = KEY_ADD, K_3 = KEY_3, K_2 = KEY_2, K_MINUS = KEY_SUB;

// The editor's state, the display modes and the flags live outside the fixture, so each test
// builds its own starting point and TearDown puts back what a test may have altered.
class EqnEditorTest : public ::testing::Test {
protected:
    void SetUp() override { drv_start(); }
    void TearDown() override {
        // Disarmed first, so that a failure still pending from a test cannot hit an allocation
        // made by the resets that follow.
        mem_fail_at(0);
        entry_set_auto_repeat(true);
        disp_modes_own().skin_flags = 0;
        eqn_state_reset();
        drv_stop();
    }

    // The catalogue open in the editor on a one-entry "EQNS" holding text
    // (a string), the cursor at pos.
    void open(int rows, int cols, const std::string &text, int pos) {
        size(rows, cols);
        ListValue *list = val_new_list(1);
        list->body->items[0] = val_new_string(text.data(), static_cast<int>(text.size()));
        ASSERT_EQ(var_store("EQNS", 4, list, false, false), E_NONE);
        // The record is filled by hand in place of entering the catalogue. It must be complete
        // before the editor opens, which takes its text from the selected entry.
        E.active = true;
        E.list = list;
        E.count = 1;
        E.selected = 0;
        eqn_edit_at_position(pos);
    }
    // A new, empty equation.
    void open_new(int rows = 8, int cols = 22) {
        size(rows, cols);
        E.active = true;
        // No entry is selected, so the editor starts on an empty text.
        E.selected = -1;
        eqn_edit_at_position(0);
        // Set last, so that nothing the opening does to the record can undo the mark.
        E.is_new = true;
    }
    // The expected columns, rows and scroll values hold only for the requested size, so the
    // display is checked to have taken it.
    void size(int rows, int cols) {
        eng_repaint(rows, cols, -1);
        ASSERT_EQ(disp_screen().rows, rows);
        ASSERT_EQ(disp_screen().cols, cols);
    }
    // The editor must report each key as handled. The returned value is the key's repeat request:
    // 0 for none, 2 for moves, deletions and single characters, 1 for paging through menus.
    // Starting at -1 shows up a handler that never sets it.
    static int key(int k, bool shifted = false) {
        int repeat = -1;
        EXPECT_EQ(eqn_key_editing(k, shifted, &repeat), 1);
        return repeat;
    }
    static void keys(std::initializer_list<int> ks) {
        for (int k : ks) key(k);
    }
    // The length counts and not a terminator, because the text can contain a zero byte: the
    // division key inserts character 0. A closed editor has no buffer and reads as an empty
    // string.
    static std::string text() { return std::string(E.buffer ? E.buffer : "", static_cast<size_t>(E.length)); }
    // The text rows as drawn with the cursor hidden (the menu row left out).
    static std::vector<std::string> screen() {
        disp_clear();
        // The block cursor would hide the character under it, so it is switched off for the
        // drawing and its state is put back afterwards.
        bool shown = E.cursor_shown;
        E.cursor_shown = false;
        eqn_draw_editor();
        E.cursor_shown = shown;
        std::vector<std::string> rows;
        for (int r = 0; r < disp_screen().rows - 1; r++) rows.push_back(screen_row_text(r));
        return rows;
    }
    // The cell of the block cursor as drawn, {-1, -1} when none.
    static std::pair<int, int> cursor_cell() {
        // A cell that matches no character reads as -1, which is how the block is found. The
        // result is column first, then row. The cursor is left switched on.
        disp_clear();
        E.cursor_shown = true;
        eqn_draw_editor();
        for (int r = 0; r < disp_screen().rows - 1; r++)
            for (int c = 0; c < disp_screen().cols; c++)
                if (screen_cell_code(c, r) == -1) return {c, r};
        return {-1, -1};
    }
    // The letters run through the alphabet and start again, so a piece of the row shows which part
    // of the text was drawn.
    static std::string letters(int n) {
        std::string s;
        for (int i = 0; i < n; i++) s += static_cast<char>('A' + i % 26);
        return s;
    }
};

// ---- opening: where the cursor and the first shown character land --------------------------------
TEST_F(EqnEditorTest, OpeningPlacesCursorAndScroll) {
    // The expected scroll follows from the area. On two rows one line of 22 shows text: position
    // 30 gives 30 - 12 = 18, position 35 is held to 40 - 22 = 18, and position 40 needs a cell of
    // its own, so 41 - 22 = 19. On eight rows seven lines show text: 200 characters take ten
    // lines, so at most three are scrolled off, 3 * 22 = 66.
    struct Case {
        int rows, length, pos, scroll, cursor;
    } cases[] = {
        {2, 40, 30, 18, 30},   // cursor in column 12
        {2, 40, 35, 18, 35},   // no blank columns after the end
        {2, 40, 5, 0, 5},
        {2, 40, 12, 0, 12},
        {2, 10, 8, 0, 8},      // shorter than a row
        {2, 40, 40, 19, 40},   // at the end: the cursor's cell stays on the row
        {2, 40, 500, 19, 40},  // a position past the end is held to the end
        {2, 40, -7, 0, 0},
        {8, 200, 150, 66, 150},  // upper half of the 7-row area, whole rows
        {8, 200, 60, 0, 60},
        {8, 200, 200, 66, 200},
        {8, 60, 59, 0, 59},      // fits: never scrolled
        {8, 10, 99, 0, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << "x22 length " << c.length << " at " << c.pos);
        open(c.rows, 22, letters(c.length), c.pos);
        EXPECT_EQ(E.cursor, c.cursor);
        EXPECT_EQ(E.scroll, c.scroll);
        EXPECT_EQ(E.menu, -1);
        EXPECT_FALSE(E.is_new);
        auto cell = cursor_cell();
        EXPECT_NE(cell.first, -1) << "the cursor is drawn on a text row";
        // Closes the editor so that the next case opens from a clean record.
        eqn_state_reset();
    }
}

TEST_F(EqnEditorTest, TwoRowDisplayShowsEllipsesAtCutEnds) {
    std::string t = letters(40);
    open(2, 22, t, 30);
    // The scroll is 18, so cells 0 to 21 stand for characters 18 to 39. The ellipsis replaces
    // character 18 and the text goes on from 19. The cursor is in column 30 - 18 = 12.
    EXPECT_EQ(screen()[0], "{26}" + t.substr(19, 21));
    EXPECT_EQ(cursor_cell(), std::make_pair(12, 0));
    eqn_state_reset();
    open(2, 22, t, 3);
    // Unscrolled, the row has room for 22 characters, but the last cell is given to the ellipsis,
    // which leaves 21.
    EXPECT_EQ(screen()[0], t.substr(0, 21) + "{26}");
}

TEST_F(EqnEditorTest, TallDisplayDrawsRowsBottomAligned) {
    std::string t = letters(30);
    open(8, 22, t, 0);
    std::vector<std::string> rows = screen();
    // Thirty characters need two rows. They take the lowest two of the seven text rows, 5 and 6,
    // and the rows above stay blank. Position 0 is thus on row 5.
    EXPECT_EQ(rows[5], t.substr(0, 22));
    EXPECT_EQ(rows[6], t.substr(22));
    for (int r = 0; r < 5; r++) EXPECT_EQ(rows[r], "");
    EXPECT_EQ(cursor_cell(), std::make_pair(0, 5));
}

TEST_F(EqnEditorTest, TypingAtTheEndOfAFullRowStartsAFreshRow) {
    std::string t = letters(22);
    open(8, 22, t, 22);
    // Position 22 is column 0 of a second row. The cursor alone makes that row count, so the full
    // first row already stands on row 5 before anything is typed.
    EXPECT_EQ(cursor_cell(), std::make_pair(0, 6));
    EXPECT_EQ(screen()[5], t);
    key(KEY_CHAR_BASE + 'Q');
    std::vector<std::string> rows = screen();
    EXPECT_EQ(rows[5], t);
    EXPECT_EQ(rows[6], "Q");
    EXPECT_EQ(cursor_cell(), std::make_pair(1, 6));
}

TEST_F(EqnEditorTest, TypingPastTheAreaScrollsByWholeRows) {
    open(4, 22, letters(66), 66);  // three text rows, full
    // Three text rows hold 66 characters, but the cursor at 66 needs a fourth row, so one whole
    // row of 22 is scrolled off.
    EXPECT_EQ(E.scroll, 22);
    key(KEY_CHAR_BASE + '1');
    EXPECT_EQ(E.scroll, 22);
    // The first row starts at character 22, which gives way to the ellipsis; the visible text
    // starts at 23.
    EXPECT_EQ(screen()[0], "{26}" + letters(66).substr(23, 21));
    EXPECT_EQ(screen()[2], "1");
}

TEST_F(EqnEditorTest, TypingOnTwoRowsKeepsTheCursorOffTheEllipsis) {
    open(2, 22, letters(30), 12);
    // Eight characters move the cursor from 12 to 20, the last column before the one that holds
    // the ellipsis. The next one would put the cursor on the ellipsis, so the text scrolls by one
    // for each further character.
    for (int i = 0; i < 8; i++) key(KEY_CHAR_BASE + '0');
    EXPECT_EQ(E.scroll, 0);
    key(KEY_CHAR_BASE + '1');  // the cursor reaches column 21 with text after it
    EXPECT_EQ(E.cursor, 21);
    EXPECT_EQ(E.scroll, 1);
    EXPECT_EQ(cursor_cell(), std::make_pair(20, 0));
    key(KEY_CHAR_BASE + '2');
    EXPECT_EQ(E.scroll, 2);
    EXPECT_EQ(cursor_cell(), std::make_pair(20, 0));
}

// Positions kept in a state file or remembered for an error may lie outside
// the text; they are held inside it before anything reads the buffer.
TEST_F(EqnEditorTest, PositionsFromOutsideAreHeldInsideTheText) {
    struct Case {
        int cursor, scroll;
    } cases[] = {{500, 0}, {-5, 0}, {3, -40}, {3, 900}, {1 << 30, 1 << 30}};
    // The bad positions go through the drawing, the cursor and an insertion in turn. Two values of
    // 1 << 30 add up to 2^31, which an int cannot hold, so they must be limited before they are
    // added. The Z must land somewhere in the text, leaving the cursor between 1 and 11.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.cursor << " " << c.scroll);
        open(8, 22, "ABCDEFGHIJ", 0);
        E.cursor = c.cursor;
        E.scroll = c.scroll;
        screen();
        eqn_draw_cursor(false);
        key(KEY_CHAR_BASE + 'Z');
        EXPECT_GE(E.cursor, 1);
        EXPECT_LE(E.cursor, E.length);
        EXPECT_EQ(E.length, 11);
        EXPECT_NE(text().find('Z'), std::string::npos);
        eqn_state_reset();
    }
}

// ---- moving and deleting ------------------------------------------------------------------------
TEST_F(EqnEditorTest, TwoRowMovesAndScroll) {
    struct Step {
        int key;
        bool shifted;
        int cursor, scroll, repeat;
    };
    open(2, 22, letters(40), 0);
    // Each step starts where the one before ended, so their order matters. Cursor 40 appears with
    // scroll 19 after the jump to the end and with 20 after paging; in both cases it stays on the
    // row, in column 21 or 20.
    const Step steps[] = {
        {4, false, 1, 0, 2},     // right
        {4, true, 40, 19, 0},    // to the end: the cursor after the last character
        {3, false, 39, 19, 2},   // left
        {2, false, 20, 19, 0},   // page left: to column 1
        {2, false, 0, 0, 0},     // again: back 20, scroll one before it
        {5, false, 20, 0, 0},    // page right: to column 20
        {5, false, 40, 20, 0},   // on by 20: past the end, the cursor goes there
        {3, true, 0, 0, 0},      // shifted left: the start
        {K_BSP, false, 0, 0, 0}, // nothing before the cursor: beep
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << "key " << s.key << (s.shifted ? " shifted" : ""));
        // Steps by one character ask for repetition; pages and jumps do not.
        EXPECT_EQ(key(s.key, s.shifted), s.repeat);
        EXPECT_EQ(E.cursor, s.cursor);
        EXPECT_EQ(E.scroll, s.scroll);
        EXPECT_NE(cursor_cell().first, -1);
    }
}

TEST_F(EqnEditorTest, TallMovesUseTheLabelledKeys) {
    open(8, 22, letters(100), 50);
    ASSERT_EQ(E.scroll, 0);
    // On a tall display keys 2 to 5 mean left, up, down and right, unlike on two rows. Down adds
    // one row of 22: 50, 72, 94. The next step would be 116, past the 100 characters.
    EXPECT_EQ(key(4), 2);  // the key under the down arrow
    EXPECT_EQ(E.cursor, 72);
    key(4);
    EXPECT_EQ(E.cursor, 94);
    EXPECT_EQ(key(4), 0);  // passes the end: to the end, no repeat
    EXPECT_EQ(E.cursor, 100);
    EXPECT_EQ(key(3), 2);  // up
    EXPECT_EQ(E.cursor, 78);
    key(2);                // left
    EXPECT_EQ(E.cursor, 77);
    key(5);                // right
    EXPECT_EQ(E.cursor, 78);
    // Position 78 is on the row that runs from 66 to 87, so the end of the row is 87 and not the
    // end of the text.
    key(5, true);          // end of the row
    EXPECT_EQ(E.cursor, 87);
    key(2, true);          // start of the row
    EXPECT_EQ(E.cursor, 66);
    key(3, true);          // same column of the first row
    EXPECT_EQ(E.cursor, 0);
    key(3);                // first row: nothing
    EXPECT_EQ(E.cursor, 0);
    // From 0 four whole rows lead to 88; a fifth would lead to 110, beyond the text.
    key(4, true);          // down by whole rows within the text
    EXPECT_EQ(E.cursor, 88);
}

TEST_F(EqnEditorTest, TallUpFromAScrolledEndComesBackARow) {
    open(4, 22, letters(66), 66);  // three rows full, scrolled one row
    ASSERT_EQ(E.scroll, 22);
    // Away from the end the text needs just its three rows, so the first one comes back into view
    // together with the move from 66 to 44.
    key(3);
    EXPECT_EQ(E.cursor, 44);
    EXPECT_EQ(E.scroll, 0);
    EXPECT_NE(cursor_cell().first, -1);
}

TEST_F(EqnEditorTest, DeleteBackspaceAndClear) {
    open(2, 22, "ABCDEF", 2);
    // DEL takes the C at position 2 and leaves the cursor there. Backspace then takes the B before
    // it and moves the cursor to 1. repeat_key records which of the two keys goes on while it is
    // held.
    EXPECT_EQ(key(1), 2);  // DEL removes the character at the cursor
    EXPECT_EQ(text(), "ABDEF");
    EXPECT_EQ(E.repeat_key, 1);
    EXPECT_EQ(key(K_BSP), 2);
    EXPECT_EQ(text(), "ADEF");
    EXPECT_EQ(E.cursor, 1);
    EXPECT_EQ(E.repeat_key, K_BSP);
    key(4, true);
    EXPECT_EQ(key(1), 0);  // at the end: beep
    EXPECT_EQ(text(), "ADEF");
    // Shifted backspace empties the whole text, wherever the cursor is.
    key(K_BSP, true);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(E.cursor, 0);
    EXPECT_EQ(E.scroll, 0);
}

TEST_F(EqnEditorTest, BackspaceOnTwoRowsScrollsBack) {
    open(2, 22, letters(40), 40);
    ASSERT_EQ(E.scroll, 19);
    key(K_BSP);
    EXPECT_EQ(E.length, 39);
    // The text ends at 39 and the cursor needs one cell more: 39 + 1 - 22 = 18. Without scrolling
    // back, the row would end in an unused cell.
    EXPECT_EQ(E.scroll, 18);
    EXPECT_EQ(cursor_cell(), std::make_pair(21, 0));
}

// ---- what keys insert ------------------------------------------------------------------------------
TEST_F(EqnEditorTest, KeypadInsertions) {
    // A case is a run of keys with at most one flag set. The flags choose between spellings: PI or
    // character 7, RCOMPLX or PCOMPLX, and which of point and comma the radix key types, shift
    // giving the other one. A typed character goes in unchanged, so 200 becomes the byte \310.
    // Texts with a zero byte need the s suffix, since a plain literal would end at that byte.
    struct Case {
        std::vector<std::pair<int, bool>> keys;
        int flag;  // a flag set first, -1 none
        std::string text;
    } cases[] = {
        {{{K_SIN, false}}, -1, "SIN("},
        {{{11, true}}, -1, "ACOS("},
        {{{K_RDN, true}}, FLAG_EQN_COMPAT, "PI"},
        {{{K_RDN, true}}, -1, "\007"},
        {{{K_STO, false}}, -1, "L("},
        {{{K_STO, true}}, -1, "RCOMPLX("},
        {{{K_STO, true}}, FLAG_POLAR, "PCOMPLX("},
        {{{K_RCL, false}, {K_RCL, true}}, -1, "G(%"},
        {{{K_SWAP, false}, {K_SWAP, true}, {K_CHS, true}, {K_CHS, false}}, -1, "([])"},
        {{{19, false}, {20, false}, {21, false}, {24, false}, {25, false}, {26, false}}, -1, "789456"},
        {{{29, false}, {K_2, false}, {K_3, false}, {K_0, false}}, -1, "1230"},
        {{{K_E, false}, {K_DIV, false}, {K_MUL, false}, {K_MINUS, false}, {K_PLUS, false}}, -1,
         "\030\000\001-+"s},
        {{{K_DOT, false}, {K_DOT, true}}, FLAG_DECIMAL_POINT, ".,"},
        {{{K_DOT, false}, {K_DOT, true}}, -1, ",."},
        {{{K_RS, false}, {K_RS, true}}, -1, "=:"},
        {{{20, true}}, -1, "\003("},
        {{{KEY_CHAR_BASE + 'q', false}, {KEY_CHAR_BASE + 200, false}}, -1, "q\310"},
        {{{KEY_COMMAND_BASE + CMD_SIN, false}}, -1, "SIN("},
        {{{KEY_COMMAND_BASE + CMD_E_POW_X, false}}, -1, "EXP("},
        {{{KEY_COMMAND_BASE + 20, false}}, -1, "LN("},       // LN
        {{{KEY_COMMAND_BASE + 211, false}}, -1, ""},         // AOFF: nothing in an equation
        {{{KEY_COMMAND_BASE + CMD_NULL, false}}, -1, ""},
        {{{KEY_COMMAND_BASE + 323, false}}, -1, "CDATE"},     // DATE
        {{{KEY_COMMAND_BASE + 412, false}}, -1, "NEWLIST"},   // takes no argument
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "expect " << testing::PrintToString(c.text));
        open_new();
        if (c.flag >= 0) flag_set(c.flag);
        for (auto [k, s] : c.keys) key(k, s);
        EXPECT_EQ(text(), c.text);
        // The flag is taken back, because it would change the spelling in the cases that follow.
        if (c.flag >= 0) flag_clear(c.flag);
        eqn_state_reset();
    }
}

TEST_F(EqnEditorTest, CommandTexts) {
    // The returned bool tells whether the command has a text in equations; without one the text
    // stays empty. Functions bring their opening parenthesis, STACK brings a bracket, and BREAK
    // brings neither.
    struct Case {
        int id;
        const char *text;
        bool ok;
    } cases[] = {
        {CMD_PCT, "%", true},
        {24, "INV(", true},                    // 1/X
        {CMD_LAND, "AND ", true},              // at the start: no blank before
        {EQN_EXTRA_FIRST + 6, "BREAK", true},  // no parenthesis, marks cleared
        {EQN_EXTRA_FIRST + 20, "STACK[", true},
        {EQN_EXTRA_FIRST + 3, "ANGLE(", true},
        {CMD_ACOSH, "ACOSH(", true},
        {144, "\005(", true},                   // the sum
        {CMD_NULL, "", false},
        {CMD_ENTER, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        open_new();
        EXPECT_EQ(eqn_insert_command_text(c.id), c.ok);
        EXPECT_EQ(text(), c.text);
        eqn_state_reset();
    }
}

TEST_F(EqnEditorTest, WordOperatorsTakeSingleBlanks) {
    // A blank goes before the word only after a character that is not a blank, and after the word
    // only if none follows. In "A B" at position 1 that adds one before AND and none behind it.
    // NOT at the start of the text gets only the one behind.
    struct Case {
        const char *before;
        int cursor;
        int command;
        const char *after;
    } cases[] = {
        {"A", 1, CMD_LAND, "A AND "},
        {"A ", 2, CMD_LAND, "A AND "},
        {"A B", 1, CMD_LAND, "A AND B"},  // a blank already follows
        {"AB", 1, CMD_LOR, "A OR B"},
        {"", 0, CMD_LNOT, "NOT "},
        {"A", 1, CMD_LXOR, "A XOR "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.after);
        open(8, 22, c.before, c.cursor);
        EXPECT_TRUE(eqn_insert_command_text(c.command));
        EXPECT_EQ(text(), c.after);
        eqn_state_reset();
    }
}

TEST_F(EqnEditorTest, AndFromTheLogicMenuAfterAName) {
    open(8, 22, "A", 1);
    key(31, true);  // programming, first page
    EXPECT_EQ(E.menu, EQN_MENU_PROGRAMMING);
    // The logic page is the third one after the first programming page in the same ring.
    for (int i = 0; i < 3; i++) EXPECT_EQ(key(K_DOWN), 1);
    EXPECT_EQ(E.menu, EQN_MENU_LOGIC);
    key(3);
    EXPECT_EQ(text(), "A AND ");
    EXPECT_EQ(E.menu, -1) << "the transient menu gives way after the insertion";
}

TEST_F(EqnEditorTest, TopFunctionsMenuAndItsShiftedKeys) {
    open_new();
    key(K_0, true);
    EXPECT_EQ(E.menu, 51);
    key(2);
    EXPECT_EQ(text(), "INV(");
    EXPECT_EQ(E.menu, -1);
    key(K_0, true);
    // Shift on a menu key picks the inverse function, here ALOG.
    key(4, true);
    EXPECT_EQ(text(), "INV(ALOG(");
    // This skin flag makes the same key open the TVM menu in place of menu 51.
    disp_modes_own().skin_flags = 4;
    key(K_0, true);
    EXPECT_EQ(E.menu, EQN_MENU_TVM);
    key(1);
    EXPECT_EQ(text(), "INV(ALOG(N(");
}

TEST_F(EqnEditorTest, StackMenuNamesWithoutParentheses) {
    open_new();
    key(K_RDN);
    EXPECT_EQ(E.menu, EQN_MENU_STACK);
    // REGX is a value and not a function, so no parenthesis follows and the menu closes as after
    // any insertion.
    key(1);
    EXPECT_EQ(text(), "REGX");
    EXPECT_EQ(E.menu, -1);
    key(K_RDN);
    key(6);
    EXPECT_EQ(text(), "REGXSTACK[");
    key(K_RDN);
    EXPECT_EQ(key(K_DOWN), 0) << "no other page";
    EXPECT_EQ(E.menu, EQN_MENU_STACK);
}

TEST_F(EqnEditorTest, PressingAMenuKeyAgainKeepsTheMenu) {
    open_new();
    key(31, true);
    // The second press of the key that opened the menu makes it sticky. Insertions then leave it
    // open, so FOR and SEQ can follow each other without opening it again.
    key(31, true);
    EXPECT_TRUE(E.sticky);
    key(2);
    key(5);
    EXPECT_EQ(text(), "FOR(SEQ(");
    EXPECT_EQ(E.menu, EQN_MENU_PROGRAMMING);
    key(K_EXIT);  // a transient menu: back to what was shown before
    EXPECT_EQ(E.menu, -1);
    EXPECT_FALSE(E.sticky);
    key(K_RDN);
    key(K_RDN);
    key(5);
    EXPECT_EQ(E.menu, EQN_MENU_STACK);
}

TEST_F(EqnEditorTest, SubmenuAndItsParent) {
    open_new();
    key(31, true);
    key(K_DOWN);
    key(K_DOWN);
    ASSERT_EQ(E.menu, 1002);
    // Key 3 on this page opens a submenu with a ring of its own, 1004 and 1005. Exit leads from
    // either page back to the parent page 1002, not to the page shown before.
    key(3);
    EXPECT_EQ(E.menu, 1004);
    key(K_DOWN);
    EXPECT_EQ(E.menu, 1005);
    EXPECT_EQ(key(4), 0);  // a blank beeps
    EXPECT_EQ(text(), "");
    key(K_EXIT);
    EXPECT_EQ(E.menu, 1002);
    key(5);
    EXPECT_EQ(text(), "\005(");
}

TEST_F(EqnEditorTest, AlphaRowsTypeLetters) {
    open_new();
    // ALPHA leads to a group of letters and from there to the letter. After a letter the menu
    // returns to the first level and does not close, ready for the next one. Shift gives the lower
    // case.
    key(6);
    EXPECT_EQ(E.menu, 0);
    key(1);
    EXPECT_EQ(E.menu, 2);
    key(2);
    EXPECT_EQ(text(), "B");
    EXPECT_EQ(E.menu, 0);
    key(1);
    key(3, true);
    EXPECT_EQ(text(), "Bc");
    key(K_EXIT);
    EXPECT_EQ(E.menu, -1);
    key(K_ENTER, true);
    EXPECT_EQ(E.menu, 0);
}

TEST_F(EqnEditorTest, CustomKeysInsertTheirTargets) {
    // The three assignments take different paths: a function name, a name that nothing answers to,
    // and a unit.
    menu_assign_custom_key(1, "SIN", 3);
    menu_assign_custom_key(2, "ZZ", 2);
    menu_assign_custom_key(3, "km", 2);
    open_new();
    key(K_2, true);
    EXPECT_EQ(E.menu, 39);
    key(1);
    EXPECT_EQ(text(), "SIN(");
    key(K_2, true);
    // The failed key leaves the menu open, so key 3 works without opening it again.
    EXPECT_EQ(key(2), 0);  // nothing of that name
    key(3);
    EXPECT_EQ(text(), "SIN(_\"km\"");
    EXPECT_EQ(key(4), 0);  // unassigned
    // The assignments are not part of the editor's state, so the test removes them itself.
    menu_clear_custom();
}

TEST_F(EqnEditorTest, CustomKeysNameVariablesAndEquations) {
    int pos = 0;
    ASSERT_EQ(var_store("R", 1, val_new_real(real_from_int(2)), false, false), E_NONE);
    ASSERT_EQ(var_store("Q", 1, val_new_equation("A+1", 3, false, &pos), false, false), E_NONE);
    menu_assign_custom_key(1, "R", 1);
    menu_assign_custom_key(2, "Q", 1);
    open_new();
    key(K_2, true);
    key(1);
    key(K_2, true);
    key(2);
    // This is R followed by EVALN(Q: with nothing between them. The real variable goes in as its
    // bare name, the equation variable as the beginning of a call that evaluates it.
    EXPECT_EQ(text(), "REVALN(Q:");
    menu_clear_custom();
}

TEST_F(EqnEditorTest, CatalogueVariablesEquationsAndNamedEquations) {
    int pos = 0;
    ASSERT_EQ(var_store("R", 1, val_new_real(real_from_int(2)), false, false), E_NONE);
    ASSERT_EQ(var_store("Q", 1, val_new_equation("A+1", 3, false, &pos), false, false), E_NONE);
    open_new();
    key(K_PLUS, true);
    // A section without entries is refused with no change of row, so key 3 can follow at once.
    EXPECT_EQ(key(4), 0) << "no complex variable";
    key(3);
    EXPECT_EQ(E.catalog_section, CATSECT_REAL);
    key(1);
    EXPECT_EQ(text(), "R");
    key(K_PLUS, true);
    key(K_DOWN);
    key(2);
    EXPECT_EQ(E.catalog_section, CATSECT_EQN);
    key(1);
    EXPECT_EQ(text(), "REVALN(Q:");
    key(K_PLUS, true);
    key(K_DOWN);
    EXPECT_EQ(key(3), 0) << "no named equation in EQNS";
    key(K_EXIT);
    key(K_EXIT);
    EXPECT_EQ(E.menu, -1);

    ListValue *list = val_new_list(1);
    // The part before the colon names the equation F, and this makes the section of named
    // equations available that was refused above.
    list->body->items[0] = val_new_equation("F(X):X+1", 8, false, &pos);
    ASSERT_NE(list->body->items[0], nullptr);
    ASSERT_EQ(var_store("EQNS", 4, list, false, false), E_NONE);
    std::vector<std::string> names;
    var_collect_eqn_names(&names);
    EXPECT_EQ(names, std::vector<std::string>{"F"});
    key(K_PLUS, true);
    key(K_DOWN);
    key(3);
    EXPECT_EQ(E.catalog_section, CATSECT_EQN_NAMED);
    EXPECT_EQ(key(2), 0) << "past the last name";
    key(1);
    // A named equation goes in like a function, as F( and without EVALN.
    EXPECT_EQ(text(), "REVALN(Q:F(");
}

TEST_F(EqnEditorTest, MenuRings) {
    struct Case {
        int a, b;
        bool same;
    } cases[] = {
        {1000, 1003, true}, {1003, 1000, true}, {1000, 1000, true}, {1000, 1004, false},
        {1004, 1005, true}, {1018, 1018, true}, {1019, 1022, true}, {1019, 1023, false},
        {-1, 1000, false},  {1000, -1, false},  {-1, -1, false},    {0, 1, true},
    };
    // A menu shares a ring with itself even when it has no neighbours, as 1018 does. No menu, -1,
    // shares a ring with nothing, not even with another -1.
    for (const Case &c : cases)
        EXPECT_EQ(eqn_menus_in_same_ring(c.a, c.b), c.same) << c.a << " " << c.b;
    // Neither the ring nor the numbering decides this: 1000 and 1001 are transient while 1002 and
    // 1003, in the same ring, are not.
    for (int m : {38, 39, 41, 52, 1000, 1001, 1006, 1012, 1017})
        EXPECT_TRUE(eqn_menu_is_transient(m)) << m;
    for (int m : {-1, 0, 2, 37, 42, 51, 1002, 1003, 1004, 1018, 1019, 1023})
        EXPECT_FALSE(eqn_menu_is_transient(m)) << m;
    EXPECT_EQ(eqn_menu_def(1025), nullptr);
    EXPECT_EQ(eqn_menu_def(-1), nullptr);
    // Numbers of the ordinary menus are passed on to menu_def and give the very same definition.
    EXPECT_EQ(eqn_menu_def(51), menu_def(51));
    // Every ring closes in both directions.
    for (int m = EQN_MENU_FIRST; m < EQN_MENU_FIRST + EQN_MENU_COUNT; m++) {
        const MenuDef *d = eqn_menu_def(m);
        if (d->next < 0) continue;
        EXPECT_EQ(eqn_menu_def(d->next)->prev, m);
    }
}

// ---- the catalogue on the menu row ----------------------------------------------------------------
TEST_F(EqnEditorTest, FunctionCatalogueRows) {
    // With bit 0 set, the functions stand on the first key of the catalogue's top row; the next
    // test covers the layout without it.
    disp_modes_own().skin_flags = 1;
    open_new();
    key(K_PLUS, true);
    EXPECT_EQ(E.menu, MENUID_CATALOG);
    EXPECT_EQ(E.catalog_section, CATSECT_TOP);
    key(1);
    EXPECT_EQ(E.catalog_section, CATSECT_FCN);
    EXPECT_EQ(E.catalog_rows, EQN_FUNCTION_ROWS);
    key(1);
    EXPECT_EQ(text(), "ABS(");
    EXPECT_EQ(E.menu, -1);
    key(K_PLUS, true);
    key(1);
    // Going up from row 0 leads to the last row, which is only partly filled, so its third key
    // beeps.
    EXPECT_EQ(key(K_UP), 1);  // wraps to the last row
    EXPECT_EQ(E.catalog_row, EQN_FUNCTION_ROWS - 1);
    EXPECT_EQ(key(3), 0);     // a blank
    key(2);
    EXPECT_EQ(text(), "ABS(RAD(");
    key(K_PLUS, true);
    key(1);
    key(K_DOWN);
    key(K_DOWN);
    key(4);
    EXPECT_EQ(text(), "ABS(RAD(BREAK");
}

TEST_F(EqnEditorTest, CatalogueExitPaths) {
    open_new();
    key(K_PLUS, true);
    // The refused key changes nothing. The functions are reached through the second row, and exit
    // returns to that row.
    EXPECT_EQ(key(1), 0) << "FCN sits on the second row without skin flag bit 0";
    key(K_DOWN);
    EXPECT_EQ(E.catalog_section, CATSECT_TOP_2);
    key(5);
    EXPECT_EQ(E.catalog_section, CATSECT_FCN);
    key(K_EXIT);
    EXPECT_EQ(E.catalog_section, CATSECT_TOP_2);
    key(6);  // units on the first row's last key... here the memory readout
    EXPECT_EQ(E.catalog_section, CATSECT_TOP_2);
    key(K_EXIT);
    EXPECT_EQ(E.menu, -1);
    key(K_PLUS, true);
    key(6);
    EXPECT_EQ(E.catalog_section, CATSECT_UNITS_1);
    // The units were reached through the catalogue, so units_entered stays false and exit climbs
    // one level at a time: from the unit group to the unit rows, then to the top row.
    EXPECT_FALSE(E.units_entered);
    key(K_UP);
    EXPECT_EQ(E.catalog_section, CATSECT_UNITS_3);
    key(K_DOWN);
    EXPECT_EQ(E.catalog_section, CATSECT_UNITS_1);
    key(1);
    EXPECT_EQ(E.catalog_section, CATSECT_UNITS_1_FIRST);
    key(K_EXIT);
    EXPECT_EQ(E.catalog_section, CATSECT_UNITS_1);
    key(K_EXIT);
    EXPECT_EQ(E.catalog_section, CATSECT_TOP);
    EXPECT_EQ(E.menu, MENUID_CATALOG);
}

TEST_F(EqnEditorTest, UnitsCommandEntersAndLeavesTheUnitRows) {
    open_new();
    key(KEY_COMMAND_BASE + CMD_UNITS);
    EXPECT_EQ(E.menu, MENUID_CATALOG);
    EXPECT_EQ(E.catalog_section, CATSECT_UNITS_1);
    // This mark separates the command from the way through the catalogue: with it, exit closes the
    // menu outright and clears the mark.
    EXPECT_TRUE(E.units_entered);
    key(K_EXIT);
    EXPECT_EQ(E.menu, -1) << "entered with UNITS: the way back leaves the catalogue";
    EXPECT_FALSE(E.units_entered);
}

TEST_F(EqnEditorTest, UnitFromTheCatalogue) {
    open(8, 22, "2", 1);
    key(KEY_COMMAND_BASE + CMD_UNITS);
    key(1);
    ASSERT_EQ(E.catalog_section, CATSECT_UNITS_1_FIRST);
    char labels[6][8];
    int lengths[6], row = 0, rows = 0;
    // The expected unit is read from the catalogue itself, so the test does not depend on which
    // unit stands first.
    catalog_get_unit_row(CATSECT_UNITS_1_FIRST, labels, lengths, &row, &rows);
    ASSERT_GT(lengths[0], 0);
    key(1);
    EXPECT_EQ(text(), "2_\"" + std::string(labels[0], static_cast<size_t>(lengths[0])) + "\"");
    EXPECT_EQ(E.menu, -1);
}

// ---- units ------------------------------------------------------------------------------------------
TEST_F(EqnEditorTest, UnitInsertionAndMerge) {
    // A unit joins the literal the cursor is in or just behind; otherwise it starts a new one. So
    // "m" divided by s becomes "m/s" with the cursor at 7, behind the closing quote, while after
    // +3 the s gets its own literal. When everything cancels, the underscore and the quotes go
    // too. Dividing with nothing before the cursor gives "1/s".
    struct Case {
        const char *before;
        int cursor;
        const char *unit;
        bool divide;
        const char *after;
        int cursor_after;
    } cases[] = {
        {"2", 1, "m", false, "2_\"m\"", 5},
        {"2_\"m\"", 5, "s", true, "2_\"m/s\"", 7},
        {"2_\"m\"", 5, "m", false, "2_\"m\036" "2\"", 7},
        {"2_\"m\"", 5, "m", true, "2", 1},           // cancels: the literal goes
        {"2_\"m\"+3", 7, "s", false, "2_\"m\"+3_\"s\"", 11},
        {"2_\"m", 4, "s", false, "2_\"m_\"s\"", 8},    // no closing quote: a new literal
        {"2_\"km\"", 4, "s", false, "2_\"km*s\"", 8},  // inside the literal
        {"", 0, "s", true, "_\"1/s\"", 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.after);
        open(8, 22, c.before, c.cursor);
        // The 1 is the length of the unit name; all names in the table have one letter.
        EXPECT_TRUE(eqn_insert_unit(c.unit, 1, c.divide));
        EXPECT_EQ(text(), c.after);
        EXPECT_EQ(E.cursor, c.cursor_after);
        eqn_state_reset();
    }
}

// ---- repeat, exit, skin mode, memory ---------------------------------------------------------------
TEST_F(EqnEditorTest, AutoRepeatOfTypedCharacters) {
    open_new();
    EXPECT_EQ(key(19), 2);
    // The character is recorded and not key 19, so a repeat types 7 again.
    EXPECT_EQ(E.repeat_key, KEY_CHAR_BASE + '7');
    EXPECT_EQ(key(K_SIN), 0) << "several characters: no repeat";
    entry_set_auto_repeat(false);
    EXPECT_EQ(key(19), 0);
    entry_set_auto_repeat(true);
    // The word and its blanks go in together, so this counts as several characters and does not
    // repeat.
    EXPECT_EQ(key(KEY_COMMAND_BASE + CMD_LAND), 0);  // " AND " as one insertion
    EXPECT_EQ(text(), "7SIN(7 AND ");
    EXPECT_EQ(key(2), 2);  // left repeats as the key
    EXPECT_EQ(E.repeat_key, 2);
    key(K_RDN);
    EXPECT_EQ(key(K_UP), 0);
}

TEST_F(EqnEditorTest, ExitWithoutChangesClosesWithoutAsking) {
    open(8, 22, "A+B", 3);
    key(K_EXIT);
    // A cursor of -1 means that no text is being edited. The buffer and its length must be gone as
    // well.
    EXPECT_EQ(E.cursor, -1);
    EXPECT_EQ(E.buffer, nullptr);
    EXPECT_EQ(E.length, 0);
    EXPECT_EQ(E.prompt, 0);
    EXPECT_EQ(host_double_skin_mode, 0);
}

TEST_F(EqnEditorTest, ExitAfterAChangeAsksToSave) {
    open(8, 22, "A+B", 3);
    // The question depends on the text and not on whether keys were pressed: taking B away and
    // typing it again, then adding C and deleting it, ends with the stored text and closes at
    // once.
    key(K_BSP);
    key(KEY_CHAR_BASE + 'B');
    key(KEY_CHAR_BASE + 'C');
    key(K_BSP);
    EXPECT_EQ(text(), "A+B");
    key(K_EXIT);
    EXPECT_EQ(E.prompt, 0) << "the same text again";
    open(8, 22, "A+B", 3);
    key(KEY_CHAR_BASE + 'C');
    key(K_EXIT);
    EXPECT_EQ(E.prompt, EQN_PROMPT_SAVE);
    // While the question stands the editor is still open, so the changed text is not lost yet.
    EXPECT_NE(E.cursor, -1);
    E.prompt = 0;
    eqn_state_reset();
    open_new();
    key(K_EXIT);
    EXPECT_EQ(E.prompt, EQN_PROMPT_SAVE) << "a new text is always asked about";
}

TEST_F(EqnEditorTest, EnterOnAnEmptyTextBeeps) {
    open_new();
    size_t beeps = host_double_tones.size();
    key(K_ENTER);
    // The empty text is refused with exactly one tone.
    EXPECT_EQ(host_double_tones.size(), beeps + 1);
}

TEST_F(EqnEditorTest, SkinModeFollowsTheDecimalPointFlag) {
    flag_set(FLAG_DECIMAL_POINT);
    open(8, 22, "X", 0);
    // The host gets mode 1 with the flag set, 2 with it clear and 0 once editing ends. The mode is
    // sent on opening, so the editor is opened again after the flag changes.
    EXPECT_EQ(host_double_skin_mode, 1);
    eqn_end_edit();
    EXPECT_EQ(host_double_skin_mode, 0);
    flag_clear(FLAG_DECIMAL_POINT);
    eqn_edit_at_position(0);
    EXPECT_EQ(host_double_skin_mode, 2);
    flag_set(FLAG_DECIMAL_POINT);
}

TEST_F(EqnEditorTest, InsertionGrowsTheBufferAndFailsCleanly) {
    open(8, 22, "ABC", 3);
    // The buffer starts at the exact length of the text, so the very first insertion has to
    // allocate.
    EXPECT_EQ(E.capacity, 3);
    // Makes the next allocation fail. The refused insertion must leave text and cursor as they
    // were and report only through the return value and the message.
    mem_fail_at(1);
    EXPECT_FALSE(eqn_insert_text("XY", 2, false));
    EXPECT_EQ(text(), "ABC");
    EXPECT_EQ(E.cursor, 3);
    EXPECT_EQ(E.message, E_INSUFFICIENT_MEMORY);
    E.message = 0;
    EXPECT_TRUE(eqn_insert_text("XY", 2, false));
    EXPECT_EQ(text(), "ABCXY");
    // Old capacity, inserted length and 32 spare characters: 37.
    EXPECT_EQ(E.capacity, 3 + 2 + 32);
}

TEST_F(EqnEditorTest, OpeningWithoutMemoryLeavesTheListShown) {
    size(8, 22);
    ListValue *list = val_new_list(1);
    list->body->items[0] = val_new_string("A+B", 3);
    ASSERT_EQ(var_store("EQNS", 4, list, false, false), E_NONE);
    E.active = true;
    E.list = list;
    E.count = 1;
    E.selected = 0;
    // The list is built by hand in place of open(), because the failure must be armed after the
    // list's own allocations and before the editor asks for its buffer.
    mem_fail_at(1);
    eqn_edit_at_position(1);
    EXPECT_EQ(E.cursor, -1);
    EXPECT_EQ(E.message, E_INSUFFICIENT_MEMORY);
}

TEST_F(EqnEditorTest, MenuRowLabels) {
    open(8, 22, "X", 0);
    disp_clear();
    eqn_draw_menu_keys(false);
    // The labels match the moves of a tall display: left, up, down and right on keys 2 to 5.
    EXPECT_EQ(menu_row_labels(), "DEL {16} ^ {14} {15} ALPHA");
    eqn_state_reset();
    open(2, 22, "X", 0);
    disp_clear();
    eqn_draw_menu_keys(false);
    // On two rows the outer arrows page and the inner ones move by one character.
    EXPECT_EQ(menu_row_labels(), "DEL <{16} {16} {15} {15}> ALPHA");
    key(31, true);
    disp_clear();
    eqn_draw_menu_keys(false);
    // The programming labels replace the movement keys while that menu is shown; FOR and SEQ stand
    // on keys 2 and 5.
    EXPECT_EQ(menu_row_labels(), "IF FOR BRK CONT SEQ XEQ");
}

}  // namespace
