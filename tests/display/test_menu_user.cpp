/*
 * Exercises the menus a user fills in: custom key labels, programmable menu keys and the variable
 * menu's refusal of an unknown label. The fixture empties the menu levels, both user menus and
 * ALPHA first, because they are shared state that one test would otherwise pass to the next. Tests
 * then change that state through command handlers or direct calls, and read it back from
 * user_menu(), menu_state() or the labels drawn on the keys. Labels are visible only after a row
 * has been drawn, so the drawing call has to come before the check.
 */
#include <cstring>

#include "core/command_table.h"
#include "core/exec.h"
#include "core/keys.h"
#include "display/display_fixture.h"
#include "display/menu_key_reader.h"
#include "display/menu_user.h"
#include "display/menus.h"
#include "memory/alpha.h"

namespace {

class UserMenuTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        menu_clear_levels();
        menu_clear_custom();
        menu_clear_prog_menu();
        alpha_clear();
    }
    static std::string label(int k) { return menu_key_label(k); }
};

// Builds the string from the stored length, so the comparison does not depend on a terminator in
// the table.
std::string name(int cmd) { return std::string(command_table[cmd].name, command_table[cmd].name_length); }

TEST_F(UserMenuTest, BindingNumbersMatchNames) {
    EXPECT_EQ(key_find_command_by_name("MVAR", 4), 110);
    EXPECT_EQ(key_find_command_by_name("VARMENU", 7), 111);
    EXPECT_EQ(key_find_command_by_name("GETKEY", 6), 112);
    EXPECT_EQ(key_find_command_by_name("CUSTOM", 6), 230);
    EXPECT_EQ(name(CMD_KEY1_GTO), "KEY 1 GTO");
    EXPECT_EQ(name(CMD_KEY1_GTO + 8), "KEY 9 GTO");
    EXPECT_EQ(name(CMD_KEY1_XEQ), "KEY 1 XEQ");
    EXPECT_EQ(name(CMD_KEY1_XEQ + 8), "KEY 9 XEQ");
    EXPECT_EQ(command_table[CMD_ASSIGN_FIRST].arg_type, ARG_SPECIAL);
    // Offsets count from key 1, so +17 is key 18, the last key of the third row of six.
    EXPECT_EQ(command_table[CMD_ASSIGN_FIRST + 17].arg_type, ARG_SPECIAL);
}

TEST_F(UserMenuTest, AssignRoundTripCutsAtSeven) {
    CommandArg a;
    a.kind = AK_NAME;
    a.length = 9;
    std::memcpy(a.payload.text, "ABCDEFGHI", 9);
    flag_set(72);
    // The handler is called through the table below, so the table has to be filled first.
    command_bind_all_handlers();
    EXPECT_EQ(command_table[CMD_ASSIGN_FIRST + 7].handler(&a), E_NONE);  // key 8
    // Assigning a key also turns flag 72 off.
    EXPECT_EQ(flag_byte(72), 0);
    char buf[7];
    int len;
    menu_get_custom_label(8, buf, &len);
    EXPECT_EQ(std::string(buf, len), "ABCDEFG");
    // Key 8 is stored by row and column, both from 0: (8 - 1) / 6 = 1 and (8 - 1) % 6 = 1.
    EXPECT_EQ(user_menu().custom_lens[1][1], 7);
    menu_clear_custom();
    menu_get_custom_label(8, buf, &len);
    EXPECT_EQ(len, 0);
}

TEST_F(UserMenuTest, CustomRowsAndLocalLabels) {
    menu_assign_custom_key(1, "SIN", 3);
    menu_draw_custom_row(MENUID_CUSTOM1, false);
    EXPECT_EQ(label(0), "SIN");
    EXPECT_EQ(label(1), "");
    // With flag 72 set, a row without assignments shows local labels instead of blanks.
    flag_set(72);
    menu_clear_custom();
    menu_draw_custom_row(MENUID_CUSTOM1, false);
    EXPECT_EQ(label(0), "A");
    EXPECT_EQ(label(4), "E");
    EXPECT_EQ(label(5), "XEQ");
    menu_draw_custom_row(MENUID_CUSTOM3, false);
    EXPECT_EQ(label(0), "F");
    menu_assign_custom_key(13, "COS", 3);
    menu_draw_custom_row(MENUID_CUSTOM3, true);  // choosing an ASSIGN key shows the labels
    EXPECT_EQ(label(0), "COS");
}

TEST_F(UserMenuTest, CustomKeepsTheRowShown) {
    menu_set(MENU_LEVEL_MAIN, MENUID_CUSTOM3);
    EXPECT_EQ(cmd_custom(nullptr), E_NONE);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_MAIN], MENUID_CUSTOM3);
    menu_set(MENU_LEVEL_MAIN, MENUID_NONE);
    cmd_custom(nullptr);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_MAIN], MENUID_CUSTOM1);
}

TEST_F(UserMenuTest, KeyTakesItsLabelFromAlpha) {
    alpha_set_text("ABCDEFGHIJ", 10);
    CommandArg target;
    target.kind = AK_NAME;
    target.length = 1;
    target.payload.text[0] = 'Q';
    menu_set_prog_key(3, false, target);
    EXPECT_EQ(std::string(user_menu().prog_labels[2], user_menu().prog_label_lens[2]), "ABCDEFG");
    EXPECT_FALSE(user_menu().prog_is_gto[2]);
    alpha_clear();
    // An empty ALPHA gives an empty label, but the target is still stored.
    menu_set_prog_key(4, true, target);
    EXPECT_EQ(user_menu().prog_label_lens[3], 0);
    EXPECT_EQ(user_menu().prog_args[3].payload.text[0], 'Q');
    EXPECT_FALSE(menu_prog_has_more_keys());
    // Keys 7 and 8 are up and down, so a target on key 8 is what turns the indication on.
    menu_set_prog_key(8, true, target);
    EXPECT_TRUE(menu_prog_has_more_keys());
    menu_clear_prog_menu();
    EXPECT_EQ(user_menu().prog_args[2].kind, AK_NONE);
    EXPECT_FALSE(menu_prog_has_more_keys());
}

TEST_F(UserMenuTest, KeysWithoutTargetDoNothing) {
    // Menu keys leave NULL pending, up and down leave it alone, EXIT closes
    // the menu and cancels.
    struct Case {
        int key, pending_after;
        int menu_after;
    } cases[] = {{1, 43, MENUID_PROGRAMMABLE}, {6, 43, MENUID_PROGRAMMABLE},
                 {7, 5, MENUID_PROGRAMMABLE},  {8, 5, MENUID_PROGRAMMABLE},
                 {9, -2, MENUID_NONE}};
    for (const Case &c : cases) {
        menu_set(MENU_LEVEL_MAIN, MENUID_PROGRAMMABLE);
        // The 5 is a marker: finding it afterwards proves that the key left the pending command
        // alone.
        keys_set_pending(5);
        menu_run_prog_key(c.key);
        EXPECT_EQ(key_pending().command, c.pending_after) << c.key;
        EXPECT_EQ(menu_state().levels[MENU_LEVEL_MAIN], c.menu_after) << c.key;
        EXPECT_FALSE(exec_program_running()) << c.key;
    }
    // The pending command outlives the test, so the last case's value is replaced.
    keys_set_pending(-1);
}

TEST_F(UserMenuTest, VarmenuOfAMissingLabel) {
    CommandArg a;
    a.kind = AK_NAME;
    a.length = 3;
    std::memcpy(a.payload.text, "NOP", 3);
    EXPECT_EQ(cmd_varmenu(&a), E_LABEL_NOT_FOUND);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_NONE);
}

}  // namespace
