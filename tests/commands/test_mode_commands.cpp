// The mode commands: the flag bits each writes (rows of the stack table),
// the angle annunciators the front end is told about, the display format on
// the screen, QUIET in program mode and NULL.
#include "stack_table_fixture.h"

#include "core/command_numbers.h"
#include "core/program.h"
#include "core/rawprog.h"
#include "display/disp_bitmap.h"
#include "display/screen_reader.h"
#include "host/host_double.h"

namespace {

using stack_table::row_name;
using stack_table::StackTable;
using stack_table::Row;

// clang-format off
// Flag 36 is the digit count's bit of 8, flag 39 its bit of 1.
const Row mode_rows[] = {
    {"fix_4", "1 2 3 4", "FIX", "4", E_NONE, "1 2 3 4", 'X', "+36 +37 +38 +39 +41", "-36 +37 -38 -39 +40 -41"},
    {"fix_11", "1 2 3 4", "FIX", "11", E_NONE, "1 2 3 4", 'X', "+37", "+36 -37 +38 +39 +40 -41"},
    {"fix_0", "1 2 3 4", "FIX", "0", E_NONE, "1 2 3 4", 'X', "+36 +37 +38 +39", "-36 -37 -38 -39 +40 -41"},
    {"sci_2", "1 2 3 4", "SCI", "2", E_NONE, "1 2 3 4", 'X', "+36 +40 +41", "-36 -37 +38 -39 -40 -41"},
    {"eng_7", "1 2 3 4", "ENG", "7", E_NONE, "1 2 3 4", 'X', "+36", "-36 +37 +38 +39 -40 +41"},
    {"eng_0_after_all", "1 2 3 4", "ENG", "0", E_NONE, "1 2 3 4", 'X', "+40 +41", "-40 +41"},
    {"all", "1 2 3 4", "ALL", "", E_NONE, "1 2 3 4", 'X', "+36 +38 -40", "-36 -37 -38 -39 +40 +41"},
    {"fix_ind_register", "1 2 3 4", "FIX", "IND 5", E_NONE, "1 2 3 4", 'X', "R5=9", "+36 -37 -38 +39"},
    {"fix_ind_by_magnitude", "1 2 3 -5.5", "FIX", "IND ST X", E_NONE, "1 2 3 -5.5", 'X', "", "-36 +37 -38 +39"},
    {"fix_12_through_ind", "1 2 3 12", "FIX", "IND ST X", E_INVALID_DATA, "", '-'},
    {"sci_st_x", "1 2 3 4", "SCI", "ST X", E_INVALID_DATA, "", '-'},
    {"eng_st_l", "1 2 3 4", "ENG", "ST L", E_INVALID_DATA, "", '-'},
    {"fix_ind_name_holding_text", "1 2 3 4", "FIX", "IND 'ABC'", E_ALPHA_DATA_IS_INVALID, "", '-', "ABC='XY'"},
    {"fix_ind_missing_variable", "1 2 3 4", "FIX", "IND 'ABC'", E_NONEXISTENT, "", '-'},
    {"deg", "1 2 3 4", "DEG", "", E_NONE, "1 2 3 4", '-', "+42 +43", "-42 -43"},
    {"rad", "1 2 3 4", "RAD", "", E_NONE, "1 2 3 4", '-', "+42", "-42 +43"},
    {"grad", "1 2 3 4", "GRAD", "", E_NONE, "1 2 3 4", '-', "+43", "+42 -43"},
    {"rect", "1 2 3 4", "RECT", "", E_NONE, "1 2 3 4", 'X', "+73", "-73"},
    {"polar", "1 2 3 4", "POLAR", "", E_NONE, "1 2 3 4", 'X', "-73", "+73"},
    {"quiet_off", "1 2 3 4", "QUIET", "", E_NONE, "1 2 3 4", '-', "+26", "-26"},
    {"quiet_on", "1 2 3 4", "QUIET", "", E_NONE, "1 2 3 4", '-', "-26", "+26"},
    {"cpxres", "1 2 3 4", "C\320\330RES", "", E_NONE, "1 2 3 4", '-', "+74", "-74"},
    {"realres", "1 2 3 4", "R\305\301\314RES", "", E_NONE, "1 2 3 4", '-', "-74", "+74"},
    {"keyasn", "1 2 3 4", "KEY\301\323\316", "", E_NONE, "1 2 3 4", '-', "+72", "-72"},
    {"lclbl", "1 2 3 4", "LCLBL", "", E_NONE, "1 2 3 4", '-', "-72", "+72"},
    {"rdx_dot", "1 2 3 4", "RDX.", "", E_NONE, "1 2 3 4", 'X', "-28", "+28"},
    {"rdx_comma", "1 2 3 4", "RDX,", "", E_NONE, "1 2 3 4", 'X', "+28", "-28"},
    {"modes_enable_lift", "1 2 3 4", "RAD", "", E_NONE, "1 2 3 4", '-', "lift", "nolift"},
    // The one-flag modes of the other areas, which share the mode commands'
    // flag table: each from the other state, the inverting ones from both.
    {"grow", "1 2 3 4", "GROW", "", E_NONE, "1 2 3 4", '-', "-66", "+66"},
    {"wrap", "1 2 3 4", "WRAP", "", E_NONE, "1 2 3 4", '-', "+66", "-66"},
    {"std", "1 2 3 4", "STD", "", E_NONE, "1 2 3 4", '-', "+54", "-54"},
    {"comp", "1 2 3 4", "COMP", "", E_NONE, "1 2 3 4", '-', "-54", "+54"},
    {"direct", "1 2 3 4", "D\311R\305CT", "", E_NONE, "1 2 3 4", '-', "-32", "+32"},
    {"numeric", "1 2 3 4", "NUM\305\322\311\303", "", E_NONE, "1 2 3 4", '-', "+32", "-32"},
    {"all_sigma", "1 2 3 4", "ALL\005", "", E_NONE, "1 2 3 4", '-', "-60", "+60"},
    {"lin_sigma", "1 2 3 4", "LIN\005", "", E_NONE, "1 2 3 4", '-', "+60", "-60"},
    {"bsigned_on", "1 2 3 4", "BS\311GN\305\304", "", E_NONE, "1 2 3 4", '-', "-78", "+78"},
    {"bsigned_off", "1 2 3 4", "BS\311GN\305\304", "", E_NONE, "1 2 3 4", '-', "+78", "-78"},
    {"bwrap_on", "1 2 3 4", "BWR\301P", "", E_NONE, "1 2 3 4", '-', "-79", "+79"},
    {"bwrap_off", "1 2 3 4", "BWR\301P", "", E_NONE, "1 2 3 4", '-', "+79", "-79"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Modes, StackTable, ::testing::ValuesIn(mode_rows), row_name);

class ModeKeys : public ::testing::Test {
protected:
    void SetUp() override { stack_table::start_engine(); }
    void TearDown() override { drv_stop(); }
    static std::string x_row() { return screen_row_text(disp_screen().rows - 1); }
};

TEST_F(ModeKeys, FixFourShowsFourDigits) {
    drv_keys("S:K16 F1 04 1 ENTER 3 /");   // DISP, FIX 04
    EXPECT_EQ(screen_row_text(disp_screen().rows - 1), "x{128}0.3333");
    drv_keys("EXIT S:K16 F2 02");   // SCI 02
    EXPECT_EQ(x_row(), "x{128}3.33{24}-1");
    drv_keys("S:K16 F3 01");   // ENG 01
    EXPECT_EQ(x_row(), "x{128}330.{24}-3");
}

// The front end lights RAD in radians and in grads, G in grads only.
TEST_F(ModeKeys, AngleModesSetTheAnnunciators) {
    struct Case {
        const char *keys;
        int grad, rad;
    };
    const Case cases[] = {{"S:K15 F3", 1, 1}, {"S:K15 F1", 0, 0}, {"S:K15 F2", 0, 1},
                          {"S:K15 F3", 1, 1}, {"S:K15 F2", 0, 1}, {"S:K15 F1", 0, 0}};
    for (const Case &c : cases) {
        drv_keys(c.keys);
        EXPECT_EQ(host_double_annunciator_state[4], c.grad) << c.keys;
        EXPECT_EQ(host_double_annunciator_state[5], c.rad) << c.keys;
        drv_keys("EXIT");
    }
}

TEST_F(ModeKeys, QuietActsAtOnceInProgramModeAndIsNotStored) {
    const bool before = flag_is_set(FLAG_SOUND);
    drv_keys("S:R/S");   // program mode
    ASSERT_TRUE(flag_is_set(FLAG_PROGRAM_MODE));
    const int length = prog_current()->code_length;
    drv_keys("S:K15 DOWN F2");   // MODES page 2: QUIET
    EXPECT_NE(flag_is_set(FLAG_SOUND), before);
    EXPECT_EQ(prog_current()->code_length, length) << "no step was inserted";
    drv_keys("S:K15 DOWN F2");
    EXPECT_EQ(flag_is_set(FLAG_SOUND), before) << "twice leaves the beeper as it was";
    EXPECT_EQ(prog_current()->code_length, length);
    drv_keys("EXIT S:R/S");
}

TEST_F(ModeKeys, FlagsMenuSetsClearsAndTests) {
    struct Step {
        const char *keys;
        const char *message;   // row 0 after the keys; "" none
        int flag_05;
    };
    const Step steps[] = {{"S:K26 F1 05", "", 1},     {"S:K26 F3 05", "Yes", 1},
                          {"S:K26 F4 05", "No", 1},   {"S:K26 F5 05", "Yes", 0},
                          {"S:K26 F3 05", "No", 0},   {"S:K26 F6 05", "Yes", 0},
                          {"S:K26 F1 36", "Restricted Operation", 0}};
    disp_clear_messages();
    for (const Step &s : steps) {
        drv_keys(s.keys);
        if (*s.message) EXPECT_EQ(screen_row_text(0), s.message) << s.keys;
        else EXPECT_TRUE(screen_row_text(0) != "Yes" && screen_row_text(0) != "No") << s.keys;
        EXPECT_EQ(flag_byte(5), s.flag_05) << s.keys;
        drv_keys("EXIT");
    }
}

// On the dynamic stack the ENTER key is DUP (it only ends a number being
// typed) and the backspace key DROP; on four levels ENTER lets the next
// number replace X and backspace clears X.
TEST_F(ModeKeys, EnterAndBackspaceKeysOfTheTwoStacks) {
    drv_keys("5 ENTER 6");
    EXPECT_EQ(stack_table::stack_text(), "0 0 5 6") << "the 6 replaced the copy";
    drv_keys("ENTER");
    EXPECT_EQ(stack_table::stack_text(), "0 5 6 6");
    drv_keys("BSP");
    EXPECT_EQ(stack_table::stack_text(), "0 5 6 0");

    drv_keys("S:K15 UP F2 EXIT");   // MODES page 5: NSTK
    ASSERT_TRUE(flag_is_set(FLAG_DYNAMIC_STACK));
    drv_keys("7 ENTER 8");
    EXPECT_EQ(stack_table::stack_text(), "N:0 5 6 0 7 8") << "ENTER ended the 7";
    drv_keys("ENTER ENTER");   // the first ends the 8, the second is DUP
    EXPECT_EQ(stack_table::stack_text(), "N:0 5 6 0 7 8 8");
    drv_keys("BSP BSP");
    EXPECT_EQ(stack_table::stack_text(), "N:0 5 6 0 7") << "backspace drops";
    drv_keys("S:K15 UP F1 EXIT");   // 4STK
    EXPECT_EQ(stack_table::stack_text(), "5 6 0 7");
    EXPECT_FALSE(flag_is_set(FLAG_DYNAMIC_STACK));
}

TEST_F(ModeKeys, NullIsNeverFoundByNameNorWrittenToFiles) {
    EXPECT_LT(key_find_command_by_name("NULL", 4), 0);
    EXPECT_LT(stack_table::command_named("\316\325\314\314"), 0);

    std::vector<uint8_t> before = stack_table::snapshot();
    CommandArg none;
    EXPECT_EQ(stack_table::run_command(CMD_NULL, &none), E_NONE);
    EXPECT_TRUE(stack_table::snapshot() == before) << "NULL changes nothing";

    // A program holding a NULL step (as a pasted listing could make it)
    // exports without it: the same bytes as the program without it.
    int offset = -1;
    CommandArg none2;
    ASSERT_TRUE(prog_insert_step_after(&offset, CMD_DUP, &none2, nullptr));
    const int size_without = rawprog_program_size(prog_state().pos.program);
    ASSERT_TRUE(prog_insert_step_after(&offset, CMD_NULL, &none2, nullptr));
    EXPECT_EQ(rawprog_program_size(prog_state().pos.program), size_without);
}

}  // namespace
