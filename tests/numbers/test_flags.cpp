/*
 * Checks the flag commands and the flag defaults by running them, then reading back the result
 * code, the flag register, the menu levels or the engine state they change. Ordinary flags live as
 * bytes in the register, while computed ones are answered from other state, so the tests change
 * that state directly and then ask flag_command. The state is global and shared between tests, so
 * the fixture clears it before each one, after StorageTest has done its own setup.
 */
#include "commands/flag_commands.h"
#include "core/eng.h"
#include "core/key_state_own.h"
#include "matrix/mat_index_own.h"
#include "host/host_double.h"
#include "matrix/mat_index.h"
#include "numbers/value_fixture.h"
#include "display/disp_own.h"
#include "display/menus_own.h"

class FlagTest : public StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        host_double_battery_low = false;
        input_prompt_own().active = 0;
        mat_index_own().index_target_mode = 0;
        flag_access_44(0);
    }
};

TEST_F(FlagTest, AccessRanges) {
    EXPECT_EQ(flag_command(FLAG_OP_FS, 100), E_NONEXISTENT);
    EXPECT_EQ(flag_command(FLAG_OP_SF, 100), E_NONEXISTENT);
    for (int op : {FLAG_OP_SF, FLAG_OP_CF, FLAG_OP_FS_C, FLAG_OP_FC_C}) {
        EXPECT_EQ(flag_command(op, 36), E_RESTRICTED_OPERATION);
        EXPECT_EQ(flag_command(op, 45), E_RESTRICTED_OPERATION);
        EXPECT_EQ(flag_command(op, 80), E_RESTRICTED_OPERATION);
    }
    EXPECT_EQ(flag_command(FLAG_OP_FC, 80), E_YES);   // tests accept every flag
    // 81 behaves as 0
    for (int f : {0, 35, 81, 99}) {
        EXPECT_EQ(flag_command(FLAG_OP_SF, f), E_NONE);
        EXPECT_EQ(flag_command(FLAG_OP_FS, f), E_YES);
        // FS_C answers for the flag as it was and then clears it, which is why the plain test
        // after it says no. FC_C then finds the flag clear, says yes and leaves it clear.
        EXPECT_EQ(flag_command(FLAG_OP_FS_C, f), E_YES);
        EXPECT_EQ(flag_command(FLAG_OP_FS, f), E_NO);
        EXPECT_EQ(flag_command(FLAG_OP_FC_C, f), E_YES);
        EXPECT_EQ(flag_command(FLAG_OP_FC, f), E_YES);
    }
}

TEST_F(FlagTest, SettingLiftAndErrorIgnoreFlags) {
    EXPECT_EQ(flag_command(FLAG_OP_SF, 30), E_NONE);
    EXPECT_TRUE(exec_state().lift_disable_pending);
    // An error is planted first, so the zero read below has to come from setting flag 25.
    exec_set_last_error(5);
    EXPECT_EQ(flag_command(FLAG_OP_SF, 25), E_NONE);
    EXPECT_EQ(exec_state().last_error, 0);
}

