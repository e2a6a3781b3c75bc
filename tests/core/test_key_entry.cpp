// Number entry as key scripts: what is typed, what stands in X, and what
// ENTER and backspace leave on each stack mode.
#include <cmath>

#include "core/program.h"
#include "display/menus.h"
#include "key_fixture.h"
#include "commands/base_commands.h"
#include "numbers/base.h"

namespace {

// The exponent mark as it stands in the command line. Being a std::string, it can be joined to a
// literal with +.
const std::string EXP = "\x18";

// `x` is the value of X while the entry is still open, so each row also shows that X follows the
// typing and does not wait for ENTER.
struct EntryCase {
    const char *script;
    const char *text;   // the command line after the script (entry still open)
    double x;
};

class EntryScripts : public KeyTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryScripts, TextAndValue) {
    const EntryCase &c = GetParam();
    drv_keys(c.script);
    EXPECT_NE(number_entry().mode, 0) << c.script;
    EXPECT_EQ(entry_text(), c.text) << c.script;
    EXPECT_DOUBLE_EQ(x(), c.x) << c.script;
}

// A mantissa of zero or nothing becomes 1 when E is pressed, so "E 3" is 1000. After E, CHS
// changes the sign of the exponent: "2 E 5 CHS" is 2e-5. Literals are split after \x18 where a
// digit follows, because the hex escape would otherwise take in that digit.
INSTANTIATE_TEST_SUITE_P(
    Decimal, EntryScripts,
    ::testing::Values(EntryCase{"1.5 E 3", "1.5\x18" "3", 1500}, EntryCase{"E", "1\x18", 1},
                      EntryCase{"E 3", "1\x18" "3", 1000}, EntryCase{"0 . E", "1.\x18", 1},
                      EntryCase{"5 CHS BSP", "-", 0}, EntryCase{"5 CHS", "-5", -5},
                      EntryCase{"5 CHS CHS", "5", 5}, EntryCase{"2 E 5 CHS", "2\x18-5", 2e-5},
                      EntryCase{"2 E 5 CHS CHS", "2\x18" "5", 2e5},
                      EntryCase{"1.2 .", "1.2", 1.2}, EntryCase{". 5", "0.5", 0.5},
                      EntryCase{"5 CHS BSP . 5", "-0.5", -0.5}, EntryCase{"1 E 2 E", "1\x18" "2", 100},
                      EntryCase{"1 2 3 BSP", "12", 12}, EntryCase{"1234567", "1,234,567", 1234567},
                      EntryCase{"1234567.25", "1,234,567.25", 1234567.25},
                      EntryCase{"1234 BSP", "123", 123}));

TEST_F(KeyTest, ExponentOverflowRefusesTheDigitAndASecondMarkDoesNothing) {
#if VORNAK_BINARY
    // Four nines are typed after the mark. This build keeps two of them, and the other one keeps
    // three.
    const std::string kept = "1" + EXP + "99";
#else
    const std::string kept = "1" + EXP + "999";
#endif
    drv_keys("1 E 9 9 9 9");
    EXPECT_EQ(entry_text(), kept) << "a digit that overflows the exponent is refused";
    drv_keys("E");
    EXPECT_EQ(entry_text(), kept);
}

TEST_F(KeyTest, DigitsBeyondThePrecisionAreRefused) {
#if VORNAK_BINARY
    const int kept = 17;
#else
    const int kept = 34;
#endif
    for (int i = 0; i < 40; i++) drv_tap(drv_key_code("7"));
    int digits = 0;
    // Counts the sevens and not the length of the text, which also contains the grouping
    // separators.
    for (char c : entry_text()) digits += c == '7';
    EXPECT_EQ(digits, kept);
}

// Clearing the flag swaps both separators, the radix mark and the grouping one. The key typed for
// the radix is still the dot.
TEST_F(KeyTest, CommaRadixWhenFlag28IsClear) {
    flag_clear(FLAG_DECIMAL_POINT);
    drv_keys("1234567.5");
    EXPECT_EQ(entry_text(), "1.234.567,5");
    EXPECT_DOUBLE_EQ(x(), 1234567.5);
}

TEST_F(KeyTest, NoGroupingWhenFlag29IsClear) {
    flag_clear(FLAG_GROUPING);
    drv_keys("1234567");
    EXPECT_EQ(entry_text(), "1234567");
}

