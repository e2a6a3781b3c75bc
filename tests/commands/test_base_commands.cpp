// The integer base commands: a randomized comparison with a model in Python's
// unbounded integers (tests/data/base_cases.txt, tools/gen_base_cases.py),
// the hand-made corner cases, the word size and modes, the octal digit
// conversions, and the BASE menus that always leave to decimal.
#include <fstream>
#include <sstream>
#include <string>

#include "commands/base_commands.h"
#include "core/keys.h"
#include "core/state_fixture.h"
#include "display/screen_reader.h"
#include "host/key_driver.h"
#include "core/eng.h"
#include "display/menus.h"
#include "numbers/base.h"
#include "numbers/number_text.h"
#include "numbers/reg_fixture.h"

namespace {

// Both hooks put the word size back to 36 and the base keys back to inactive. A test that changes
// them therefore can't affect its neighbours, even when a fatal ASSERT ends it early, because
// googletest still runs TearDown then.
class BaseCommands : public RegTest {
protected:
    void SetUp() override {
        RegTest::SetUp();
        flag_set(FLAG_DECIMAL_POINT);   // texts in failures read as typed
        base_set_word_size(36);
        keys_set_base_keys_active(false);
    }
    void TearDown() override {
        base_set_word_size(36);
        keys_set_base_keys_active(false);
        RegTest::TearDown();
    }
    // w, then flags 78 (signed), 79 (wrap) and 24 (clamp).
    static void modes(int w, bool is_signed, bool wrap, bool clamp) {
        // All four settings are written on every call, so a row of a table never inherits a mode
        // from the row before it.
        base_set_word_size(w);
        flag_put(FLAG_SIGNED, is_signed);
        flag_put(FLAG_WRAP, wrap);
        flag_put(FLAG_RANGE_IGNORE, clamp);
    }
    // Parsing from text keeps operands such as 18446744073709551615 exact in the decimal build; a
    // double literal would round them.
    static Value *num(const std::string &text) { return val_new_real(real_from_string(text.c_str())); }
    static void set_lastx(const char *text) {
        stack_set_lastx(num(text));
    }
    // Expected texts pass through the same parser and formatter as results, so two spellings of
    // one number, such as 1E40 and its written-out digits, compare equal.
    static std::string canon(const char *text) { return real_format_canonical(real_from_string(text)); }
    static std::string canon(const std::string &text) { return canon(text.c_str()); }
    // A level that holds something other than a real yields a text no number can match, so the
    // comparison fails with a readable message instead of dereferencing null.
    static std::string text_of(Value *v) {
        RealValue *r = val_as_real(v);
        return r ? real_format_canonical(r->x) : "(not a real)";
    }
};

// ---- the randomized comparison --------------------------------------------------------

struct OpCommand {
    const char *op;
    int command;
};
// The texts are the spellings used in the first column of the case file. A new operation there
// needs a row here, or the test stops at its first line.
const OpCommand op_commands[] = {
    {"+", CMD_BASE_PLUS}, {"-", CMD_BASE_MINUS}, {"*", CMD_BASE_MUL}, {"/", CMD_BASE_DIV},
    {"neg", CMD_BASE_PLUSMINUS}, {"and", CMD_AND}, {"or", CMD_OR}, {"xor", CMD_XOR},
    {"not", CMD_NOT}, {"bit", CMD_BIT_Q}, {"rot", CMD_ROTXY},
};

// An unknown name gives -1, which the caller turns into a fatal failure that quotes the line.
int command_of(const std::string &op) {
    for (const OpCommand &c : op_commands)
        if (op == c.op) return c.command;
    return -1;
}

// Each data line holds the operation, the word size, the signed, wrap and clamp modes, a mark for
// the binary build, Y, X and the expected outcome. The outcome of the run is reduced to one text,
// compared with the last field, and then the side effects on the stack and LASTx are checked
// according to the kind of outcome.
TEST_F(BaseCommands, MatchTheBigIntegerModel) {
    std::ifstream in(std::string(VORNAK_TEST_DATA) + "/base_cases.txt");
    ASSERT_TRUE(in) << "tests/data/base_cases.txt";
    std::string line;
    int failures = 0, run_cases = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string op, y, x, expected;
        int w, is_signed, wrap, clamp, binary_ok;
        ASSERT_TRUE(fields >> op >> w >> is_signed >> wrap >> clamp >> binary_ok >> y >> x >> expected) << line;
#if VORNAK_BINARY
        // Rows marked 0 are left out of the binary build. They aren't counted in run_cases either.
        if (!binary_ok) continue;
#endif
        int command = command_of(op);
        ASSERT_GE(command, 0) << line;
        // The 7 lies beneath the operands as a marker: it shows up in level 1 exactly when a
        // command has consumed both Y and X. The -3 in LASTx serves the same purpose, revealing
        // whether the command saved X.
        set_stack({num("7"), num(y), num(x)});
        set_lastx("-3");
        modes(w, is_signed, wrap, clamp);
        ErrorCode e = run(command);
        run_cases++;
        // These two operations ignore Y, so Y has to be still in level 1 afterwards.
        bool unary = op == "neg" || op == "not";
        std::string got;
        // The bit test reports its answer through the return code, so E_YES and E_NO must be
        // sorted out before other nonzero codes are read as errors. An error becomes E followed by
        // its number, the form used in the case file.
        if (e == E_YES) got = "YES";
        else if (e == E_NO) got = "NO";
        else if (e != E_NONE) got = "E" + std::to_string(e);
        else got = text_of(level(0));

        // The conditional operator binds more loosely than ||, so the three tests together choose
        // the comparison. Codes and answers must match literally; a number is first brought to
        // canonical form, because canon would try to parse YES as a number.
        bool ok = expected[0] == 'E' || expected == "YES" || expected == "NO" ? got == expected
                                                                             : got == canon(expected);
        if (ok && expected[0] == 'E') {
            // a failure changes nothing
            ok = depth() == 4 && text_of(level(0)) == canon(x) && text_of(level(1)) == canon(y) &&
                 text_of(stack_lastx_value()) == canon("-3");
        } else if (ok && (expected == "YES" || expected == "NO")) {
            // A question leaves both operands where they were, so that a program can go on using
            // them.
            ok = text_of(level(0)) == canon(x) && text_of(level(1)) == canon(y);
        } else if (ok && op == "neg") {
            ok = text_of(stack_lastx_value()) == canon("-3") && text_of(level(1)) == canon(y);   // in place
        } else if (ok) {
            // For the remaining operations X moves to LASTx. With 7, 3 and 5 on the stack, an
            // addition leaves 8 in level 0 and 7 in level 1, while NOT replaces only the 5 and
            // leaves 3 in level 1.
            ok = text_of(stack_lastx_value()) == canon(x) && text_of(level(1)) == canon(unary ? y : "7");
        }
        // Only the first 20 mismatches are printed, to keep the log readable. The counter goes on,
        // and the check after the loop gives the total.
        if (!ok && ++failures <= 20) ADD_FAILURE() << line << "  got " << got;
    }
    EXPECT_EQ(failures, 0);
    // Without this, a case file holding only comments, or only rows the build skips, would pass
    // with nothing tested.
    EXPECT_GT(run_cases, 0);
}

