// Flag commands on the flags that stand for engine state, and the side
// effects of SF 25 and CF 30; CSLD? at the top level.
#include "stack_table_fixture.h"

#include "core/command_numbers.h"
#include "core/rtn.h"
#include "display/disp_bitmap.h"
#include "display/menu_levels.h"

namespace {

using stack_table::make_arg;
using stack_table::run_command;

// Each test gets its own engine start and stop. Most commands go straight through run_command; the
// flag 30 test types keys instead, because number entry is what it checks.
class ComputedFlags : public ::testing::Test {
protected:
    void SetUp() override { stack_table::start_engine(); }
    void TearDown() override { drv_stop(); }
    // Passes the flag number as argument text. A question answers E_YES or E_NO, and a command
    // that did its work returns E_NONE.
    static ErrorCode flag(int command, const char *n) {
        CommandArg a = make_arg(n);
        return run_command(command, &a);
    }
    // Looks at the main menu level and not at flag 27, so the tests have a witness independent of
    // the flag commands.
    static bool custom_shown() { return menu_state().levels[MENU_LEVEL_MAIN] == MENU_CUSTOM1; }
};

TEST_F(ComputedFlags, Flag27IsTheCustomMenu) {
    ASSERT_FALSE(custom_shown());
    EXPECT_EQ(flag(CMD_FS_Q, "27"), E_NO);
    EXPECT_EQ(flag(CMD_SF, "27"), E_NONE);
    EXPECT_TRUE(custom_shown()) << "SF 27 shows the CUSTOM menu";
    EXPECT_EQ(flag(CMD_FS_Q, "27"), E_YES);
    EXPECT_EQ(flag(CMD_FC_Q_C, "27"), E_NO) << "answers first";
    EXPECT_FALSE(custom_shown()) << "then leaves the menu";
    EXPECT_EQ(flag(CMD_SF, "27"), E_NONE);
    EXPECT_EQ(flag(CMD_CF, "27"), E_NONE);
    EXPECT_FALSE(custom_shown());
    EXPECT_EQ(flag_byte(FLAG_CUSTOM_MENU), 0) << "the byte itself is never written";
}

TEST_F(ComputedFlags, Flags50And51AreTheMessageRows) {
    // A message left in row 0 would make the first FS? 50 answer yes.
    disp_clear_messages();   // start-up's "Memory Clear"
    EXPECT_EQ(flag(CMD_FS_Q, "50"), E_NO);
    disp_show_message(0, "HELLO", 5, false);
    EXPECT_EQ(flag(CMD_FS_Q, "50"), E_YES);
    EXPECT_EQ(flag(CMD_FS_Q, "51"), E_NO);
    disp_show_message(1, "WORLD", 5, false);
    EXPECT_EQ(flag(CMD_FS_Q, "51"), E_YES);
    EXPECT_EQ(flag(CMD_FC_Q, "50"), E_NO);
    EXPECT_EQ(flag(CMD_SF, "50"), E_RESTRICTED_OPERATION);
}

TEST_F(ComputedFlags, SettingErrorIgnoreForgetsTheLastError) {
    exec_set_last_error(E_DIVIDE_BY_0);
    EXPECT_EQ(flag(CMD_SF, "25"), E_NONE);
    EXPECT_EQ(exec_state().last_error, 0);
    EXPECT_TRUE(flag_is_set(FLAG_ERROR_IGNORE));
    // The error is set a second time because SF 25 has just reset it to 0; otherwise CF 25 would
    // have nothing to preserve.
    exec_set_last_error(E_DIVIDE_BY_0);
    EXPECT_EQ(flag(CMD_CF, "25"), E_NONE);
    EXPECT_EQ(exec_state().last_error, E_DIVIDE_BY_0) << "only setting it forgets";
}

// A number typed after SF 30 replaces X; after CF 30 it lifts.
TEST_F(ComputedFlags, Flag30DecidesTheNextNumber) {
    // The stack is 0 0 7 8 before SF takes 30 as its argument. The 5 then overwrites the 8, and
    // ENTER copies it, which gives 0 7 5 5.
    drv_keys("7 ENTER 8");
    drv_command(CMD_SF);
    drv_keys("30 5 ENTER");
    EXPECT_EQ(stack_table::stack_text(), "0 7 5 5") << "5 replaced the 8";
    // If CF 30 did not bring the lift back, the 6 would overwrite X and leave 0 7 5 6.
    drv_command(CMD_CF);
    drv_keys("30 6");
    EXPECT_EQ(stack_table::stack_text(), "7 5 5 6");
}

// The DROP of the backspace key also clears flag 22 (data input); DROP
// itself leaves it, and a failed drop clears nothing.
TEST_F(ComputedFlags, BackspaceDropClearsTheDataInputFlag) {
    CommandArg none;
    stack_table::set_stack("N:1 2 3");
    flag_set(FLAG_DATA_INPUT);
    EXPECT_EQ(run_command(CMD_DROP, &none), E_NONE);
    EXPECT_EQ(flag_byte(FLAG_DATA_INPUT), 1);
    EXPECT_EQ(run_command(CMD_DROP_CLEAR_22, &none), E_NONE);
    EXPECT_EQ(flag_byte(FLAG_DATA_INPUT), 0);
    // Two drops from 1 2 3 leave only 1, so the key's version really dropped a level besides
    // clearing the flag.
    EXPECT_EQ(stack_table::stack_text(), "N:1");
    EXPECT_LT(stack_table::command_named("DROP"), CMD_DROP_CLEAR_22) << "the key's DROP is never found by name";
    stack_table::set_stack("N:");
    flag_set(FLAG_DATA_INPUT);
    EXPECT_EQ(run_command(CMD_DROP_CLEAR_22, &none), E_TOO_FEW_ARGUMENTS);
    EXPECT_EQ(flag_byte(FLAG_DATA_INPUT), 1);
}

TEST_F(ComputedFlags, CsldAtTheTopLevelReadsTheSavedLiftState) {
    CommandArg none;
    EXPECT_EQ(run_command(CMD_CSLD_Q, &none), E_NO);
    // the saved copy counts, not flag 30 as it is now
    flag_set(FLAG_LIFT_DISABLED);
    // Saved while flag 30 is set and asked after it is cleared, so copy and flag disagree and only
    // the copy can give E_YES. The second half swaps the two.
    rtn_save_lift_flag();
    flag_clear(FLAG_LIFT_DISABLED);
    EXPECT_EQ(run_command(CMD_CSLD_Q, &none), E_YES);
    flag_clear(FLAG_LIFT_DISABLED);
    rtn_save_lift_flag();
    flag_set(FLAG_LIFT_DISABLED);
    EXPECT_EQ(run_command(CMD_CSLD_Q, &none), E_NO);
}

}  // namespace
