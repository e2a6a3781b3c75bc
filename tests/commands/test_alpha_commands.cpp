// The ALPHA register commands through the checked invocation: storing ALPHA,
// appending to it from values, and working on it in place.
#include <random>
#include <string>

#include "commands/alpha_commands.h"
#include "core/key_state_own.h"
#include "commands/item_commands.h"
#include "commands/string_commands.h"
#include "display/menus.h"
#include "string_fixture.h"
#include "display/menus_own.h"

namespace {

using AlphaCommands = StringTest;

// The command table is indexed by command number, so looking up each spelling and comparing the
// handler at that index ties name, number and function together. A row shifted in the table or
// bound to the wrong handler fails under its own name.
TEST_F(AlphaCommands, NumbersMatchTheCommandNames) {
    struct Row {
        const char *name;
        CommandHandler handler;
    };
    // \017 is the calculator's right arrow. It is written in octal because an octal escape ends
    // after three digits, while a hexadecimal one would swallow the C that follows the arrow in
    // "N\017C".
    const Row rows[] = {
        {"ASTO", cmd_asto},       {"XASTO", cmd_xasto},     {"ARCL", cmd_arcl},      {"CLA", cmd_cla},
        {"AIP", cmd_aip},         {"XTOA", cmd_xtoa},       {"ALENG", cmd_aleng},    {"AON", cmd_aon},
        {"AOFF", cmd_aoff},       {"AROT", cmd_arot},       {"ASHF", cmd_ashf},      {"ATOX", cmd_atox},
        {"POSA", cmd_posa},       {"XSTR", cmd_xstr},       {"XVIEW", cmd_xview},    {"APPEND", cmd_append},
        {"EXTEND", cmd_extend},   {"SUBSTR", cmd_substr},   {"LENGTH", cmd_length},  {"HEAD", cmd_head},
        {"REV", cmd_rev},         {"POS", cmd_pos},         {"S\017N", cmd_s_to_n},  {"N\017S", cmd_n_to_s},
        {"NN\017S", cmd_nn_to_s}, {"C\017N", cmd_c_to_n},   {"N\017C", cmd_n_to_c},  {"LIST?", cmd_list_q},
        {"NEWLIST", cmd_newlist}, {"\017LIST", cmd_to_list}, {"LIST\017", cmd_list_to}, {"GETMI", cmd_getmi},
        {"PUTMI", cmd_putmi},     {"GETLI", cmd_getli},     {"PUTLI", cmd_putli},    {"FMA", cmd_fma},
        {"RCOMPLX", cmd_rcomplx}, {"PCOMPLX", cmd_pcomplx}, {"IDENT", cmd_ident},    {"VARMNU1", cmd_varmnu1},
        {"EQNMNU1", cmd_eqnmnu1}, {"PGMMENU", cmd_pgmmenu}, {"PGMVAR", cmd_pgmvar},  {"EQNVAR", cmd_eqnvar},
    };
    for (const Row &row : rows) {
        int n = key_find_command_by_name(row.name, static_cast<int>(std::strlen(row.name)));
        // This has to stop the test, not just record a failure: a name that is not found gives a
        // negative number, which would then index the table.
        ASSERT_GE(n, 0) << row.name;
        EXPECT_EQ(command_table[n].handler, row.handler) << row.name;
    }
}

// Both stores read the same eight characters: ASTO keeps the first six, "ABCDEF", and XASTO keeps
// all eight.
TEST_F(AlphaCommands, AstoStoresSixCharactersAndXastoAll) {
    make_regs(3);
    set_alpha("ABCDEFGH");
    set_stack({real_v(7)});
    ASSERT_EQ(run(CMD_ASTO, arg_reg(1)), E_NONE);
    ASSERT_EQ(run(CMD_XASTO, arg_reg(2)), E_NONE);
    const char *text;
    int length;
    val_matrix_get_text_c(regs(), 1, &text, &length);
    // The text comes back as a pointer and a length, so the string is built from both and does not
    // count on a closing zero byte.
    EXPECT_EQ(std::string(text, length), "ABCDEF");
    val_matrix_get_text_c(regs(), 2, &text, &length);
    EXPECT_EQ(std::string(text, length), "ABCDEFGH");
    // A store only reads ALPHA. X is still 7, and LASTx is still 0, so neither command saved X
    // there.
    EXPECT_EQ(alpha(), "ABCDEFGH");
    EXPECT_TRUE(is_real(level(0), 7));
    EXPECT_TRUE(is_real(stack_lastx_value(), 0));

    // a short ALPHA is stored whole by ASTO too
    set_alpha("AB");
    ASSERT_EQ(run(CMD_ASTO, arg_var("S")), E_NONE);
    EXPECT_EQ(text_of(get("S")), "AB");
}

TEST_F(AlphaCommands, XastoStackForms) {
    make_regs(5);
    set_alpha("HI");
    set_stack({real_v(1), real_v(2)});
    // ST X: the string replaces X without lifting
    ASSERT_EQ(run(CMD_XASTO, arg_st('X')), E_NONE);
    EXPECT_EQ(text_of(level(0)), "HI");
    // With 1 in Y and 2 in X, replacing X leaves the 1 in Y. Had the store lifted the stack, the 2
    // would be here instead.
    EXPECT_TRUE(is_real(level(1), 1));
    EXPECT_TRUE(is_real(level(3), 0));
    // IND ST X reads the real X before the string stands in for it
    set_stack({real_v(3)});
    // X holds 3, so the string goes to register 3. If the string took X's place before the address
    // was read, there would be no number left to point with.
    ASSERT_EQ(run(CMD_XASTO, arg_st('X', true)), E_NONE);
    const char *text;
    int length;
    // Checked first, because reading a cell as text makes sense only when it does not hold a
    // number.
    ASSERT_NE(regs()->body->kinds[3], CK_NUMBER);
    val_matrix_get_text_c(regs(), 3, &text, &length);
    EXPECT_EQ(std::string(text, length), "HI");
    EXPECT_TRUE(is_real(level(0), 3));
    // ST Y: a copy of the string lands in Y; X stays
    set_stack({real_v(5), real_v(6)});
    ASSERT_EQ(run(CMD_XASTO, arg_st('Y')), E_NONE);
    EXPECT_EQ(text_of(level(1)), "HI");
    EXPECT_TRUE(is_real(level(0), 6));
}

TEST_F(AlphaCommands, XastoOnAnEmptyDynamicStack) {
    set_alpha("AB");
    set_stack({}, true);
    // The string being stored must not stay behind as a stack level: the depth is 0 before and
    // after.
    ASSERT_EQ(run(CMD_XASTO, arg_var("V")), E_NONE);
    EXPECT_EQ(text_of(get("V")), "AB");
    EXPECT_EQ(depth(), 0);
    // a store into ST Y pads the stack: the zeros stay and X becomes 0
    ASSERT_EQ(run(CMD_XASTO, arg_st('Y')), E_NONE);
    ASSERT_EQ(depth(), 2);
    EXPECT_EQ(text_of(level(1)), "AB");
    EXPECT_TRUE(is_real(level(0), 0));
    // ST X on an empty stack makes the string its only value
    set_stack({}, true);
    ASSERT_EQ(run(CMD_XASTO, arg_st('X')), E_NONE);
    ASSERT_EQ(depth(), 1);
    EXPECT_EQ(text_of(level(0)), "AB");
}

TEST_F(AlphaCommands, FailingStoresChangeNothing) {
    set_alpha("AB");
    set_stack({real_v(4)});
    EXPECT_EQ(run(CMD_XASTO, arg_reg(2)), E_SIZE_ERROR);   // no "REGS"
    // The second argument makes the address indirect, so the missing variable NOPE is needed to
    // find the target and the store fails before it has one.
    EXPECT_EQ(run(CMD_ASTO, arg_var("NOPE", true)), E_NONEXISTENT);
    EXPECT_TRUE(is_real(level(0), 4));
    EXPECT_EQ(alpha(), "AB");
    // every allocation in turn fails until the store goes through
    long n = 1;
    for (;; n++) {
        mem_fail_at(n);
        ErrorCode e = run(CMD_XASTO, arg_var("V"));
        // The injected failure is switched off before anything is checked, so that the checks
        // themselves cannot run into it.
        mem_fail_at(0);
        if (e == E_NONE) break;
        EXPECT_EQ(e, E_INSUFFICIENT_MEMORY) << n;
        // A store that ran out of memory must not leave a half-made variable behind, and X must
        // still be the 4 and not the string.
        EXPECT_EQ(get("V"), nullptr);
        EXPECT_TRUE(is_real(level(0), 4));
    }
    // If the first attempt had succeeded, the loop would have ended without testing any failure,
    // so at least one is demanded.
    EXPECT_GT(n, 1);
    EXPECT_EQ(text_of(get("V")), "AB");
}

TEST_F(AlphaCommands, ArclAppendsTheDisplayTextAndLeavesTheStack) {
    make_regs(2);
    regs()->body->cells[0].number = real_div(R(1), R(3));
    // FIX 4 sets flag 40, clears 41 and writes 4 as binary 0100 into flags 36 to 39, so only flag
    // 37 of those four is set. One third then shows as 0.3333.
    set_fix(4);
    set_stack({real_v(8), real_v(9)});
    stack_set_lastx(val_new_real(R(5)));
    set_alpha("X=");
    flag_set(FLAG_LIFT_DISABLED);
    ASSERT_EQ(run(CMD_ARCL, arg_reg(0)), E_NONE);
    EXPECT_EQ(alpha(), "X=0.3333");
    EXPECT_TRUE(is_real(level(0), 9));
    EXPECT_TRUE(is_real(level(1), 8));
    EXPECT_TRUE(is_real(stack_lastx_value(), 5));
    // The recalled value passes through to ALPHA without being left on the stack, so the four
    // levels and LASTx are as they were.
    EXPECT_EQ(depth(), 4);

    // a string appends its characters without quotes
    put("S", str_v("ABC"));
    ASSERT_EQ(run(CMD_ARCL, arg_var("S")), E_NONE);
    EXPECT_EQ(alpha(), "X=0.3333ABC");
    // ARCL ST X and ARCL ST L
    ASSERT_EQ(run(CMD_ARCL, arg_st('X')), E_NONE);
    ASSERT_EQ(run(CMD_ARCL, arg_st('L')), E_NONE);
    EXPECT_EQ(alpha(), "X=0.3333ABC9.00005.0000");
    EXPECT_TRUE(is_real(level(0), 9));
}

TEST_F(AlphaCommands, ArclOnAnEmptyStackAndItsErrors) {
    put("S", str_v("Q"));
    set_stack({}, true);
    ASSERT_EQ(run(CMD_ARCL, arg_var("S")), E_NONE);
    EXPECT_EQ(alpha(), "Q");
    EXPECT_EQ(depth(), 0);

    set_stack({real_v(2)});
    // Both flags are set before the failing commands, so the checks at the end would show it if a
    // failed recall left either one cleared.
    flag_set(FLAG_PRINT_TRACE);
    flag_set(FLAG_LIFT_DISABLED);
    EXPECT_EQ(run(CMD_ARCL, arg_var("MISSING")), E_NONEXISTENT);
    EXPECT_EQ(run(CMD_ARCL, arg_reg(0)), E_SIZE_ERROR);
    EXPECT_EQ(alpha(), "Q");
    EXPECT_TRUE(is_real(level(0), 2));
    EXPECT_EQ(flag_byte(FLAG_PRINT_TRACE), 1);
    EXPECT_EQ(flag_byte(FLAG_LIFT_DISABLED), 1);
}

TEST_F(AlphaCommands, ArclKeepsTheLast44) {
    set_alpha(std::string(40, '.'));
    put("S", str_v("ABCDEFGH"));
    set_stack({real_v(0)});
    ASSERT_EQ(run(CMD_ARCL, arg_var("S")), E_NONE);
    // 40 dots and 8 letters make 48 characters, so the oldest four dots drop off and 36 remain.
    EXPECT_EQ(alpha(), std::string(36, '.') + "ABCDEFGH");
}

TEST_F(AlphaCommands, ArclInTheAlphaMenuLetsTypingExtend) {
    put("S", str_v("Q"));
    set_stack({real_v(0)});
    // Level value 0 is also what AON leaves here, so this stands for the ALPHA menu being open
    // without running AON, which would touch the entry flag too.
    menu_state_own().levels[MENU_LEVEL_ALPHA] = 0;
    ASSERT_EQ(run(CMD_ARCL, arg_var("S")), E_NONE);
    EXPECT_TRUE(key_flags().alpha_entry_active);
    ASSERT_EQ(run(CMD_CLA), E_NONE);
    EXPECT_FALSE(key_flags().alpha_entry_active);
    EXPECT_EQ(alpha(), "");
}

TEST_F(AlphaCommands, TracePrintingOfAlpha) {
    flag_set(FLAG_PRINT_TRACE); flag_set(FLAG_PRINTER);
    set_alpha("ABC");
    set_stack({real_v(1)});
    ASSERT_EQ(run(CMD_AROT), E_NONE);
    ASSERT_EQ(host_double_printed.size(), 1u);
    EXPECT_EQ(host_double_printed[0], "BCA");
    flag_clear(FLAG_PRINTER);
    ASSERT_EQ(run(CMD_AROT), E_NONE);
    // The second rotation still succeeds, but with the printer flag clear it adds no line, so the
    // count stays at one.
    EXPECT_EQ(host_double_printed.size(), 1u);
}

// AIP cuts toward zero and keeps the sign, even when nothing but zero is left: -0.5 gives "-0".
// The leading ">" shows that the digits are appended and do not replace the text.
TEST_F(AlphaCommands, Aip) {
    struct Case {
        const char *x;
        const char *appended;
    };
    const Case cases[] = {{"-12.7", "-12"}, {"12.7", "12"}, {"0.5", "0"}, {"-0.5", "-0"}, {"0", "0"}};
    for (const Case &c : cases) {
        set_alpha(">");
        set_stack({val_new_real(real_from_string(c.x))});
        ASSERT_EQ(run(CMD_AIP), E_NONE) << c.x;
        EXPECT_EQ(alpha(), std::string(">") + c.appended) << c.x;
        EXPECT_TRUE(real_eq(num_of(level(0)), real_from_string(c.x)));
    }
#if !VORNAK_BINARY
    // 1E50: the last 44 digits of the integer part, all zeros (a double's
    // 1E50 has other digits)
    set_alpha("");
    // Written out, 1E50 has 51 digits, so the leading 1 is among the seven that do not fit.
    set_stack({val_new_real(real_from_string("1E50"))});
    ASSERT_EQ(run(CMD_AIP), E_NONE);
    EXPECT_EQ(alpha(), std::string(44, '0'));
#endif
}

// A number in X gives one character: the fraction is dropped and the sign ignored, so 65.9 is code
// 65 (A) and -66 is code 66 (B).
TEST_F(AlphaCommands, Xtoa) {
    set_stack({val_new_real(real_from_string("65.9"))});
    ASSERT_EQ(run(CMD_XTOA), E_NONE);
    set_stack({val_new_real(real_from_string("-66"))});
    ASSERT_EQ(run(CMD_XTOA), E_NONE);
    EXPECT_EQ(alpha(), "AB");
    // A single number of 256 is refused, unlike a matrix cell of that size, and "ABCD" below shows
    // that the refusal appended nothing.
    set_stack({real_v(256)});
    EXPECT_EQ(run(CMD_XTOA), E_INVALID_DATA);
    set_stack({str_v("CD")});
    ASSERT_EQ(run(CMD_XTOA), E_NONE);
    EXPECT_EQ(alpha(), "ABCD");

    // a 1 x 3 matrix of 72, the text EL and 76
    RealMatrixValue *m = val_real_matrix(rmat(1, 3, {72, 0, 76}));
    // The text replaces the 0 in the middle cell. Codes 72 and 76 are H and L, so the cells read
    // in order as H, EL, L.
    ASSERT_TRUE(val_matrix_set_text(m, 1, "EL", 2));
    set_alpha("");
    set_stack({m});
    ASSERT_EQ(run(CMD_XTOA), E_NONE);
    EXPECT_EQ(alpha(), "HELL");
    // number cells of 256 and more give code 255; only the last 44 are read
    set_alpha("");
    set_stack({rmat(1, 50, {})});
    val_real_matrix(level(0))->body->cells[49].number = R(1000);
    val_real_matrix(level(0))->body->cells[48].number = R(-66);
    ASSERT_EQ(run(CMD_XTOA), E_NONE);
    // Of 50 cells the last 44 are read, cells 6 to 49: 42 zeros, then -66 as B and 1000 held down
    // to 255. The zero bytes count as characters, so they are built by count and not from a
    // literal.
    EXPECT_EQ(alpha(), std::string(42, '\0') + "B\377");
}

TEST_F(AlphaCommands, RotateShiftAndTakeCodes) {
    struct Rot {
        const char *x;
        const char *result;
    };
    // A positive count rotates left, a negative one right, after dropping the fraction and
    // reducing by the length: 7 acts as 2 on five letters, and -2.9 as -2. 1E20 does not fit a
    // 64-bit integer but is a multiple of 5, so the text must come back unchanged.
    const Rot rots[] = {{"2", "CDEAB"}, {"-1", "EABCD"}, {"7", "CDEAB"}, {"2.9", "CDEAB"},
                        {"-2.9", "DEABC"}, {"0", "ABCDE"}, {"5", "ABCDE"}, {"1E20", "ABCDE"}};
    for (const Rot &r : rots) {
        set_alpha("ABCDE");
        set_stack({val_new_real(real_from_string(r.x))});
        ASSERT_EQ(run(CMD_AROT), E_NONE) << r.x;
        EXPECT_EQ(alpha(), r.result) << r.x;
        EXPECT_TRUE(real_eq(num_of(level(0)), real_from_string(r.x)));   // X stays
    }
    // With length 0 there is nothing to reduce a rotation count by, so both commands must succeed
    // and do nothing.
    set_alpha("");
    ASSERT_EQ(run(CMD_AROT), E_NONE);
    ASSERT_EQ(run(CMD_ASHF), E_NONE);
    EXPECT_EQ(alpha(), "");

    // ASHF removes the first six characters: eight leave two, and three leave none.
    set_alpha("ABCDEFGH");
    ASSERT_EQ(run(CMD_ASHF), E_NONE);
    EXPECT_EQ(alpha(), "GH");
    set_alpha("ABC");
    ASSERT_EQ(run(CMD_ASHF), E_NONE);
    EXPECT_EQ(alpha(), "");

    set_stack({real_v(1)});
    ASSERT_EQ(run(CMD_ATOX), E_NONE);   // empty: 0
    EXPECT_TRUE(is_real(level(0), 0));
    EXPECT_TRUE(is_real(level(1), 1));
    // Byte 255 must be read as unsigned; as a signed char it would come out as -1. Each ATOX also
    // takes its character off the front, so ALPHA ends up empty.
    set_alpha("A\377");
    ASSERT_EQ(run(CMD_ATOX), E_NONE);
    EXPECT_TRUE(is_real(level(0), 65));
    ASSERT_EQ(run(CMD_ATOX), E_NONE);
    EXPECT_TRUE(is_real(level(0), 255));
    EXPECT_EQ(alpha(), "");

    set_alpha(std::string(44, 'x'));
    ASSERT_EQ(run(CMD_ALENG), E_NONE);
    EXPECT_TRUE(is_real(level(0), 44));
}

TEST_F(AlphaCommands, AtoxLosesNothingWhenThePushFails) {
    set_alpha("AB");
    set_stack({real_v(1), real_v(2), real_v(3), real_v(4)}, true);   // the stack array is full
    long n = 1;
    for (;; n++) {
        mem_fail_at(n);
        ErrorCode e = run(CMD_ATOX);
        mem_fail_at(0);
        if (e == E_NONE) break;
        EXPECT_EQ(e, E_INSUFFICIENT_MEMORY) << n;
        // The character may leave ALPHA only once its code is on the stack; taken off earlier, it
        // would be lost when the push fails.
        EXPECT_EQ(alpha(), "AB") << n;
        EXPECT_EQ(depth(), 4);
    }
    EXPECT_GT(n, 1);   // the growth of the stack failed at least once
    EXPECT_EQ(alpha(), "B");
    EXPECT_TRUE(is_real(level(0), 65));
}

TEST_F(AlphaCommands, Posa) {
    struct Case {
        // A function rather than a value, so that each needle is made only when its case runs,
        // just before it goes onto the stack.
        Value *(*needle)();
        int expect;   // -100: Invalid Data
    };
    // Positions in "ABCDCD" count from 0 and the first match wins, so "CD" is at 2 and code 68 (D)
    // at 3. Numbers lose sign and fraction: 67.99 is C, at 2. An empty needle, or one longer than
    // ALPHA, counts as not found and gives -1.
    const Case cases[] = {
        {[]() -> Value * { return str_v("CD"); }, 2},  {[]() -> Value * { return real_v(68); }, 3},  {[]() -> Value * { return real_v(-68); }, 3},
        {[]() -> Value * { return real_v(300); }, -100}, {[]() -> Value * { return str_v("XYZ"); }, -1}, {[]() -> Value * { return str_v(""); }, -1},
        {[]() -> Value * { return str_v("ABCDCDE"); }, -1}, {[]() -> Value * { return val_new_real(real_from_string("67.99")); }, 2},
    };
    for (const Case &c : cases) {
        set_alpha("ABCDCD");
        set_stack({real_v(9), c.needle()});
        if (c.expect == -100) {
            EXPECT_EQ(run(CMD_POSA), E_INVALID_DATA);
            EXPECT_TRUE(is_real(stack_lastx_value(), 0));
            continue;
        }
        ASSERT_EQ(run(CMD_POSA), E_NONE);
        EXPECT_TRUE(is_real(level(0), c.expect)) << c.expect;
        // The position replaces the needle in X without lifting, so the 9 is still in Y.
        EXPECT_TRUE(is_real(level(1), 9));
        EXPECT_NE(stack_lastx_value(), nullptr);
        EXPECT_EQ(alpha(), "ABCDCD");
    }
}

TEST_F(AlphaCommands, AonAndAoff) {
    set_alpha("KEEP");
    // Set beforehand so that the check below proves AON clears it.
    key_flags_own().alpha_entry_active = true;
    ASSERT_EQ(run(CMD_AON), E_NONE);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_ALPHA], 0);
    EXPECT_FALSE(key_flags().alpha_entry_active);   // the next typed letter starts a new text
    ASSERT_EQ(run(CMD_AOFF), E_NONE);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_ALPHA], MENUID_NONE);
    EXPECT_EQ(alpha(), "KEEP");
}

