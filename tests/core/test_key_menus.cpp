// Menu keys and the keys outside menus, played as key scripts through the
// headless host: the pending command a key leaves, the menus it opens and
// closes, and what it does to X.
#include <cstring>

#include "core/eng.h"
#include "core/key_state_own.h"
#include "core/key_menus.h"
#include "core/key_fixture.h"
#include "core/program.h"
#include "display/menu_levels.h"
#include "display/menu_user.h"
#include "memory/directory.h"

class KeyMenuTest : public KeyTest {
protected:
    // Presses a key (shifted when asked) and gives the command it started:
    // the one left pending, or the one whose argument is now being asked
    // for; the key stays held until release().
    static int press(int key, bool shift = false) {
        if (shift) drv_tap(28);
        drv_press(key);
        return arg_entry().active && key_pending().command < 0 ? arg_entry().command : key_pending().command;
    }
    static void release() { drv_release(); }
    static void push_real(double v) { ASSERT_EQ(stack_push(val_new_real(real_from_double(v))), E_NONE); }
    static void show_main(int id) { menu_show_main(id, nullptr, 0); }
};

TEST_F(KeyMenuTest, LevelThreeTakesTheMenuKeysBeforeTheApplicationMenu) {
    drv_keys("S:R/S");   // LBL is a program step: its prompt opens in program mode
    ASSERT_TRUE(flag_is_set(FLAG_PROGRAM_MODE));
    menu_set(MENU_LEVEL_APP, MENUID_STAT1);
    show_main(MENUID_PGM_FCN1);
    EXPECT_EQ(press(1), 94);   // LBL of PGM.FCN, not the summation key of STAT
    release();
}

TEST_F(KeyMenuTest, KeptMainMenuStaysAfterACommand) {
    show_main(MENUID_PGM_FCN1);
    show_main(MENUID_PGM_FCN1);   // the same key twice keeps the row
    ASSERT_TRUE(menu_state().keep_row);
    press(2);
    release();
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_MAIN], MENUID_PGM_FCN1);
}

TEST_F(KeyMenuTest, ShiftedKeysOfTopFcnCarryTheShiftedFunctions) {
    const int unshifted[6] = {144, 24, 22, 18, 20, 99};
    const int shifted[6] = {145, 25, 23, 19, 21, 146};
    for (int k = 0; k < 6; k++) {
        show_main(MENUID_TOP_FCN);
        EXPECT_EQ(press(k + 1), unshifted[k]) << "key " << k + 1;
        keys_set_pending(PENDING_NONE);
        release();
        if (arg_entry().active) drv_tap(33);   // EXIT ends the argument prompt
        show_main(MENUID_TOP_FCN);
        EXPECT_EQ(press(k + 1, true), shifted[k]) << "shifted key " << k + 1;
        keys_set_pending(PENDING_NONE);
        release();
        if (arg_entry().active) drv_tap(33);
    }
}

TEST_F(KeyMenuTest, NullFromAMenuInProgramModeRecordsNothing) {
    drv_keys("S:R/S");
    ASSERT_TRUE(flag_is_set(FLAG_PROGRAM_MODE));
    int before = prog_current()->code_length;
    show_main(MENUID_MODES1);
    EXPECT_EQ(press(4), CMD_NULL);
    release();
    EXPECT_EQ(prog_current()->code_length, before);
}

TEST_F(KeyMenuTest, SubmenuRowsAndExit) {
    menu_set(MENU_LEVEL_APP, MENUID_STAT1);
    drv_keys("F6");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_STAT_CFIT);
    drv_keys("EXIT");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_STAT1);   // back to the parent
    drv_keys("DOWN");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], 57);
    drv_keys("UP");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_STAT1);
    drv_keys("EXIT");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], -1);   // a top menu goes away
}

TEST_F(KeyMenuTest, CustomKeyResolvesCommandsUnitsAndFallsBackToXeq) {
    menu_assign_custom_key(1, "CLALL", 5);
    menu_assign_custom_key(2, "m", 1);
    menu_assign_custom_key(3, "ZZQ", 3);
    menu_set(MENU_LEVEL_MAIN, MENUID_CUSTOM1);
    drv_keys("F1");
    EXPECT_TRUE(key_flags().confirm_clear_all);
    drv_keys("EXIT");   // answers no
    EXPECT_FALSE(key_flags().confirm_clear_all);

    menu_set(MENU_LEVEL_MAIN, MENUID_CUSTOM1);
    push_real(2);
    drv_keys("F2");
    ASSERT_EQ(stack_x()->kind, VK_UNIT);
    UnitValue *u = val_unit(stack_x());
    EXPECT_EQ(std::string(u->text, static_cast<size_t>(u->length)), "m");
    EXPECT_EQ(real_to_double(u->x), 2);

    EXPECT_EQ(press(3), CMD_XEQ);
    EXPECT_EQ(key_pending().arg.kind, AK_NAME);
    EXPECT_EQ(std::string(key_pending().arg.payload.text, key_pending().arg.length), "ZZQ");
    release();

    flag_set(FLAG_SOUND);
    press(4);   // an empty key
    EXPECT_EQ(key_pending().command, PENDING_NONE);
    EXPECT_EQ(host_double_last_tone, 10);
    release();
}

TEST_F(KeyMenuTest, UnitsApplyToXPlainReciprocalAndMultiplied) {
    push_real(2);
    key_apply_unit("m", 1, false);
    key_apply_unit("s", 1, true);
    UnitValue *u = val_unit(stack_x());
    ASSERT_EQ(u->kind, VK_UNIT);
    EXPECT_EQ(std::string(u->text, static_cast<size_t>(u->length)), "m/s");
    stack_put_x(val_new_real(real_from_int(3)));
    val_free(u);
    key_apply_unit("s", 1, true);
    u = val_unit(stack_x());
    ASSERT_EQ(u->kind, VK_UNIT);
    EXPECT_EQ(real_to_double(u->x), 3);
    EXPECT_NE(std::string(u->text, static_cast<size_t>(u->length)).find('s'), std::string::npos);
}

