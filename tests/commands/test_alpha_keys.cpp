// The ALPHA commands from the keys through the headless host: text typed
// into ALPHA, then worked on by command keys, the screen read back.
#include <gtest/gtest.h>

#include <string>

#include "core/command_numbers.h"
#include "display/disp_bitmap.h"
#include "display/menus.h"
#include "display/screen_reader.h"
#include "host/key_driver.h"
#include "memory/alpha.h"
#include "memory/flags.h"

namespace {

// Each test runs in its own drv_start and drv_stop session. Text goes in through type_alpha,
// commands then work on it, and results are read from the alpha register itself or, for numbers a
// command returns, from the bottom screen row.
class AlphaKeys : public ::testing::Test {
protected:
    void SetUp() override { drv_start(); }
    void TearDown() override { drv_stop(); }
    static std::string alpha() { return std::string(alpha_register().text, static_cast<size_t>(alpha_register().length)); }
    static std::string bottom_row() { return screen_row_text(disp_screen().rows - 1); }
    // The ALPHA menu must be up before typing, and EXIT leaves it so that digits pressed
    // afterwards enter a number for the next command.
    static void type_alpha(const std::string &text) {
        menu_set(MENU_LEVEL_ALPHA, MENUID_ALPHA1);
        drv_type(text);
        drv_keys("EXIT");
    }
};

TEST_F(AlphaKeys, RotateMeasureAndTakeCodes) {
    type_alpha("HELLO");
    ASSERT_EQ(alpha(), "HELLO");
    drv_keys("2");
    // Rotating by 2 moves the first two characters to the end: HE leaves the front of HELLO.
    drv_command(CMD_AROT);
    EXPECT_EQ(alpha(), "LLOHE");
    drv_command(CMD_ALENG);
    EXPECT_NE(bottom_row().find("5"), std::string::npos) << bottom_row();
    // ATOX takes the leading L off the text and returns its character code, 76.
    drv_command(CMD_ATOX);
    EXPECT_NE(bottom_row().find("76"), std::string::npos) << bottom_row();
    EXPECT_EQ(alpha(), "LOHE");
    drv_command(CMD_CLA);
    EXPECT_EQ(alpha(), "");
}

TEST_F(AlphaKeys, AipAndXtoaAppend) {
    type_alpha("N=");
    drv_keys("1 2 . 7 CHS");
    // Only the integer part of -12.7 is appended; rounding would have given -13.
    drv_command(CMD_AIP);
    EXPECT_EQ(alpha(), "N=-12");
    drv_keys("6 5");
    drv_command(CMD_XTOA);
    EXPECT_EQ(alpha(), "N=-12A");
}

}  // namespace
