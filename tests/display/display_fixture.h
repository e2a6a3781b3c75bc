// A fresh 8 x 22 display for each test, watched by the screen mirror, with a
// fake clock and a tone recorder in place of the host's.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/disp_bitmap.h"
#include "display/screen_reader.h"
#include "memory/flags.h"
#include "memory/flags_own.h"
#include "vornak_engine.h"
#include "display/disp_own.h"

inline int64_t display_fake_now = 0;
inline std::vector<int> display_tones;

// A fresh display of that size with cleared flags, the fake clock, the tone
// recorder and the screen mirror; display_restore puts the host's back.
inline void display_reset(int rows, int cols) {
    std::memset(flag_register_own().bytes, 0, sizeof flag_register_own().bytes);
    disp_set_message_rows(0);
    disp_set_size(rows, cols);
    disp_clear();
    disp_clear_messages();
    disp_screen_own().dirty.valid = false;
    disp_screen_own().pixel_cursor = {0, 0, 0, false};
    disp_set_run_col(-1);
    disp_screen_own().run_last_tick = 0;
    display_fake_now = 0;
    display_tones.clear();
    disp_clock_fn = [] { return display_fake_now; };
    disp_tone_fn = [](int n) { display_tones.push_back(n); };
    screen_mirror.install();
}
inline void display_restore() {
    screen_mirror.uninstall();
    disp_clock_fn = host_time_ms;
    disp_tone_fn = host_play_tone;
}

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override { reset(DISP_DEFAULT_ROWS, DISP_DEFAULT_COLS); }
    void TearDown() override { display_restore(); }
    void reset(int rows, int cols) { display_reset(rows, cols); }
    static int bit(int x, int y) {
        return (disp_screen().bitmap[y * disp_screen().bytes_per_line + x / 8] >> (x % 8)) & 1;
    }
    static int lit_pixels() {
        int n = 0;
        for (int y = 0; y < disp_screen().height; y++)
            for (int x = 0; x < disp_screen().width; x++) n += disp_get_pixel(x, y);
        return n;
    }
};