// ---- the corner cases, written out -------------------------------------------------------

struct Corner {
    int command;
    int w;
    bool is_signed, wrap, clamp;
    const char *y, *x;
    ErrorCode error;
    // Null means that X must still be there unchanged. That covers errors as well as the YES and
    // NO answers, which also leave X alone.
    const char *result;
};

// In 8 signed bits 100 + 100 = 200 exceeds 127: it is refused, clamped to 127, or wrapped to 200 -
// 256 = -56. Operands are checked too: an unsigned 300 is invalid data unless wrapping is on, when
// it counts as 300 - 256 = 44 and adding 1 gives 45. Fractions are refused rather than cut off.
// Division truncates toward zero, so -7 / 2 gives -3.
TEST_F(BaseCommands, CornerCases) {
    // A positive rotation count turns right, so 1 becomes 128 in 8 bits, and a negative one turns
    // left, giving 2. Counts and bit numbers must stay below the word size. The 64-bit rows probe
    // the limits of the machine word: -2^63 / -1 has no signed 64-bit result, and 4294967297
    // squared is 2^64 + 2^33 + 1, which wraps to 8589934593.
    const Corner rows[] = {
        {CMD_BASE_PLUS, 8, true, false, false, "100", "100", E_OUT_OF_RANGE, nullptr},
        {CMD_BASE_PLUS, 8, true, false, true, "100", "100", E_NONE, "127"},
        {CMD_BASE_PLUS, 8, true, true, false, "100", "100", E_NONE, "-56"},
        {CMD_BASE_MINUS, 8, false, false, false, "3", "5", E_OUT_OF_RANGE, nullptr},
        {CMD_BASE_MINUS, 8, false, false, true, "3", "5", E_NONE, "0"},
        {CMD_BASE_MINUS, 8, false, true, false, "3", "5", E_NONE, "254"},
        {CMD_BASE_PLUS, 8, false, false, false, "1", "300", E_INVALID_DATA, nullptr},
        {CMD_BASE_PLUS, 8, false, true, false, "1", "300", E_NONE, "45"},
        {CMD_BASE_PLUS, 8, true, false, false, "1", "127.5", E_INVALID_DATA, nullptr},
        {CMD_BASE_PLUS, 8, false, false, false, "1", "-0.5", E_INVALID_DATA, nullptr},
        {CMD_BASE_DIV, 8, true, false, false, "5", "0", E_DIVIDE_BY_0, nullptr},
        {CMD_BASE_DIV, 8, true, false, false, "-7", "2", E_NONE, "-3"},
        {CMD_NOT, 8, false, false, false, "0", "5", E_NONE, "250"},
        {CMD_NOT, 8, true, false, false, "0", "5", E_NONE, "-6"},
        {CMD_ROTXY, 8, false, false, false, "1", "1", E_NONE, "128"},
        {CMD_ROTXY, 8, false, false, false, "1", "-1", E_NONE, "2"},
        {CMD_ROTXY, 8, false, false, false, "1", "8", E_INVALID_DATA, nullptr},
        // the count is refused before Y is looked at
        {CMD_ROTXY, 8, false, false, false, "1000", "8", E_INVALID_DATA, nullptr},
        {CMD_ROTXY, 8, false, false, false, "77", "0", E_NONE, "77"},
        {CMD_ROTXY, 8, false, false, false, "1", "1E300", E_INVALID_DATA, nullptr},
        {CMD_BIT_Q, 8, false, false, false, "128", "7", E_YES, nullptr},
        {CMD_BIT_Q, 8, false, false, false, "128", "6", E_NO, nullptr},
        {CMD_BIT_Q, 8, false, false, false, "128", "8", E_INVALID_DATA, nullptr},
        {CMD_BASE_MUL, 8, true, false, false, "-16", "8", E_NONE, "-128"},
        {CMD_BASE_MUL, 8, true, false, false, "16", "8", E_OUT_OF_RANGE, nullptr},
        {CMD_BASE_MUL, 8, true, false, true, "16", "-9", E_NONE, "-128"},
#if !VORNAK_BINARY
        {CMD_BASE_DIV, 64, true, false, false, "-9223372036854775808", "-1", E_OUT_OF_RANGE, nullptr},
        {CMD_BASE_DIV, 64, true, false, true, "-9223372036854775808", "-1", E_NONE, "9223372036854775807"},
        {CMD_BASE_DIV, 64, true, true, false, "-9223372036854775808", "-1", E_NONE, "-9223372036854775808"},
        {CMD_BASE_PLUS, 64, false, false, false, "18446744073709551615", "1", E_OUT_OF_RANGE, nullptr},
        {CMD_BASE_PLUS, 64, false, false, true, "18446744073709551615", "1", E_NONE, "18446744073709551615"},
        {CMD_BASE_PLUS, 64, false, true, false, "18446744073709551615", "1", E_NONE, "0"},
        {CMD_BASE_MINUS, 64, true, false, false, "0", "-9223372036854775808", E_OUT_OF_RANGE, nullptr},
        {CMD_BASE_MINUS, 64, true, false, true, "-1", "9223372036854775807", E_NONE, "-9223372036854775808"},
        {CMD_BASE_MUL, 64, false, false, false, "4294967296", "4294967296", E_OUT_OF_RANGE, nullptr},
        {CMD_BASE_MUL, 64, true, false, false, "-4294967296", "2147483648", E_NONE, "-9223372036854775808"},
        {CMD_BASE_MUL, 64, true, true, false, "4294967297", "4294967297", E_NONE, "8589934593"},
        // a huge operand wraps exactly: 10^40 mod 2^64
        {CMD_BASE_PLUS, 64, false, true, false, "1E40", "0", E_NONE, "13399722918938673152"},
#endif
    };
    for (const Corner &c : rows) {
        set_stack({num(c.y), num(c.x)});
        modes(c.w, c.is_signed, c.wrap, c.clamp);
        ErrorCode e = run(c.command);
        EXPECT_EQ(e, c.error) << c.command << " " << c.y << " " << c.x << " w=" << c.w;
        if (c.result) {
            EXPECT_EQ(text_of(level(0)), canon(c.result)) << c.command << " " << c.y << " " << c.x;
        } else {
            // Y isn't checked here; the randomized test covers it for its rows.
            EXPECT_EQ(text_of(level(0)), canon(c.x)) << c.command << " " << c.x;
        }
    }
}

