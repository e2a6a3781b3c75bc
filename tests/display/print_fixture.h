// Printing through the headless host: a memory-cleared engine with every
// handler bound and the printer on, commands invoked as the keyboard or a
// program would, and the print-out read back from the host's records.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/command_arg.h"
#include "core/command_numbers.h"
#include "core/command_table.h"
#include "core/continuation.h"
#include "core/eng.h"
#include "core/exec.h"
#include "core/program.h"
#include "host/host_double.h"
#include "host/key_driver.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "memory/variables.h"
#include "vornak_engine.h"

constexpr int ANN_PRINT = 2;   // the print annunciator's position

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        drv_start();
        command_reset_handlers();
        command_bind_all_handlers();
        flag_set(FLAG_PRINTER);
        flag_set(FLAG_PRINT_RUNNING);
        host_double_printed.clear();
        host_double_print_records.clear();
    }
    void TearDown() override {
        mem_fail_at(0);
        if (continuation_job() != nullptr) continuation_job()(true);
        continuation_end();
        drv_stop();
        command_reset_handlers();
        host_double_printed.clear();
        host_double_print_records.clear();
    }

    static const std::vector<std::string> &printed() { return host_double_printed; }
    static std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }
    // A text flush right on a 24-character line.
    static std::string right(const std::string &s) { return blanks(24 - static_cast<int>(s.size())) + s; }
    // A label and a value on one 24-character line.
    static std::string lv(const std::string &label, const std::string &value) {
        return label + blanks(24 - static_cast<int>(label.size() + value.size())) + value;
    }

    static CommandArg name_arg(const char *name) {
        CommandArg a;
        a.kind = AK_NAME;
        a.length = static_cast<uint16_t>(std::strlen(name));
        std::memcpy(a.payload.text, name, a.length);
        return a;
    }
    static CommandArg number_arg(int n) {
        CommandArg a;
        a.kind = AK_NUMBER;
        a.payload.num = n;
        return a;
    }
    static ErrorCode run(int command, CommandArg arg = CommandArg{}) { return exec_invoke(command, &arg); }
    // One runner slice; true while the engine wants more.
    static bool tick() {
        bool enqueued;
        int repeat;
        return eng_keydown(0, &enqueued, &repeat);
    }
    static int print_annunciator() { return host_double_annunciator_state[ANN_PRINT]; }

    static void push(Value *v) { ASSERT_EQ(stack_push_quiet(v), E_NONE); }
    static Value *real(const char *text) { return val_new_real(real_from_string(text)); }
    static Value *matrix(int rows, int columns, std::initializer_list<int> cells) {
        RealMatrixValue *m = val_new_real_matrix(rows, columns);
        int i = 0;
        for (int c : cells) val_matrix_set_number(m, i++, real_from_int(c));
        return m;
    }
    static void store(const char *name, Value *v) {
        ASSERT_EQ(var_store(name, static_cast<int>(std::strlen(name)), v, false, false), E_NONE);
    }

    // Appends a step after the current line of the current program.
    static void append(int command, CommandArg arg = CommandArg{}) {
        int offset = prog_state().pos.offset;
        ASSERT_TRUE(prog_insert_step_after(&offset, command, &arg, nullptr));
        prog_set_offset(offset);
    }
};