// After any mix of appends ALPHA holds the last 44 bytes of what a plain
// string would hold.
TEST_F(AlphaCommands, HoldsTheLast44OfEveryAppend) {
    // The fixed seed gives the same sequence on each run, so a step number in a failure can be
    // reproduced.
    std::mt19937 rng(27);
    std::string model;
    set_stack({real_v(0)});
    for (int step = 0; step < 3000; step++) {
        int how = static_cast<int>(rng() % 5);
        // Lengths run from 0 to 59, which covers empty pieces as well as pieces that overflow
        // ALPHA on their own.
        int n = static_cast<int>(rng() % 60);
        std::string piece;
        for (int i = 0; i < n; i++) piece += static_cast<char>('A' + rng() % 26);
        switch (how) {
        case 0: {
            char c = static_cast<char>(rng() % 256);
            alpha_append_char(c);
            // The letters drawn above are not used in this case; the piece becomes the one byte
            // appended, which may be zero or above 127.
            piece = std::string(1, c);
            break;
        }
        case 1: alpha_append_text(piece.data(), n, false); break;
        case 2: {
            alpha_append_text(piece.data(), n, true);
            // The third argument above appends the text back to front, so the model has to add the
            // piece reversed.
            piece = std::string(piece.rbegin(), piece.rend());
            break;
        }
        case 3: {
            put("S", str_v(piece));
            ASSERT_EQ(run(CMD_ARCL, arg_var("S")), E_NONE);
            break;
        }
        default: {
            set_stack({str_v(piece)});
            ASSERT_EQ(run(CMD_XTOA), E_NONE);
            break;
        }
        }
        model += piece;
        // Trimming after every step gives the same result as trimming once at the end, since the
        // last 44 bytes depend only on the last 44 before and the new piece.
        if (model.size() > 44) model.erase(0, model.size() - 44);
        // Stops at the first difference, as the steps after it would mostly repeat the same
        // mismatch.
        ASSERT_EQ(alpha(), model) << "step " << step;
        // About one step in 97 clears ALPHA. Without this it would stay full after the first few
        // appends, and filling it from empty would hardly be tested.
        if (rng() % 97 == 0) {
            ASSERT_EQ(run(CMD_CLA), E_NONE);
            model.clear();
        }
    }
}

}  // namespace
