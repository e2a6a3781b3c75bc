// Argument prompts as key scripts: the keys before the last are pressed and
// released, the last is only pressed, and the pending command it leaves
// (what key up would run) is read with its CommandArg.
#include <cctype>
#include <cstring>
#include <sstream>

#include "core/clipboard.h"
#include "core/key_state_own.h"
#include "core/key_commands.h"
#include "core/program.h"
#include "display/disp_prompt.h"
#include "display/menus.h"
#include "key_fixture.h"

namespace {

// One row is one key script. `setup` appears only in failure messages; the command sent before the
// script is `first_command`, and a negative value sends none. Which of the argument columns are
// compared depends on `kind`.
struct PromptCase {
    const char *setup;     // macro command sent first (-1 none), then this script
    int first_command;
    const char *script;
    const char *last;      // the key pressed and held
    int command;           // pending command after the last key
    int kind;              // -1: not checked
    int payload;           // number, or letter
    // Compared for the number kinds only. It is not the count of digits typed: SIZE 12 closed with
    // ENTER expects 4, the same as SIZE 1234.
    int length;
    const char *text;      // name text, or none
};

class PromptScripts : public KeyTest, public ::testing::WithParamInterface<PromptCase> {};

// Serves in two columns: as `first_command` it means that no command is sent, and as the expected
// command it means that nothing is pending after the last key.
constexpr int NONE = -1;

// drv_keys, except that a single letter is typed as that character (E too).
void play(const std::string &script) {
    // Tokens are separated by blanks, so an empty script presses nothing and a key name cannot
    // contain a space.
    std::istringstream in(script);
    std::string token;
    while (in >> token) {
        // The cast matters because isalpha is undefined for a negative char. Digits, the dot and
        // key names fail this test and go through drv_keys.
        if (token.size() == 1 && std::isalpha(static_cast<unsigned char>(token[0]))) drv_type(token);
        else drv_keys(token);
    }
}

// Gives the code for a key that is pressed by itself, with the same split between letters and
// named keys as play(). "A" gives 1024 + 65 = 1089, while "ENTER" or "5" is looked up by name.
int key_of(const std::string &name) {
    if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])))
        return 1024 + static_cast<unsigned char>(name[0]);
    return drv_key_code(name);
}

// Checks the state between key down and key up. The last key must have closed the prompt, whether
// it completed or cancelled it, and the command must still be waiting with its argument.
TEST_P(PromptScripts, PendingArgument) {
    const PromptCase &c = GetParam();
    if (c.first_command >= 0) drv_command(c.first_command);
    play(c.script);
    std::string last = c.last;
    if (last.rfind("S:", 0) == 0) {
        play("SHIFT");
        last = last.substr(2);
    }
    // Only pressed, because releasing the key would run the pending command and there would be
    // nothing left to compare. The release comes at the end of the test.
    drv_press(key_of(last));
    std::string where = std::string(c.setup) + " | " + c.script + " | " + c.last;
    EXPECT_FALSE(arg_entry().active) << where;
    // A wrong command ends the test here, since comparing the argument of a different command
    // would only add misleading failures.
    ASSERT_EQ(key_pending().command, c.command) << where;
    if (c.kind >= 0) {
        EXPECT_EQ(key_pending().arg.kind, c.kind) << where;
        // The payload has a separate member for numbers, letters and text, so the kind decides
        // which one may be read. A kind with neither a number nor a letter falls through to the
        // text, which is compared only if the row gives one.
        if (c.kind == AK_NUMBER || c.kind == AK_IND_NUMBER) {
            EXPECT_EQ(key_pending().arg.payload.num, c.payload) << where;
            EXPECT_EQ(key_pending().arg.length, c.length) << where;
        } else if (c.kind == AK_STACK || c.kind == AK_IND_STACK || c.kind == AK_LOCAL_LABEL) {
            EXPECT_EQ(key_pending().arg.payload.letter, c.payload) << where;
        } else if (c.text != nullptr) {
            // The string is built from the pointer and the length, so the comparison does not rely
            // on a terminator in the payload.
            EXPECT_EQ(std::string(key_pending().arg.payload.text, key_pending().arg.length), c.text) << where;
        }
    }
    drv_release();
}