TEST_F(KeyTest, TheBufferLimitHoldsOnEveryPath) {
    // leading zeros are not significant digits and grouping adds separators:
    // neither may run past the 100 characters of the command line
    for (int i = 0; i < 150; i++) drv_tap(drv_key_code("0"));
    EXPECT_LE(number_entry().length, ENTRY_BUFFER_SIZE);
    drv_tap(drv_key_code("BSP"));
    drv_keys(". 0");
    for (int i = 0; i < 150; i++) drv_tap(drv_key_code("0"));
    EXPECT_LE(number_entry().length, ENTRY_BUFFER_SIZE);
    // The line may already be full here, so the exponent mark and the sign must respect the limit
    // as well.
    drv_keys("E CHS");
    EXPECT_LE(number_entry().length, ENTRY_BUFFER_SIZE);
}

TEST_F(KeyTest, EnterAfterAnEntryOnTheFourLevelStack) {
    drv_keys("1.5 E 3 ENTER");
    EXPECT_EQ(number_entry().mode, 0);
    EXPECT_DOUBLE_EQ(x(), 1500);
    EXPECT_DOUBLE_EQ(level(1), 1500) << "ENTER duplicates the entered number";
    drv_keys("2");
    EXPECT_DOUBLE_EQ(x(), 2) << "ENTER disabled the lift: 2 overwrites X";
    EXPECT_DOUBLE_EQ(level(1), 1500);
    EXPECT_EQ(depth(), 4);
}

// The 5 adds one level when it is typed and ENTER adds no second one, unlike on the four-level
// stack, where ENTER duplicates X.
TEST_F(KeyTest, EnterOnlyEndsTheEntryOnTheDynamicStack) {
    flag_set(FLAG_DYNAMIC_STACK);
    int before = depth();
    drv_keys("5 ENTER");
    EXPECT_EQ(depth(), before + 1) << "one copy of 5";
    EXPECT_DOUBLE_EQ(x(), 5);
}

// Each ENTER duplicates X and disables the lift, so the next number replaces the duplicate. Four
// numbers therefore fill exactly four levels, and the 1 reaches T without falling off.
TEST_F(KeyTest, EntriesLiftTheStack) {
    drv_keys("1 ENTER 2 ENTER 3 ENTER 4");
    EXPECT_DOUBLE_EQ(x(), 4);
    EXPECT_DOUBLE_EQ(level(1), 3);
    EXPECT_DOUBLE_EQ(level(2), 2);
    EXPECT_DOUBLE_EQ(level(3), 1) << "T";
}

struct BackspaceCase {
    bool dynamic;
    bool flag22;
    int command;   // run on key up
};

class BackspaceLast : public KeyTest, public ::testing::WithParamInterface<BackspaceCase> {};