// In 8 signed bits the negative of -128 is 128, one more than the maximum: refused, clamped to
// 127, or wrapped back to -128. Unsigned, -5 lies below zero and gives an error, 0, or 256 - 5 =
// 251. An unsigned 0 is its own negative, so it succeeds without wrap or clamp.
TEST_F(BaseCommands, NegationInPlaceKeepsLastxAndMakesNoTrace) {
    struct Row {
        bool is_signed, wrap, clamp;
        const char *x;
        ErrorCode error;
        const char *result;
    } rows[] = {
        {true, false, false, "-128", E_OUT_OF_RANGE, "-128"}, {true, false, true, "-128", E_NONE, "127"},
        {true, true, false, "-128", E_NONE, "-128"},          {false, false, false, "5", E_OUT_OF_RANGE, "5"},
        {false, false, true, "5", E_NONE, "0"},               {false, true, false, "5", E_NONE, "251"},
        {false, false, false, "0", E_NONE, "0"},              {true, false, false, "5", E_NONE, "-5"},
    };
    for (const Row &r : rows) {
        set_stack({num(r.x)});
        set_lastx("42");
        modes(8, r.is_signed, r.wrap, r.clamp);
        // Tracing is switched on so that a trace would have somewhere to go; with the printer off,
        // the empty output would prove nothing. The buffer is cleared last, so it holds only what
        // the command itself prints.
        flag_set(FLAG_PRINTER);
        flag_set(FLAG_PRINT_TRACE);
        host_double_printed.clear();
        EXPECT_EQ(run(CMD_BASE_PLUSMINUS), r.error) << r.x;
        EXPECT_EQ(text_of(level(0)), canon(r.result)) << r.x;
        EXPECT_EQ(text_of(stack_lastx_value()), canon("42")) << r.x;
        EXPECT_TRUE(host_double_printed.empty()) << r.x;
    }
}