// The pairs of similar rows show the rules. FIX 99 is cut to 11 but FIX IND 99 stays 99, because
// there the number names a register. XEQ A gives a local label while GTO K gives a name. For
// ASSIGN, F3 after DOWN gives 172 and F1 after UP gives 176, which fits consecutive numbers over
// rows of six keys: 172 to 175 are keys 3 to 6, and 176 starts the next row.
INSTANTIATE_TEST_SUITE_P(
    Keypad, PromptScripts,
    ::testing::Values(
        // register numbers: the last digit completes, ENTER completes with fewer
        PromptCase{"STO /", NONE, "K7 / 0", "5", 30, AK_NUMBER, 5, 2, nullptr},
        PromptCase{"RCL +", NONE, "K8 + 1", "2", 38, AK_NUMBER, 12, 2, nullptr},
        PromptCase{"FIX 99", 39, "9", "9", 39, AK_NUMBER, 11, 2, nullptr},
        PromptCase{"FIX IND 99", 39, ". 9", "9", 39, AK_IND_NUMBER, 99, 2, nullptr},
        PromptCase{"SIZE 12 ENTER", 52, "1 2", "ENTER", 52, AK_NUMBER, 12, 4, nullptr},
        PromptCase{"SIZE 1234", 52, "1 2 3", "4", 52, AK_NUMBER, 1234, 4, nullptr},
        PromptCase{"SIZE 12345", 52, "1 2 3 4", "5", NONE, -1, 0, 0, nullptr},  // already done
        // stack registers and IND
        PromptCase{"STO ST L", NONE, "K7 .", "F2", 29, AK_STACK, 'L', 0, nullptr},
        PromptCase{"STO ST T", NONE, "K7 .", "F6", 29, AK_STACK, 'T', 0, nullptr},
        PromptCase{"RCL IND ST Y", NONE, "K8 . F1 .", "F3", 34, AK_IND_STACK, 'Y', 0, nullptr},
        PromptCase{"RCL IND 07", NONE, "K8 . F1 0", "7", 34, AK_IND_NUMBER, 7, 2, nullptr},
        // local and global labels, GTO's dot forms
        PromptCase{"XEQ A", NONE, "F6 ENTER A", "ENTER", CMD_XEQ, AK_LOCAL_LABEL, 'A', 0, nullptr},
        PromptCase{"XEQ e", NONE, "F6 ENTER e", "ENTER", CMD_XEQ, AK_LOCAL_LABEL, 'e', 0, nullptr},
        PromptCase{"XEQ AB", NONE, "F6 ENTER A B", "ENTER", CMD_XEQ, AK_NAME, 0, 0, "AB"},
        PromptCase{"GTO K", NONE, "S:K6 ENTER K", "ENTER", CMD_GTO, AK_NAME, 0, 0, "K"},
        PromptCase{"GTO ..", NONE, "S:K6 .", ".", CMD_GTO_DOT_DOT, AK_NONE, 0, 0, nullptr},
        PromptCase{"GTO . 1234", NONE, "S:K6 . 1 2 3", "4", CMD_GTO_DOT, AK_NUMBER, 1234, 4, nullptr},
        PromptCase{"GTO . 12 ENTER", NONE, "S:K6 . 1 2", "ENTER", CMD_GTO_DOT, AK_NUMBER, 12, 4, nullptr},
        PromptCase{"GTO . IND 12", NONE, "S:K6 . F1 1", "2", CMD_GTO, AK_IND_NUMBER, 12, 2, nullptr},
        PromptCase{"GTO . name", NONE, "S:K6 . ENTER Z", "ENTER", CMD_GTO_DOT, AK_NAME, 0, 0, "Z"},
        // names: the seven-character limit, backspace
        PromptCase{"STO long", NONE, "K7 ENTER A B C D E F G H", "ENTER", 29, AK_NAME, 0, 0, "ABCDEFG"},
        PromptCase{"STO AB BSP", NONE, "K7 ENTER A B BSP", "ENTER", 29, AK_NAME, 0, 0, "A"},
        // cancelling at each step
        PromptCase{"STO BSP", NONE, "K7", "BSP", CMD_NULL, -1, 0, 0, nullptr},
        PromptCase{"STO 1 BSP BSP", NONE, "K7 1 BSP", "BSP", CMD_NULL, -1, 0, 0, nullptr},
        PromptCase{"STO EXIT", NONE, "K7", "EXIT", PENDING_CANCELLED, -1, 0, 0, nullptr},
        PromptCase{"STO 1 EXIT", NONE, "K7 1", "EXIT", PENDING_CANCELLED, -1, 0, 0, nullptr},
        PromptCase{"STO . BSP", NONE, "K7 .", "BSP", CMD_NULL, -1, 0, 0, nullptr},
        PromptCase{"STO . EXIT", NONE, "K7 .", "EXIT", PENDING_CANCELLED, -1, 0, 0, nullptr},
        PromptCase{"XEQ name EXIT", NONE, "F6 ENTER A BSP", "EXIT", PENDING_CANCELLED, -1, 0, 0, nullptr},
        PromptCase{"ASSIGN key BSP", NONE, "S:K29 ENTER S I N ENTER", "BSP", CMD_NULL, -1, 0, 0, nullptr},
        // ASSIGN: the name, then the custom row and key
        PromptCase{"ASSIGN row 40 key 3", NONE, "S:K29 ENTER S I N ENTER DOWN", "F3", 172, AK_NAME, 0, 0, "SIN"},
        PromptCase{"ASSIGN row 41 key 1", NONE, "S:K29 ENTER S I N ENTER UP", "F1", 176, AK_NAME, 0, 0, "SIN"}));

