// A HOME directory (id 2, current) with one empty program, for the tests of
// program memory; everything is given back at the end.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "core/program.h"
#include "core/program_watch.h"
#include "numbers/value_fixture.h"

inline CommandArg arg_none() { CommandArg a; a.kind = AK_NONE; return a; }
inline CommandArg arg_num(int32_t n, uint8_t kind = AK_NUMBER) {
    CommandArg a;
    a.kind = kind;
    a.payload.num = n;
    return a;
}
inline CommandArg arg_letter(char c, uint8_t kind) {
    CommandArg a;
    a.kind = kind;
    a.payload.letter = c;
    return a;
}
inline CommandArg arg_name(const char *s, uint8_t kind = AK_NAME) {
    CommandArg a;
    a.kind = kind;
    a.length = static_cast<uint16_t>(std::strlen(s));
    std::memcpy(a.payload.text, s, a.length);
    return a;
}
inline CommandArg arg_real(const CalcReal &x) {
    CommandArg a;
    a.kind = AK_LITERAL;
    a.number = x;
    return a;
}
inline CommandArg arg_long(const char *s, int length) {
    CommandArg a;
    a.kind = AK_LONG_TEXT;
    a.length = static_cast<uint16_t>(length);
    a.payload.long_text = s;
    return a;
}

// HOME (id 2) registered and current, program memory's stand-ins reset;
// close gives back its programs and labels.
inline bool program_home_open(Directory *home) {
    program_watch_reset();
    prog_set_loading(false);
    home->id = 2;
    if (!dir_register_id(2, home)) return false;
    dir_set_current(home);
    return true;
}
inline void program_home_close(Directory *home) {
    for (int i = 0; i < home->program_capacity; i++) mem_free(home->programs[i].code);
    mem_free(home->programs);
    mem_free(home->labels);
    dir_set_current(nullptr);
    dir_unregister_id(2);
    dir_free_id_table();
    program_watch_reset();
    prog_set_loading(false);
}

class ProgramTest : public StorageTest {
protected:
    Directory home{};

    void SetUp() override {
        StorageTest::SetUp();
        ASSERT_TRUE(program_home_open(&home));
        new_program();
    }
    void TearDown() override {
        program_home_close(&home);
        StorageTest::TearDown();
    }

    // Appends an empty program (END only) and points the position at its line 0.
    int new_program() {
        EXPECT_TRUE(dir_grow_programs(&home, 1));
        int index = home.program_count++;
        home.programs[index].targets_cleared = 1;
        prog_set_position(ProgramPosition{2, index, -1});
        CommandArg none = arg_none();
        EXPECT_TRUE(prog_store_step(0, CMD_END, &none, nullptr));
        return index;
    }

    std::vector<uint8_t> code(int program) const {
        const ProgramEntry &e = home.programs[program];
        return std::vector<uint8_t>(e.code, e.code + e.code_length);
    }

    // Appends a step in front of END of the current program.
    bool append(int command, CommandArg a, const char *text = nullptr) {
        int end = prog_current()->code_length - 2;
        return prog_store_step(end, command, &a, text);
    }

    struct Fetched {
        int command;
        CommandArg arg;
        const char *text;
        int next;
    };
    Fetched fetch(int offset, bool resolve = false) {
        Fetched f{};
        f.text = reinterpret_cast<const char *>(1);   // shows "untouched"
        f.next = offset;
        prog_fetch_step(&f.next, &f.command, &f.arg, resolve, &f.text);
        return f;
    }
};

inline std::vector<uint8_t> bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> v;
    for (int b : list) v.push_back(static_cast<uint8_t>(b));
    return v;
}