// ---- ->DEC and ->OCT ----------------------------------------------------------------------

TEST_F(BaseCommands, OctalDigitConversions) {
    // The command for decimal reads the digits of X as octal: 777 is 7*64 + 7*8 + 7 = 511, and the
    // sign carries over. Any digit 8 or 9, or a fraction, is refused. Twelve octal digits are the
    // limit, so 777777777777 = 2^36 - 1 = 68719476735 is the largest magnitude in either
    // direction.
    struct Row {
        int command;
        const char *x;
        ErrorCode error;
        const char *result;
    } rows[] = {
        {CMD_TO_DEC, "777", E_NONE, "511"},
        {CMD_TO_DEC, "-17", E_NONE, "-15"},
        {CMD_TO_DEC, "0", E_NONE, "0"},
        {CMD_TO_DEC, "777777777777", E_NONE, "68719476735"},
        {CMD_TO_DEC, "1000000000000", E_INVALID_DATA, nullptr},
        {CMD_TO_DEC, "8", E_INVALID_DATA, nullptr},
        {CMD_TO_DEC, "1.5", E_INVALID_DATA, nullptr},
        {CMD_TO_DEC, "1079", E_INVALID_DATA, nullptr},
        {CMD_TO_OCT, "511", E_NONE, "777"},
        {CMD_TO_OCT, "-15", E_NONE, "-17"},
        {CMD_TO_OCT, "68719476735", E_NONE, "777777777777"},
        {CMD_TO_OCT, "68719476736", E_INVALID_DATA, nullptr},
        {CMD_TO_OCT, "2.25", E_INVALID_DATA, nullptr},
    };
    for (const Row &r : rows) {
        set_stack({num(r.x)});
        // the word size plays no part
        modes(8, false, false, false);
        // Unsigned 8-bit words couldn't hold 511 or -15, so these rows would fail if the commands
        // consulted the word size or the sign mode.
        EXPECT_EQ(run(r.command), r.error) << r.x;
        EXPECT_EQ(text_of(level(0)), canon(r.result ? r.result : r.x)) << r.x;
    }
}

