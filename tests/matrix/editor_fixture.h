// The matrix editor through the headless host: a started engine with the
// dynamic stack empty and the editor's menu exit in place, variables stored
// and read by name, and the X row read back from the screen.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display/disp_bitmap.h"
#include "display/menus.h"
#include "display/redisplay.h"
#include "display/screen_reader.h"
#include "host/key_driver.h"
#include "matrix/mat_editor.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "memory/variables.h"

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        drv_start();
        flag_set(FLAG_DYNAMIC_STACK);
        stack_discard_all();
        // Other suites clear the menu exits; the editor needs its own.
        menu_exit_callbacks[MENU_EXIT_MATRIX_EDITOR] = mat_exit_editor;
    }
    void TearDown() override { drv_stop(); }

    static void put(const char *name, Value *v) {
        ASSERT_EQ(var_store(name, static_cast<int>(std::strlen(name)), v, false, false), E_NONE);
    }
    static Value *get(const char *name) { return var_find(name, static_cast<int>(std::strlen(name)), nullptr); }
    static Value *x() { return stack_top_index() >= 0 ? stack_x() : nullptr; }
    // The X row: the lowest row in the large font (the menu is below it).
    static std::string x_row() {
        disp_redisplay();
        for (int row = disp_screen().rows - 1; row >= 0; row--) {
            std::string text = screen_row_text(row);
            if (text.find('?') == std::string::npos) return text;
        }
        return "";
    }
};