// The digits 1 and 5 make 15, which is above the limit, so the argument becomes 11. It is read
// while the 5 is still held, before key up runs the command.
TEST_F(KeyTest, FixDigitsBeyondElevenAreCappedOnlyWithoutInd) {
    drv_command(39);
    play("1");
    drv_press(drv_key_code("5"));
    EXPECT_EQ(key_pending().arg.payload.num, 11);
    drv_release();
}

// A refused digit must leave the prompt open and its length at 0, so that a valid digit can still
// follow. The limit applies to the digit itself and no longer holds once the dot has switched to
// IND.
TEST_F(KeyTest, FuncRefusesDigitsAboveFourAndRtnerrRefusesNine) {
    play("S:R/S");   // program mode: both are program-only
    ASSERT_TRUE(flag_is_set(FLAG_PROGRAM_MODE));
    drv_command(CMD_FUNC);
    ASSERT_TRUE(arg_entry().active);
    play("5 9");
    EXPECT_EQ(arg_entry().length, 0) << "5 and 9 are refused";
    play("4");
    EXPECT_EQ(arg_entry().number, 4);
    // Closes the FUNC prompt, so that RTNERR starts with a prompt of its own.
    play("EXIT");
    drv_command(CMD_RTNERR);
    play("9");
    EXPECT_TRUE(arg_entry().active) << "9 refused";
    EXPECT_EQ(arg_entry().length, 0);
    play(". 9");
    EXPECT_EQ(arg_entry().number, 9) << "with IND, 9 is a register digit";
}

// Here EXIT is a key that can be picked, so it does not cancel: the entry stays active and goes on
// as command 192. Backspacing its only digit returns to the key choice, whereas STO 1 BSP leaves
// the STO prompt open.
TEST_F(KeyTest, KeygExitStartsTheLabelPromptOfKeyNineGto) {
    drv_command(CMD_KEYG);
    ASSERT_TRUE(arg_entry().active);
    EXPECT_EQ(arg_entry().type, ARG_KEY_PICK);
    play("EXIT");
    EXPECT_TRUE(arg_entry().active);
    EXPECT_EQ(arg_entry().command, 192);
    play("1 BSP");
    EXPECT_EQ(arg_entry().command, CMD_KEYG) << "removing the last digit goes back to the key";
}

// The prompt is given a name that belongs to a command, not to a program label. play() also
// releases ENTER, so the command has already run once when the counter is read.
TEST_F(KeyTest, XeqOfACommandNameRunsTheCommand) {
    play("F6 ENTER S I N ENTER");
    EXPECT_EQ(sin_calls, 1);
    EXPECT_FALSE(arg_entry().active);
}