// ---- word size and modes ----------------------------------------------------------------

TEST_F(BaseCommands, WordSizeAndModes) {
    // The fraction is dropped before the range check: 53.9 gives 53, while 0.5 becomes 0 and is
    // refused. The upper limit is 64 bits in the decimal build and 53 in the binary one.
    struct Row {
        const char *x;
        ErrorCode error;
        int w;
    } rows[] = {
        {"0.5", E_INVALID_DATA, 36}, {"65", E_INVALID_DATA, 36}, {"-3", E_INVALID_DATA, 36},
        {"1", E_NONE, 1},            {"16", E_NONE, 16},         {"53.9", E_NONE, 53},
#if VORNAK_BINARY
        {"54", E_INVALID_DATA, 36},  {"64.9", E_INVALID_DATA, 36},
#else
        {"64.9", E_NONE, 64},        {"54", E_NONE, 54},
#endif
    };
    for (const Row &r : rows) {
        set_stack({num(r.x)});
        // Starting each row from 36 lets the expected 36 of a refused row show that the old size
        // was kept.
        base_set_word_size(36);
        EXPECT_EQ(run(CMD_WSIZE), r.error) << r.x;
        EXPECT_EQ(base_state().word_size, r.w) << r.x;
        EXPECT_EQ(text_of(level(0)), canon(r.x)) << "X stays";
        // The depth is the same as before, so the command reads its argument from X without
        // consuming it.
        EXPECT_EQ(depth(), 4);
    }

    set_stack({});
    base_set_word_size(20);
    ASSERT_EQ(run(CMD_WSIZE_Q), E_NONE);
    EXPECT_EQ(text_of(level(0)), canon("20"));

    // The signed and wrap commands toggle their flag rather than set it. Wrap is run twice to show
    // both directions.
    flag_set(FLAG_SIGNED);
    ASSERT_EQ(run(CMD_BSIGNED), E_NONE);
    EXPECT_FALSE(flag_is_set(FLAG_SIGNED));
    ASSERT_EQ(run(CMD_BWRAP), E_NONE);
    EXPECT_TRUE(flag_is_set(FLAG_WRAP));
    ASSERT_EQ(run(CMD_BWRAP), E_NONE);
    EXPECT_FALSE(flag_is_set(FLAG_WRAP));

    // Together with the size of 20 and the cleared signed flag left from above, this moves every
    // setting away from what BRESET restores, so each check below needs a real change.
    base_set_mode(16, false);
    flag_set(FLAG_WRAP);
    ASSERT_EQ(run(CMD_BRESET), E_NONE);
    EXPECT_EQ(base_state().word_size, 36);
    EXPECT_TRUE(flag_is_set(FLAG_SIGNED));
    EXPECT_FALSE(flag_is_set(FLAG_WRAP));
    EXPECT_EQ(base_get_mode(), 16) << "BRESET keeps the base";
}

