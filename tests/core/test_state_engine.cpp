// The whole engine through its entry points: what the user left is there
// after quitting and starting again on the same state file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/eng.h"
#include "core/program.h"
#include "core/state.h"
#include "display/disp_bitmap.h"
#include "display/disp_toggles.h"
#include "display/redisplay.h"
#include "display/screen_reader.h"
#include "host/key_driver.h"
#include "memory/alpha.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "memory/variables.h"
#include "vornak_engine.h"
#include "display/disp_own.h"

namespace fs = std::filesystem;

namespace {

// Takes the rows as text from row 0 up to the current row count, so comparing two results also
// catches a change in the number of rows.
std::vector<std::string> screen() {
    std::vector<std::string> rows;
    for (int r = 0; r < disp_screen().rows; r++) rows.push_back(screen_row_text(r));
    return rows;
}

// Level 0 is the top of the stack, so after "1.5 ENTER 2" level 0 is 2 and level 1 is 1.5. The
// level must exist and hold a real.
double level(int from_top) { return real_to_double(val_as_real(stack_item(stack_top_index() - from_top))->x); }

}  // namespace

TEST(StateEngine, StackAlphaFlagsVariableProgramAndDisplayModeSurviveARestart) {
    // The process id in the name keeps test processes running side by side off each other's file.
    const fs::path path = fs::temp_directory_path() / ("vornak_state_engine_" + std::to_string(::getpid()) + ".vnx");
    drv_start();
    drv_keys("1.5 ENTER 2");
    alpha_set_text("HELLO", 5);
    flag_set(5);
    flag_set(FLAG_RAD);
    // ENG 6: flag 41 with 40 clear; the digit count in flags 36-39, high bit first
    flag_clear(40);
    flag_set(41);
    // 6 is 0110 in binary, so flags 36 to 39 take 0, 1, 1, 0.
    flag_clear(36);
    flag_set(37);
    flag_set(38);
    flag_clear(39);
    disp_modes_own().ltop_on = true;
    ASSERT_EQ(var_store("V", 1, val_new_real(real_from_int(9)), false, false), E_NONE);
    // Offset -1 lies before the first step, so the label inserted after it opens the program.
    prog_set_position(ProgramPosition{dir_home_dir()->id, 0, -1});
    CommandArg label;
    label.kind = AK_NAME;
    label.length = 4;
    std::memcpy(label.payload.text, "MAIN", 4);
    int offset = -1;
    ASSERT_TRUE(prog_insert_step_after(&offset, CMD_LBL, &label, nullptr));
    prog_rebuild_labels();
    // The modes were changed behind the display's back, so the screen is drawn once here before it
    // is captured and saved.
    disp_redisplay();
    const std::vector<std::string> shown = screen();
    eng_save_state(path.string().c_str());
    drv_stop();

    state_memory_clear(0);   // nothing of the first run is left in memory
    // With ALPHA empty here, the HELLO found later can only have come from the file.
    ASSERT_EQ(alpha_register().length, 0);
    drv_start(1, path.string().c_str());
    ASSERT_GE(stack_top_index(), 1);
    EXPECT_DOUBLE_EQ(level(0), 2);
    EXPECT_DOUBLE_EQ(level(1), 1.5);
    EXPECT_EQ(std::string(alpha_register().text, alpha_register().length), "HELLO");
    EXPECT_EQ(flag_byte(5), 1);
    EXPECT_EQ(flag_byte(FLAG_RAD), 1);
    EXPECT_EQ(flag_byte(41), 1);
    EXPECT_EQ(flag_byte(40), 0);
    EXPECT_EQ(flag_byte(37) + flag_byte(38), 2);
    EXPECT_TRUE(disp_modes().ltop_on);
    const VarEntry *v = nullptr;
    for (int i = 0; i < dir_home_dir()->variable_count; i++)
        if (dir_home_dir()->variables[i].length == 1 && dir_home_dir()->variables[i].name[0] == 'V') v = &dir_home_dir()->variables[i];
    ASSERT_NE(v, nullptr);
    EXPECT_DOUBLE_EQ(real_to_double(val_as_real(v->value)->x), 9);
    ProgramPosition found;
    EXPECT_TRUE(prog_find_global_label("MAIN", 4, &found));
    EXPECT_EQ(screen(), shown) << "the saved screen";
    // The comparison above saw the picture as the start left it; this drawing depends on the
    // restored stack and modes as well.
    disp_redisplay();
    EXPECT_EQ(screen(), shown) << "drawn again in the restored mode";
    bool eng6 = false;   // 1.5 in ENG 6 shows seven digits
    for (const std::string &row : shown) eng6 = eng6 || row.find("1.500000") != std::string::npos;
    EXPECT_TRUE(eng6);
    drv_stop();
    fs::remove(path);
}