TEST_F(KeyTest, XeqOfACommandWithAnArgumentStartsItsPrompt) {
    play("F6 ENTER F I X ENTER");
    EXPECT_TRUE(arg_entry().active);
    EXPECT_EQ(arg_entry().command, 39);
    // back() on an empty vector is undefined, so the test has to stop here if no sleep was
    // recorded.
    ASSERT_FALSE(host_double_sleeps.empty());
    EXPECT_EQ(host_double_sleeps.back(), 250);
}

// The refusal comes before a prompt is opened: there is no entry to cancel, only the message in
// the top row.
TEST_F(KeyTest, ProgramOnlyCommandsAreRestrictedOutsideProgramMode) {
    drv_command(CMD_FUNC);
    EXPECT_FALSE(arg_entry().active);
    EXPECT_EQ(screen_row_text(0), "Restricted Operation");
}

// ---- the prompt on the display ---------------------------------------------------------------------
struct ShownCase {
    const char *script;
    int first_command;
    // A std::string and not a C string, because one expected prompt contains a zero character.
    // "STO\0 __" is given with its length of 7, and a plain literal would end after STO.
    std::string shown;
};

class PromptText : public KeyTest, public ::testing::WithParamInterface<ShownCase> {};

// The prompt is formatted while the entry is still open, so each row must end before the key that
// would complete it.
TEST_P(PromptText, BottomRowAboveTheMenu) {
    const ShownCase &c = GetParam();
    if (c.first_command >= 0) drv_command(c.first_command);
    play(c.script);
    ASSERT_TRUE(arg_entry().active) << c.script;
    char text[DISP_PROMPT_CAPACITY];
    int n = disp_format_pending_assign(text);
    EXPECT_EQ(std::string(text, static_cast<size_t>(n)), c.shown) << c.script;
}

// The underscores stand for the digits still to come: STO starts with two and has one left after
// the 1, and SIZE starts with four. A name shows a single underscore after its opening quote,
// however long it may become.
INSTANTIATE_TEST_SUITE_P(
    Prompts, PromptText,
    ::testing::Values(ShownCase{"K7", NONE, "STO __"}, ShownCase{"K7 1", NONE, "STO 1_"},
                      ShownCase{"K7 /", NONE, std::string("STO\0 __", 7)}, ShownCase{"K7 . F1", NONE, "STO IND __"},
                      ShownCase{"K7 ENTER A", NONE, "STO \"A_"}, ShownCase{"", 52, "SIZE ____"},
                      ShownCase{"", CMD_SIMQ, "Number of Unknowns __"},
                      ShownCase{"", CMD_KEYG, "KEY _"},
                      ShownCase{"S:K29 ENTER S I N ENTER", NONE, "ASSIGN \"SIN\" TO _"},
                      ShownCase{"S:K6 .", NONE, "GTO . ____"}));

// Sets the pending command and its argument directly, without any keys, to test the formatting
// alone.
TEST_F(KeyTest, PendingCommandShowsItsArgument) {
    struct {
        int command;
        CommandArg arg;
        const char *shown;
    } cases[4];
    cases[0] = {29, {}, "STO 05"};
    cases[0].arg.kind = AK_NUMBER;
    cases[0].arg.payload.num = 5;
    cases[0].arg.length = 2;
    cases[1] = {52, {}, "SIZE 07"};
    cases[1].arg.kind = AK_NUMBER;
    cases[1].arg.payload.num = 7;
    // The length of 4 does not widen the output: 7 is shown as 07, with two digits as for STO.
    cases[1].arg.length = 4;
    cases[2] = {34, {}, "RCL IND ST X"};
    cases[2].arg.kind = AK_IND_STACK;
    cases[2].arg.payload.letter = 'X';
    // The target key is part of the command number and not of the argument, which holds only the
    // name. Command 172 is shown as key 09.
    cases[3] = {172, {}, "ASSIGN \"SIN\" TO 09"};
    cases[3].arg.kind = AK_NAME;
    std::memcpy(cases[3].arg.payload.text, "SIN", 3);
    cases[3].arg.length = 3;
    for (auto &c : cases) {
        keys_set_pending(c.command);
        key_pending_own().arg = c.arg;
        char text[DISP_PROMPT_CAPACITY];
        int n = disp_format_pending_command(text);
        EXPECT_EQ(std::string(text, static_cast<size_t>(n)), c.shown);
    }
    // Removes the last case's command, so that no later key up can run it.
    keys_set_pending(PENDING_NONE);
}