// Flag 22 is set up before the digit is typed, because the command chosen on the dynamic stack
// depends on its state from before the entry.
TEST_P(BackspaceLast, ChoosesTheCommandByStackMode) {
    const BackspaceCase &c = GetParam();
    flag_put(FLAG_DYNAMIC_STACK, c.dynamic);
    flag_put(22, c.flag22);
    drv_keys("7");
    int depth_with_entry = depth();
    // Key down already ends the entry, but the stack command waits for key up. Both halves are
    // checked separately.
    drv_press(drv_key_code("BSP"));
    EXPECT_EQ(number_entry().mode, 0);
    EXPECT_EQ(key_pending().command, c.command);
    drv_release();
    if (c.dynamic) {
        EXPECT_EQ(depth(), depth_with_entry - 1);
    } else {
        EXPECT_EQ(depth(), 4);
        EXPECT_DOUBLE_EQ(x(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, BackspaceLast,
                         ::testing::Values(BackspaceCase{false, false, CMD_CLX},
                                           BackspaceCase{true, true, CMD_DROP},
                                           BackspaceCase{true, false, CMD_DROP_CLEAR_22}));

// Taking away the minus leaves no text at all, so the entry closes with CLX pending, just as when
// the last digit is backspaced on this stack.
TEST_F(KeyTest, SignChangeOfALoneMinusEndsTheEntry) {
    drv_keys("5 CHS BSP");
    ASSERT_EQ(entry_text(), "-");
    drv_press(drv_key_code("CHS"));
    EXPECT_EQ(number_entry().mode, 0);
    EXPECT_EQ(key_pending().command, CMD_CLX);
    drv_release();
    EXPECT_DOUBLE_EQ(x(), 0);
}

// A disabled lift normally means that the number overwrites X. An empty stack has no X to
// overwrite, so a level must be pushed all the same.
TEST_F(KeyTest, AnEntryOnAnEmptyDynamicStackWithLiftDisabledPushesALevel) {
    flag_set(FLAG_DYNAMIC_STACK);
    stack_discard_all();
    flag_set(FLAG_LIFT_DISABLED);
    drv_keys("7");
    ASSERT_EQ(depth(), 1);
    EXPECT_DOUBLE_EQ(x(), 7);
}

// ---- the base modes ------------------------------------------------------------------------------
struct BaseCase {
    int base;
    int word_size;
    bool is_signed;
    const char *script;   // F1-F6 are the digits A-F (the A..F menu is shown)
    const char *text;
    double x;
};

class BaseEntry : public KeyTest, public ::testing::WithParamInterface<BaseCase> {};

TEST_P(BaseEntry, DigitsFitTheBaseAndWordSize) {
    const BaseCase &c = GetParam();
    base_set_mode(c.base, false);
    base_set_word_size(c.word_size);
    flag_put(FLAG_SIGNED, c.is_signed);
    if (c.base == 16) menu_set(5, MENUID_BASE_HEX);
    drv_keys(c.script);
    EXPECT_EQ(entry_text(), c.text) << c.script;
    EXPECT_DOUBLE_EQ(x(), c.x) << c.script;
}

// A digit is refused if it is not in the base or if the result would exceed the word size. Octal
// 477 is 319, above the 255 of 8 bits, so 47 = 39 remains; binary 10101 is 21, above the 15 of 4
// bits, so 1010 = 10 remains. With the sign flag, eight one bits read as -1.
INSTANTIATE_TEST_SUITE_P(
    Bases, BaseEntry,
    ::testing::Values(BaseCase{8, 8, false, "377", "377", 255}, BaseCase{8, 8, false, "477", "47", 39},
                      BaseCase{8, 8, false, "7 8 9 1", "71", 57},
                      BaseCase{2, 4, false, "10101", "1010", 10},
                      BaseCase{2, 4, false, "2 3 1", "1", 1},
                      BaseCase{2, 8, true, "11111111", "11111111", -1},
                      BaseCase{16, 8, true, "F6 F6", "FF", -1},
                      BaseCase{16, 8, false, "F6 F6", "FF", 255},
                      BaseCase{16, 8, false, "F6 F6 F6", "FF", 255},
                      BaseCase{16, 8, false, "1 F1 E .", "1A", 26}));

// ---- program mode ------------------------------------------------------------------------------------
TEST_F(KeyTest, LeavingProgramModeStoresTheNumberBeingTyped) {
    drv_keys("S:R/S");
    ASSERT_TRUE(flag_is_set(FLAG_PROGRAM_MODE));
    drv_keys("1 2");
    EXPECT_EQ(entry_text(), "12") << "no grouping in program mode";
    // In program mode the typed number is kept in the entry itself and X is not touched, so the
    // value is read from there.
    EXPECT_DOUBLE_EQ(real_to_double(number_entry().value), 12);
    drv_keys("S:R/S");
    EXPECT_FALSE(flag_is_set(FLAG_PROGRAM_MODE));
    EXPECT_EQ(number_entry().mode, 0);
    int offset = 0, command;
    CommandArg arg;
    const char *text = nullptr;
    prog_fetch_step(&offset, &command, &arg, false, &text);
    EXPECT_EQ(command, CMD_NUMBER);
    EXPECT_DOUBLE_EQ(real_to_double(arg.number), 12);
    EXPECT_DOUBLE_EQ(x(), 0) << "the stack is untouched";
}

// With its only digit gone, the entry has nothing to store when program mode ends, so offset 0
// still holds END.
TEST_F(KeyTest, BackspacingTheLastDigitInProgramModeStoresNothing) {
    drv_keys("S:R/S 5 BSP S:R/S");
    int offset = 0, command;
    CommandArg arg;
    prog_fetch_step(&offset, &command, &arg, false, nullptr);
    EXPECT_EQ(command, CMD_END);
}

// The press types the first 7 and each repeat types one more, which makes three. The return value
// of 2 must stay the same for as long as the key is held.
TEST_F(KeyTest, AHeldDigitRepeats) {
    EXPECT_EQ(drv_press(drv_key_code("7")), 2);
    EXPECT_EQ(eng_repeat(), 2);
    EXPECT_EQ(eng_repeat(), 2);
    drv_release();
    EXPECT_EQ(entry_text(), "777");
}

// ---- messages ------------------------------------------------------------------------------------------
TEST_F(KeyTest, BackspaceOnlyRemovesAMessage) {
    // The test needs the message that is on display after the fixture's setup; without one, the
    // first backspace would show nothing.
    ASSERT_GT(disp_screen().message_rows, 0) << "Memory Clear is shown";
    drv_keys("BSP");
    EXPECT_EQ(disp_screen().message_rows, 0);
    EXPECT_EQ(key_pending().command, PENDING_NONE);
    drv_keys("5");
    disp_show_message(0, "Hi", 2, false);
    drv_keys("BSP");
    EXPECT_EQ(entry_text(), "5") << "the entry is unchanged";
}

}  // namespace
