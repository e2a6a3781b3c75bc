// The shifted keys of variable menus show a variable for 2 s: its
// name=value through VIEW (never printed), then the stack again; a missing
// variable shows its error.
#include <gtest/gtest.h>

#include "commands/program_run_fixture.h"
#include "core/command_numbers.h"
#include "display/screen_reader.h"
#include "host/host_double.h"
#include "host/key_driver.h"
#include "display/redisplay.h"
#include "memory/flags.h"

namespace {

class ViewTimed : public ProgramRun {
protected:
    static std::string screen() {
        std::string s;
        for (int row = 0; row < disp_screen().rows; row++) s += screen_row_text(row) + "|";
        return s;
    }
    static bool shows(const std::string &text) { return screen().find(text) != std::string::npos; }
};

TEST_F(ViewTimed, ShiftedVariableKeyShowsTheValueForTwoSecondsWithoutPrinting) {
    paste("LBL \"V\"\nMVAR \"A\"\nRCL \"A\"\nEND\n");
    store("A", val_new_real(real_from_double(2.5)));
    CommandArg v = name_arg("V");
    ASSERT_EQ(exec_invoke(CMD_VARMENU, &v), E_NONE);
    drv_keys("7");
    flag_set(FLAG_PRINTER);
    flag_set(FLAG_PRINT_TRACE);
    host_double_printed.clear();
    drv_keys("S:F1");
    EXPECT_TRUE(shows("A=2.5")) << screen();
    EXPECT_TRUE(host_double_printed.empty()) << "the view is not printed";
    drv_advance(1900);
    EXPECT_TRUE(shows("A=2.5")) << screen();
    drv_advance(200);
    EXPECT_FALSE(shows("A=")) << "the stack is back after 2 s: " << screen();
    EXPECT_TRUE(shows("7")) << screen();
    EXPECT_EQ(x(), 7) << "nothing was stored or pushed";
}

TEST_F(ViewTimed, MissingVariableShowsItsError) {
    paste("LBL \"W\"\nMVAR \"B\"\nRCL \"B\"\nEND\n");
    CommandArg w = name_arg("W");
    ASSERT_EQ(exec_invoke(CMD_VARMENU, &w), E_NONE);
    disp_redisplay();   // the menu's keys are labelled when it is drawn
    drv_keys("S:F1");
    EXPECT_TRUE(shows("Nonexistent")) << screen();
    EXPECT_FALSE(shows("B=")) << screen();
}

}  // namespace
