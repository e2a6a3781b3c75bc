// The graphics-command fixture plus every piece of state the redisplay reads,
// reset to a plain stack screen: no entry, no pending command, no menu.
#pragma once

#include <string>

#include "core/entry.h"
#include "core/key_state_own.h"
#include "core/keys.h"
#include "display/disp_geometry_commands.h"
#include "display/disp_prompt.h"
#include "display/disp_toggles.h"
#include "display/graphics_command_fixture.h"
#include "display/redisplay.h"
#include "core/eng.h"
#include "display/value_text.h"
#include "display/disp_own.h"

class RedisplayTest : public GraphicsCommandTest {
protected:
    void SetUp() override {
        GraphicsCommandTest::SetUp();
        disp_reset_layout();
        number_entry_own().mode = 0;
        number_entry_own().length = 0;
        keys_set_pending(-1);
        arg_entry_own().active = false;
        key_flags_own().alpha_entry_active = false;
        key_flags_own().confirm_clear_all = false;
        input_prompt_own().length = 0;
        input_prompt_own().active = 0;
        disp_screen_own().prgm_row = 0;
        flag_set(FLAG_DECIMAL_POINT);
        fix(4);
    }
    // A display of another size, with the fixture's flags put back.
    void resize(int rows, int cols) {
        reset(rows, cols);
        flag_set(FLAG_DECIMAL_POINT);
        fix(4);
    }
    void TearDown() override {
        number_entry_own().mode = 0;
        number_entry_own().length = 0;
        keys_set_pending(-1);
        GraphicsCommandTest::TearDown();
    }
    // FIX n (n 0 to 11).
    static void fix(int n) {
        flag_set_display_digits(n);
        flag_set(40);
        flag_clear(41);
    }
    static void typing(const std::string &text) {
        number_entry_own().mode = 1;
        number_entry_own().length = static_cast<int>(text.size());
        text.copy(number_entry_own().buffer, text.size());
    }
    // Redisplays and checks that the front end got every changed pixel.
    static void redisplay(int mode = 0) {
        disp_redisplay(mode);
        EXPECT_TRUE(screen_mirror.matches_engine());
    }
    static std::string row(int r) { return screen_row_text(r); }
    static std::string text_of(const Value *v, int width = 22) {
        char buf[200];
        int n = disp_format_value(v, buf, width, 12);
        return std::string(buf, n);
    }
};
