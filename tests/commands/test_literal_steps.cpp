// The literal steps of programs: numbers go onto the stack as typed numbers
// do; texts replace ALPHA or, after the append mark, extend it.
#include <gtest/gtest.h>

#include <string>

#include "commands/program_control.h"
#include "core/command_arg.h"
#include "memory/alpha.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/value_fixture.h"

namespace {

// Builds program steps by hand and gives them straight to the literal handlers, without a program
// or the command table, then reads back the stack and ALPHA.
class LiteralSteps : public StorageTest {
protected:
    static CommandArg number(int n) {
        CommandArg a;
        a.kind = AK_LITERAL;
        a.number = real_from_int(n);
        return a;
    }
    // The length travels with the bytes, so no terminator is written. The text must fit the
    // payload.
    static CommandArg text(const std::string &s) {
        CommandArg a;
        a.kind = AK_NAME;
        a.length = static_cast<uint16_t>(s.size());
        for (size_t i = 0; i < s.size(); i++) a.payload.text[i] = s[i];
        return a;
    }
    static std::string alpha() { return std::string(alpha_register().text, static_cast<size_t>(alpha_register().length)); }
    // Level 0 is X and level 1 is Y. The level must hold a real.
    static double x(int level = 0) { return real_to_double(val_as_real(stack_item(stack_top_index() - level))->x); }
};

TEST_F(LiteralSteps, NumbersLiftOrReplaceXByFlag30) {
    ASSERT_EQ(stack_init(), E_NONE);
    CommandArg five = number(5), two = number(2);
    ASSERT_EQ(cmd_number_literal(&five), E_NONE);
    EXPECT_EQ(x(), 5);
    ASSERT_EQ(cmd_number_literal(&two), E_NONE);
    EXPECT_EQ(x(), 2);
    EXPECT_EQ(x(1), 5) << "lifted";
    flag_set(FLAG_LIFT_DISABLED);
    // The 5 takes the place of the 2, so Y is still the first 5; a lift would have put 2 there.
    ASSERT_EQ(cmd_number_literal(&five), E_NONE);
    EXPECT_EQ(x(), 5);
    EXPECT_EQ(x(1), 5) << "X replaced while the lift is disabled";
    flag_clear(FLAG_LIFT_DISABLED);
}

TEST_F(LiteralSteps, TextsReplaceOrAppendToAlpha) {
    // The byte 0x7F in front is the append mark. It is not copied: ALPHA grows by the 6 characters
    // after it, from 5 to 11.
    CommandArg hello = text("HELLO"), more = text(std::string("\x7F") + " WORLD");
    ASSERT_EQ(cmd_string_literal(&hello), E_NONE);
    EXPECT_EQ(alpha(), "HELLO");
    ASSERT_EQ(cmd_string_literal(&more), E_NONE);
    EXPECT_EQ(alpha(), "HELLO WORLD");
    ASSERT_EQ(cmd_string_literal(&hello), E_NONE);
    EXPECT_EQ(alpha(), "HELLO") << "without the mark the text replaces ALPHA";
    CommandArg wrong;
    // Numbers need AK_LITERAL and texts AK_NAME, so AK_NUMBER fits neither handler.
    wrong.kind = AK_NUMBER;
    EXPECT_EQ(cmd_string_literal(&wrong), E_INTERNAL_ERROR);
    EXPECT_EQ(cmd_number_literal(&wrong), E_INTERNAL_ERROR);
}

}  // namespace