TEST_F(KeyMenuTest, CollectedReferencesToggleAndShrink) {
    key_collect_reference(val_new_dir_ref(DIR_HOME_ID));
    ASSERT_EQ(stack_x()->kind, VK_DIR_REF);
    key_collect_reference(val_new_var_ref(DIR_HOME_ID, "A", 1));
    ListValue *l = val_as_list(stack_x());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->count, 2);
    key_collect_reference(val_new_var_ref(DIR_HOME_ID, "B", 1));
    EXPECT_EQ(val_as_list(stack_x())->count, 3);
    key_collect_reference(val_new_var_ref(DIR_HOME_ID, "B", 1));   // already there: removed
    EXPECT_EQ(val_as_list(stack_x())->count, 2);
    key_collect_reference(val_new_dir_ref(DIR_HOME_ID));          // two become one
    ASSERT_EQ(stack_x()->kind, VK_VAR_REF);
    key_collect_reference(val_new_var_ref(DIR_HOME_ID, "A", 1));   // equal to X: nothing
    EXPECT_EQ(stack_x()->kind, VK_VAR_REF);
}

TEST_F(KeyMenuTest, ArithmeticKeysFollowBaseReferencesAndAppend) {
    struct Case {
        int key;
        int command;
    };
    push_real(1);
    push_real(2);
    for (Case c : {Case{22, 5}, Case{27, 6}, Case{32, 7}, Case{37, 8}, Case{15, 4}}) {
        EXPECT_EQ(press(c.key), c.command) << "plain key " << c.key;
        keys_set_pending(PENDING_NONE);
        release();
    }
    drv_keys("S:K24");   // BASE from its key
    ASSERT_TRUE(key_base_arith_active());
    for (Case c : {Case{22, 221}, Case{27, 220}, Case{32, 219}, Case{37, 218}, Case{15, 222}}) {
        EXPECT_EQ(press(c.key), c.command) << "BASE key " << c.key;
        keys_set_pending(PENDING_NONE);
        release();
    }
    drv_keys("EXIT");
    EXPECT_FALSE(key_base_arith_active());
    EXPECT_EQ(press(37), 8);
    keys_set_pending(PENDING_NONE);
    release();

    // A list of references in X: × and - act on references, ÷ stays division.
    key_collect_reference(val_new_dir_ref(DIR_HOME_ID));
    key_collect_reference(val_new_var_ref(DIR_HOME_ID, "A", 1));
    for (Case c : {Case{22, 5}, Case{27, 508}, Case{32, 507}}) {
        EXPECT_EQ(press(c.key), c.command) << "reference key " << c.key;
        keys_set_pending(PENDING_NONE);
        release();
    }
    // The list now in Y makes + append.
    push_real(5);
    EXPECT_EQ(press(37), 399);
    keys_set_pending(PENDING_NONE);
    release();
}

TEST_F(KeyMenuTest, ShiftCustomInProgramModeIsOnlyPending) {
    drv_keys("S:R/S");
    int before = prog_current()->code_length;
    EXPECT_EQ(press(30, true), 230);
    release();
    EXPECT_EQ(prog_current()->code_length, before);
}

TEST_F(KeyMenuTest, ExitOutsideProgramModeClearsInput) {
    input_prompt_own().active = 1;
    EXPECT_EQ(press(33), PENDING_CANCELLED);
    release();
    EXPECT_EQ(input_prompt().active, 0);
}

TEST_F(KeyMenuTest, BackspaceOnTheLastEndOnlyMovesUp) {
    drv_keys("S:R/S");
    drv_keys("1 ENTER 2");   // two lines before END
    drv_keys("S:R/S");
    int length = prog_current()->code_length;
    prog_set_offset(length - 2);   // on END
    int line = prog_offset_to_line(prog_state().pos.offset);
    drv_keys("S:R/S");
    drv_keys("BSP");
    EXPECT_EQ(prog_current()->code_length, length);
    EXPECT_EQ(prog_offset_to_line(prog_state().pos.offset), line - 1);
    // On a number line with a menu shown it deletes.
    show_main(MENUID_TOP_FCN);
    drv_keys("BSP");
    EXPECT_LT(prog_current()->code_length, length);
    EXPECT_EQ(prog_offset_to_line(prog_state().pos.offset), line - 2);
}

TEST_F(KeyMenuTest, ShiftedKeysOpenTheirMenus) {
    struct Case {
        int key;
        int level;
        int menu;
    };
    for (Case c : {Case{15, 3, MENUID_MODES1}, Case{16, 3, MENUID_DISP1}, Case{17, 3, MENUID_CLEAR1},
                   Case{21, 5, MENUID_MATRIX1}, Case{22, 5, MENUID_STAT1}, Case{25, 3, MENUID_CONVERT1},
                   Case{26, 3, MENUID_FLAGS}, Case{27, 3, MENUID_PROB}, Case{31, 3, MENUID_PGM_FCN1},
                   Case{32, 3, MENUID_PRINT1}, Case{34, 3, MENUID_TOP_FCN}, Case{37, 3, MENUID_CATALOG}}) {
        menu_clear_levels();
        press(c.key, true);
        release();
        EXPECT_EQ(menu_state().levels[c.level], c.menu) << "shifted key " << c.key;
    }
}