// Fifty characters do not fit into the one row that is allowed. The start is dropped, leaving code
// 26 in the first column, and the cursor stays visible in the last one.
TEST_F(KeyTest, ALongPromptKeepsItsEndBehindTheEllipsis) {
    drv_command(CMD_XSTR);
    for (int i = 0; i < 50; i++) drv_type("W");
    int rows = disp_draw_assign_prompt(disp_screen().rows - 2, 1);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(screen_cell_code(0, disp_screen().rows - 2), 26);
    EXPECT_EQ(screen_cell_code(disp_screen().cols - 1, disp_screen().rows - 2), '_');
}

// ---- program mode ----------------------------------------------------------------------------------
TEST_F(KeyTest, RunStopInProgramModeRecordsStop) {
    play("S:R/S");
    // The command is sent while program mode is on, so it must be stored and not start a program.
    // The step found at offset 0 is STOP, not RUN.
    drv_command(CMD_RUN);
    int offset = 0, command;
    CommandArg arg;
    prog_fetch_step(&offset, &command, &arg, false, nullptr);
    EXPECT_EQ(command, CMD_STOP);
}

TEST_F(KeyTest, AnArgumentCommandInProgramModeBecomesAStep) {
    // The second digit completes the two-digit argument, so the step is stored without ENTER.
    play("S:R/S K7 1 2");
    EXPECT_FALSE(arg_entry().active);
    int offset = 0, command;
    CommandArg arg;
    prog_fetch_step(&offset, &command, &arg, false, nullptr);
    EXPECT_EQ(command, CMD_STO);
    EXPECT_EQ(arg.kind, AK_NUMBER);
    EXPECT_EQ(arg.payload.num, 12);
    // Opening a prompt in program mode moves the position to the line that would be added. EXIT
    // has to undo that, or the next step would go to the wrong place.
    play("K8 EXIT");
    EXPECT_EQ(prog_state().pos.offset, 0) << "a cancelled prompt puts the position back";
}

TEST_F(KeyTest, ProgramModePromptStartsWithTheNewLineNumber) {
    play("S:R/S K7");
    char text[DISP_PROMPT_CAPACITY];
    int n = disp_format_pending_assign(text);
    // The number belongs to the line that will be created, as nothing is stored yet. The hex
    // escape ends by itself before the S, which is not a hex digit.
    EXPECT_EQ(std::string(text, static_cast<size_t>(n)), "01\x06STO __");
}

// The prompt is drawn on the current line of the listing as it is typed.
TEST_F(KeyTest, ProgramModeDrawsThePromptOnTheCurrentLine) {
    // The steps build on each other: the second script types its 1 into the prompt that the first
    // one left open.
    struct { const char *script; std::string shown; } steps[] = {
        {"S:R/S K7", "01\x06STO __"}, {"1", "01\x06STO 1_"}};
    for (const auto &c : steps) {
        play(c.script);
        ASSERT_TRUE(arg_entry().active) << c.script;
        bool found = false;
        // Each row is searched, so the test does not depend on where the listing puts the current
        // line. The prompt must stand at the start of its row.
        for (int row = 0; row < disp_screen().rows; row++) {
            std::string text;
            for (int col = 0; col < disp_screen().cols; col++) text += static_cast<char>(screen_cell_code(col, row));
            found = found || text.rfind(c.shown, 0) == 0;
        }
        EXPECT_TRUE(found) << c.script;
    }
    play("EXIT");   // no prompt left open for the next test
}

// `number` holds the character code of the letter when the kind is a local label. It is ignored
// when `text` is given.
struct LabelCase {
    const char *script;
    int kind;
    const char *text;   // the name, or none for a number
    int number;
};

class LabelScripts : public KeyTest, public ::testing::WithParamInterface<LabelCase> {};

