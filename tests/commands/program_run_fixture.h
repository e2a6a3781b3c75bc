// Programs pasted as listings into a freshly cleared calculator and run
// through the real run loop from the headless host, as R/S runs them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/clipboard.h"
#include "core/exec.h"
#include "core/program.h"
#include "core/rtn.h"
#include "display/disp_bitmap.h"
#include "display/screen_reader.h"
#include "host/host_double.h"
#include "host/key_driver.h"
#include "memory/alpha.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "memory/variables.h"

class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override { drv_start(); }
    void TearDown() override { drv_stop(); }

    // Pastes the listing as new programs at the end of HOME; the index of
    // the first of them.
    static int paste(const std::string &listing) {
        int first = dir_home_dir()->program_count;
        // An empty last program is filled by the paste.
        const ProgramEntry &last = dir_home_dir()->programs[first - 1];
        if (last.code_length <= 3) first--;
        flag_set(FLAG_PROGRAM_MODE);
        clip_paste(listing.c_str());
        flag_clear(FLAG_PROGRAM_MODE);
        return first;
    }
    // Runs program `index` of HOME from its first line with R/S.
    static void run(int index) {
        prog_set_position(ProgramPosition{dir_home_dir()->id, index, -1});
        drv_keys("R/S");
        drv_run();
    }
    static void paste_and_run(const std::string &listing) { run(paste(listing)); }

    static CommandArg name_arg(const char *name) {
        CommandArg arg;
        arg.kind = AK_NAME;
        arg.length = static_cast<uint16_t>(std::strlen(name));
        std::memcpy(arg.payload.text, name, arg.length);
        return arg;
    }
    // Runs a command as the keyboard would and lets the run loop finish.
    static ErrorCode key_command(int command, const char *name) {
        CommandArg arg = name_arg(name);
        ErrorCode r = exec_invoke(command, &arg);
        exec_handle_result(r);
        drv_run();
        return r;
    }
    // The number a variable holds, NaN for none or another kind.
    static double variable(const char *name) {
        RealValue *r = val_as_real(var_find(name, static_cast<int>(std::strlen(name)), nullptr));
        return r ? real_to_double(r->x) : __builtin_nan("");
    }
    static Value *level(int n) { return stack_top_index() - n >= 0 ? stack_item(stack_top_index() - n) : nullptr; }
    static double x(int n = 0) {
        RealValue *r = val_as_real(level(n));
        return r ? real_to_double(r->x) : __builtin_nan("");
    }
    static CalcReal xr(int n = 0) {
        RealValue *r = val_as_real(level(n));
        return r ? r->x : REAL_NAN_TOO_LARGE;
    }
    static std::string text_of(const Value *v) {
        const StringValue *s = v && v->kind == VK_STRING ? val_string(v) : nullptr;
        return s ? std::string(val_get_string_chars(s), static_cast<size_t>(s->length)) : std::string("<not a string>");
    }
    static double lastx() {
        RealValue *r = val_as_real(stack_lastx_value());
        return r ? real_to_double(r->x) : __builtin_nan("");
    }
    static std::string message() { return disp_screen().message_rows > 0 ? disp_screen().messages[0] : std::string(); }
    static std::string alpha() { return std::string(alpha_register().text, static_cast<size_t>(alpha_register().length)); }
    static void store(const char *name, Value *v) {
        ASSERT_EQ(var_store(name, static_cast<int>(std::char_traits<char>::length(name)), v, false, false), E_NONE);
    }
    static double reg(int n) {
        RealMatrixValue *m = val_as_real_matrix(var_find_regs());
        return m ? real_to_double(m->body->cells[n].number) : __builtin_nan("");
    }
};