TEST_F(FlagTest, ComputedFlagsAnswerFromEngineStateNotBytes) {
    for (int f = 0; f < 100; f++) {
        bool computed = f == 27 || (f >= 44 && f <= 51) || f == 53 || f == 65 || f == 75;
        EXPECT_EQ(flag_is_computed(f), computed) << f;
    }
    std::memset(flag_register_own().bytes, 1, sizeof flag_register_own().bytes);   // the bytes of computed flags never count
    struct Case {
        int flag;
        // A plain function pointer: the lambdas below capture nothing and reach the state through
        // globals.
        void (*make_true)();
    } cases[] = {
        {44, [] { flag_access_44(1); }},
        {47, [] { menu_set(5, MENU_VARMENU); varmenu_state_own().role = 3; }},
        {48, [] { menu_set(1, 4); }},
        {49, [] { host_double_battery_low = true; }},
        {50, [] { disp_screen_own().message_rows = 1; }},
        {51, [] { disp_screen_own().message_rows = 2; }},
        {53, [] { input_prompt_own().active = 1; }},
        {65, [] { mat_index_own().index_target_mode = 3; }},
        {75, [] { menu_set(3, MENU_PROGRAMMABLE); }},
    };
    for (const Case &c : cases) {
        // The register bytes are all 1 here, so a no shows that the answer came from the state
        // behind the flag.
        EXPECT_EQ(flag_command(FLAG_OP_FS, c.flag), E_NO) << c.flag;
        c.make_true();
        EXPECT_EQ(flag_command(FLAG_OP_FS, c.flag), E_YES) << c.flag;
        EXPECT_EQ(flag_command(FLAG_OP_FC, c.flag), E_NO) << c.flag;
        EXPECT_EQ(flag_apply_computed(FLAG_OP_SF, c.flag), E_INTERNAL_ERROR) << c.flag;
        EXPECT_EQ(flag_apply_computed(FLAG_OP_FS_C, c.flag), E_INTERNAL_ERROR) << c.flag;
        // The change just made must be undone before the next flag is tried. The bytes go back to
        // 1 so that the next first answer of no keeps its meaning.
        storage_reset();
        std::memset(flag_register_own().bytes, 1, sizeof flag_register_own().bytes);
        host_double_battery_low = false;
        input_prompt_own().active = 0;
        mat_index_own().index_target_mode = 0;
        flag_access_44(0);
    }
    // 45 and 46: no solver or integrator runs
    EXPECT_EQ(flag_command(FLAG_OP_FS, 45), E_NO);
    EXPECT_EQ(flag_command(FLAG_OP_FS, 46), E_NO);
    // 47 is not set for a variable menu of another role
    menu_set(5, MENU_VARMENU);
    varmenu_state_own().role = 1;
    EXPECT_EQ(flag_command(FLAG_OP_FS, 47), E_NO);
}

TEST_F(FlagTest, Flag27OpensAndClosesTheCustomMenu) {
    EXPECT_EQ(flag_command(FLAG_OP_SF, 27), E_NONE);
    EXPECT_EQ(menu_state().levels[3], MENU_CUSTOM1);
    // Row 40 on level 3 also counts as the custom menu being shown, so setting the flag again must
    // not put MENU_CUSTOM1 back.
    menu_set(3, 40);
    EXPECT_EQ(flag_command(FLAG_OP_SF, 27), E_NONE);
    EXPECT_EQ(menu_state().levels[3], 40);   // already shown: stays on its row
    // The testing forms answer for the state before the call and then close the menu, which leaves
    // -1 on level 3.
    EXPECT_EQ(flag_command(FLAG_OP_FC_C, 27), E_NO);
    EXPECT_EQ(menu_state().levels[3], -1);
    EXPECT_EQ(flag_command(FLAG_OP_FS_C, 27), E_NO);
    EXPECT_EQ(flag_command(FLAG_OP_FC, 27), E_YES);
    menu_set(3, 41);
    EXPECT_EQ(flag_command(FLAG_OP_FS_C, 27), E_YES);
    EXPECT_EQ(menu_state().levels[3], -1);
    menu_set(3, 41);
    EXPECT_EQ(flag_command(FLAG_OP_CF, 27), E_NONE);
    EXPECT_EQ(menu_state().levels[3], -1);
}

TEST_F(FlagTest, Flag44KeepsItsOwnState) {
    EXPECT_FALSE(flag_access_44(-1));
    // The return value is the state before the call: setting yields false here, and the clearing
    // call with 7 still yields true.
    EXPECT_FALSE(flag_access_44(1));
    EXPECT_TRUE(flag_access_44(-1));
    EXPECT_TRUE(flag_access_44(7));   // anything but 1 and -1 clears
    EXPECT_FALSE(flag_access_44(-1));
}

TEST_F(FlagTest, Defaults) {
    // Flag 5 is not among the defaults, so the loop also shows that stale flags get cleared.
    flag_set(5);
    flag_set_defaults(false, 1);
    for (int f = 0; f < 100; f++) {
        if (flag_is_computed(f)) continue;
        bool want = f == 26 || f == 28 || f == 29 || f == 31 || f == 32 || f == 37 || f == 40 ||
                    f == 56 || f == 60 || f == 78;
        EXPECT_EQ(flag_byte(f), want) << f;
    }
    // The first argument as true leaves flag 28 clear. The second picks between flags 31 and 67: 1
    // sets 31, 2 sets 67, 0 sets neither.
    flag_set_defaults(true, 2);
    EXPECT_EQ(flag_byte(28), 0);
    EXPECT_EQ(flag_byte(31), 0);
    EXPECT_EQ(flag_byte(67), 1);
    flag_set_defaults(false, 0);
    EXPECT_EQ(flag_byte(31) | flag_byte(67), 0);
}
