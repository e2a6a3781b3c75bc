// Shared set-up of the number-text tests: flags, base mode and display
// geometry back to their defaults, flag 28 set ('.' is the radix mark).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display/disp_bitmap.h"
#include "numbers/base.h"
#include "memory/flags.h"
#include "memory/flags_own.h"
#include "numbers/real.h"
#include "display/disp_own.h"

class NumberTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        real_init_constants();
        std::memset(flag_register_own().bytes, 0, sizeof flag_register_own().bytes);
        flag_set(FLAG_DECIMAL_POINT);
        base_set_word_size(36);
        disp_screen_own().rows = 2;
        disp_screen_own().cols = 22;
    }
    void TearDown() override { SetUp(); }

    static CalcReal num(const char *text) { return real_from_string(text); }
    // Base mode through its flags 68-71: 2, 8, 16 or 10.
    static void set_base(int base) {
        int code = base == 2 ? 1 : base == 8 ? 7 : base == 16 ? 15 : 0;
        for (int i = 0; i < 4; i++) flag_put(68 + i, (code >> i) & 1);
    }
    // Code 24 (exponent mark) shown as 'E', code 26 (ellipsis) as '~'.
    static std::string readable(const char *buf, int n) {
        std::string s;
        for (int i = 0; i < n; i++) s += buf[i] == 24 ? 'E' : buf[i] == 26 ? '~' : buf[i];
        return s;
    }
};