#if VORNAK_BINARY
// A decimal build's state may hold 64 bits: the binary build works with 53.
TEST_F(BaseCommands, BinaryBuildActsOnAtMost53Bits) {
    // The setter stores 64 as given; the limit of 53 is applied when the size is used or reported,
    // which is what the query shows.
    base_set_word_size(64);
    set_stack({});
    ASSERT_EQ(run(CMD_WSIZE_Q), E_NONE);
    EXPECT_EQ(text_of(level(0)), canon("53"));
    set_stack({num("9007199254740991"), num("1")});   // 2^53 - 1
    base_set_word_size(64);
    flag_clear(FLAG_SIGNED);
    // The sum 2^53 needs 54 bits. It would fit in the stored 64, so the error shows that the
    // addition worked with 53.
    EXPECT_EQ(run(CMD_BASE_PLUS), E_OUT_OF_RANGE);
}
#endif

// ---- base selection and the BASE menus ----------------------------------------------------

TEST_F(BaseCommands, FromTheKeyboardOnlyTheModeChanges) {
    // No program is running here, so each command sets the base without opening a menu or
    // activating the base keys. DECM stands last, which leaves the base at 10.
    const struct {
        int command, base;
    } rows[] = {{CMD_BINM, 2}, {CMD_OCTM, 8}, {CMD_HEXM, 16}, {CMD_DECM, 10}};
    for (const auto &r : rows) {
        ASSERT_EQ(run(r.command), E_NONE);
        EXPECT_EQ(base_get_mode(), r.base);
        EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_NONE);
        EXPECT_FALSE(key_flags().base_keys_active);
    }
}

TEST_F(BaseCommands, AProgramOpensTheMenuAndLeavingItReturnsToDecimal) {
    // The running state is what makes the same command open its menu here, unlike in the test
    // before.
    eng_set_running(true);
    ASSERT_EQ(run(CMD_HEXM), E_NONE);
    EXPECT_EQ(base_get_mode(), 16);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_BASE);
    // The exit kind is what arms the return to decimal: it stays set while one BASE menu replaces
    // another and fires when the application level leaves them.
    EXPECT_EQ(menu_state().exit_kind, MENU_EXIT_BASE);
    EXPECT_TRUE(key_flags().base_keys_active);

    // moving among the BASE menus keeps the base and the callback armed
    ASSERT_EQ(menu_set_level(MENU_LEVEL_APP, MENUID_BASE_LOGIC, false), E_NONE);
    EXPECT_EQ(base_get_mode(), 16);
    EXPECT_EQ(menu_state().exit_kind, MENU_EXIT_BASE);
    ASSERT_EQ(run(CMD_A_F), E_NONE);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_BASE_HEX);
    ASSERT_EQ(run(CMD_OCTM), E_NONE);   // the digit menu gives way to BASE
    EXPECT_EQ(base_get_mode(), 8);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_BASE);

    // any other application menu replacing it: back to decimal
    ASSERT_EQ(menu_set_level(MENU_LEVEL_APP, MENUID_STAT1, false), E_NONE);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_STAT1);
    EXPECT_EQ(base_get_mode(), 10);
    EXPECT_FALSE(key_flags().base_keys_active);
    // The exit kind is cleared as the base goes back to 10, so a later menu change has no BASE
    // exit left to act on.
    EXPECT_EQ(menu_state().exit_kind, MENU_EXIT_NONE);

    // and closing every menu (EXIT, EXITALL) too
    ASSERT_EQ(run(CMD_BINM), E_NONE);
    ASSERT_EQ(menu_set_level(MENU_LEVEL_APP, MENUID_NONE, true), E_NONE);
    EXPECT_EQ(base_get_mode(), 10);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_NONE);
    eng_set_running(false);
}

TEST_F(BaseCommands, AThroughFFromTheKeyboardOpensTheDigits) {
    // Unlike HEXM, this command opens its menu even with no program running, since the digits A to
    // F are needed to type a number. It also switches to base 16 itself.
    ASSERT_EQ(run(CMD_A_F), E_NONE);
    EXPECT_EQ(base_get_mode(), 16);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_BASE_HEX);
    EXPECT_TRUE(key_flags().base_keys_active);
    ASSERT_EQ(menu_set_level(MENU_LEVEL_APP, MENUID_NONE, false), E_NONE);
    EXPECT_EQ(base_get_mode(), 10);
    EXPECT_FALSE(key_flags().base_keys_active);
}

