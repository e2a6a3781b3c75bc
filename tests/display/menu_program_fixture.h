// A HOME directory made through the directory code (so that a memory clear
// gives everything back), programs built step by step, subdirectories and
// variables, under a fresh display: for the menus that list or read the
// user's programs and variables.
#pragma once

#include <cstring>
#include <initializer_list>

#include "core/program_fixture.h"
#include "display/display_fixture.h"
#include "display/menus.h"
#include "memory/alpha.h"
#include "numbers/tree_fixture.h"
#include "memory/variables.h"

struct Step {
    int command;
    const char *name;   // AK_NAME argument; none for no argument
};

class MenuProgramTest : public StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        display_reset(DISP_DEFAULT_ROWS, DISP_DEFAULT_COLS);
        program_watch_reset();
        prog_set_loading(false);
        ASSERT_TRUE(dir_make_roots());
        menu_clear_levels();
    }
    void TearDown() override {
        display_restore();
        program_watch_reset();
        StorageTest::TearDown();
    }

    static CommandArg name_arg(const char *s, uint8_t kind = AK_NAME) { return arg_name(s, kind); }

    // Appends a program of these steps (END is added) to the directory and
    // rebuilds its label table; gives the program's index.
    static int add_program(Directory *d, std::initializer_list<Step> steps) {
        EXPECT_TRUE(dir_grow_programs(d, 1));
        int index = d->program_count++;
        d->programs[index].targets_cleared = 1;
        Directory *saved = dir_current();
        dir_set_current(d);
        prog_set_position(ProgramPosition{d->id, index, -1});
        CommandArg none;
        EXPECT_TRUE(prog_store_step(0, CMD_END, &none, nullptr));
        for (const Step &s : steps) {
            CommandArg a = s.name != nullptr ? name_arg(s.name) : CommandArg{};
            EXPECT_TRUE(prog_store_step(prog_current()->code_length - 2, s.command, &a, nullptr));
        }
        prog_rebuild_labels_of(d);
        dir_set_current(saved);
        prog_set_position(ProgramPosition{d->id, index, -1});
        return index;
    }

    static Directory *add_subdir(Directory *parent, const char *name) {
        return tree_add_subdir(parent, name);
    }

    static void put(Directory *d, const char *name, Value *v) {
        Directory *saved = dir_current();
        dir_set_current(d);
        EXPECT_EQ(var_store(name, static_cast<int>(std::strlen(name)), v, false, true), E_NONE);
        dir_set_current(saved);
    }
};