// LBL only exists in program mode: the completed label is the first line.
TEST_P(LabelScripts, StoredLabel) {
    const LabelCase &c = GetParam();
    play("S:R/S");
    drv_command(CMD_LBL);
    play(c.script);
    EXPECT_FALSE(arg_entry().active) << c.script;
    int offset = 0, command;
    CommandArg arg;
    prog_fetch_step(&offset, &command, &arg, false, nullptr);
    EXPECT_EQ(command, CMD_LBL) << c.script;
    EXPECT_EQ(arg.kind, c.kind) << c.script;
    if (c.text != nullptr) EXPECT_EQ(std::string(arg.payload.text, arg.length), c.text) << c.script;
    else if (c.kind == AK_LOCAL_LABEL) EXPECT_EQ(arg.payload.letter, c.number) << c.script;
    else EXPECT_EQ(arg.payload.num, c.number) << c.script;
}

// The key that completes a label depends on its form. "0 5" ends with the second digit, while
// letters need ENTER. Shifted ENTER after the 1 turns the entry into text and keeps the digit, so
// "12" is stored as a name and not as number 12.
INSTANTIATE_TEST_SUITE_P(Labels, LabelScripts,
                         ::testing::Values(LabelCase{". X ENTER", AK_NAME, ".X", 0},
                                           LabelCase{"1 S:ENTER 2 ENTER", AK_NAME, "12", 0},
                                           LabelCase{"0 5", AK_NUMBER, nullptr, 5},
                                           LabelCase{"B ENTER", AK_LOCAL_LABEL, nullptr, 'B'}));

// A program's key in the catalogue leaves XEQ pending, shown as the
// program's name alone while the key is held; an XEQ prompt completed with
// a label from its list shows the command as well.
TEST_F(KeyTest, PendingXeqFromTheCatalogueShowsTheNameAlone) {
    // Program mode is on only for the paste, so that the text becomes program lines. The catalogue
    // and the XEQ prompt are then used outside it.
    flag_set(FLAG_PROGRAM_MODE);
    clip_paste("LBL \"PA\"\nEND\n");
    flag_clear(FLAG_PROGRAM_MODE);
    auto shown = [] {
        char text[DISP_PROMPT_CAPACITY];
        return std::string(text, static_cast<size_t>(disp_format_pending_command(text)));
    };
    auto on_screen = [](const std::string &text) {
        for (int r = 0; r < disp_screen().rows; r++)
            if (screen_row_text(r).rfind(text, 0) == 0) return true;
        return false;
    };
    struct Case {
        const char *what;
        const char *script;   // then F1 is held
        const char *shown;
    } cases[] = {
        {"the catalogue's program list", "S:K37 F2", "\"PA\""},
        {"a label picked in the XEQ prompt", "", "XEQ \"PA\""},
        {"the catalogue again", "S:K37 F2", "\"PA\""},
    };
    // The catalogue case is run again after the prompt case, to show that the prompt leaves
    // nothing behind that changes how the catalogue's XEQ is shown.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.script) play(c.script);
        else drv_command(CMD_XEQ);
        drv_press(drv_key_code("F1"));
        drv_hold(300);   // past the first hold timeout, which shows what the key will do
        ASSERT_EQ(key_pending().command, CMD_XEQ);
        EXPECT_EQ(shown(), c.shown);
        EXPECT_TRUE(on_screen(c.shown)) << screen_row_text(0);
        // Key up hands over the pending XEQ and drv_run lets the program finish. The two EXITs
        // then leave the menus, so that the next case starts from the same state.
        drv_release();
        drv_run();
        play("EXIT EXIT");
    }
}

TEST_F(KeyTest, XstrTextIsCopiedIntoTheProgram) {
    play("S:R/S");
    drv_command(CMD_XSTR);
    drv_type("HI");
    play("ENTER");
    // Overwrites the entry buffer after the step is stored. A step that still pointed into the
    // buffer would read back as ZZ and not as HI.
    std::memset(arg_entry_own().text, 'Z', sizeof arg_entry_own().text);
    int offset = 0, command;
    CommandArg arg;
    prog_fetch_step(&offset, &command, &arg, false, nullptr);
    EXPECT_EQ(command, CMD_XSTR);
    ASSERT_EQ(arg.kind, AK_LONG_TEXT);
    EXPECT_EQ(std::string(arg.payload.long_text, arg.length), "HI");
    EXPECT_EQ(key_pending().arg.kind, AK_NONE) << "nothing keeps pointing into the entry text";
}

}  // namespace