// ---- the word size in a state file ----------------------------------------------------

// Shifts by w - 1 and w need 1 <= w <= 64: a file holding anything else is
// refused as corrupt, which clears memory (w = 36).
using BaseWordSizeState = StateTest;

TEST_F(BaseWordSizeState, OutsideOneTo64IsRefusedOnLoad) {
    // The setter doesn't check its argument, which is how these sizes get into the saved state.
    // The refusal therefore has to come from the load.
    for (int w : {0, -1, 65, 1000, INT32_MIN}) {
        base_set_word_size(w);
        LoadResult r = load(save());
        EXPECT_FALSE(r.ok) << w;
        EXPECT_EQ(base_state().word_size, 36) << w;
    }
    for (int w : {1, 36, 53, 54, 64}) {
        base_set_word_size(w);
        LoadResult r = load(save());
        EXPECT_TRUE(r.ok) << w;
        // The raw state keeps the stored size in both builds. Only the getter limits it, so 54 and
        // 64 read as 53 in the binary build and a state file keeps its value when it moves between
        // builds.
        EXPECT_EQ(base_state().word_size, w);
#if VORNAK_BINARY
        EXPECT_EQ(base_get_word_size(), w > 53 ? 53 : w);
#else
        EXPECT_EQ(base_get_word_size(), w);
#endif
    }
    // The loop ends with 64, so the usual size is put back by hand.
    base_set_word_size(36);
}

// ---- the BASE menu on the keys -------------------------------------------------------------

class BaseKeys : public ::testing::Test {
protected:
    // These tests send keystrokes through the driver instead of calling commands directly, so they
    // also cover which command a key stands for while the menu is shown.
    void SetUp() override {
        drv_start();
        command_bind_all_handlers();
    }
    void TearDown() override {
        drv_stop();
        base_set_word_size(36);
        keys_set_base_keys_active(false);
    }
    // NaN compares unequal to everything, so an X that isn't a real fails the check instead of
    // crashing the test.
    static double x() {
        RealValue *r = val_as_real(stack_x());
        return r ? real_to_double(r->x) : __builtin_nan("");
    }
};

TEST_F(BaseKeys, ArithmeticKeysWorkOnWordsWhileTheMenuIsShown) {
    base_set_word_size(8);
    drv_keys("S:K24");   // BASE
    ASSERT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_BASE);
    drv_keys("1 0 0 ENTER 1 0 0 +");
    EXPECT_NE(screen_row_text(0).find("Out of Range"), std::string::npos) << screen_row_text(0);
    // The refused addition leaves both operands on the stack, which lets the next + repeat it in
    // clamp mode without retyping.
    EXPECT_EQ(x(), 100);
    flag_set(FLAG_RANGE_IGNORE);
    drv_keys("+");
    EXPECT_EQ(x(), 127);
    flag_clear(FLAG_SIGNED);
    drv_keys("5 CHS");   // BASE+/- of an unsigned 5 clamps to 0; LASTx keeps the 100
    EXPECT_EQ(x(), 0);
    // LASTx still holds the 100 saved by the clamped addition, so the sign key ran the in-place
    // negation and didn't save the 5.
    EXPECT_EQ(real_to_double(val_as_real(stack_lastx_value())->x), 100);

    drv_keys("F2");      // HEXM
    EXPECT_EQ(base_get_mode(), 16);
    drv_keys("EXIT");    // leaving the menus: decimal again, plain keys
    EXPECT_EQ(base_get_mode(), 10);
    EXPECT_FALSE(key_flags().base_keys_active);
    // The word size is still 8 and clamping still on, yet the sum is 200: outside the menu, + is
    // the ordinary addition, which takes no notice of the base settings.
    drv_keys("1 0 0 ENTER 1 0 0 +");
    EXPECT_EQ(x(), 200);
}

}  // namespace
