// One harness for the stack, mode, flag and test commands: a row gives the
// starting stack (either mode), LASTx, flag 30 and any flags or stored values,
// the command and its argument, and what must follow: the result code, the
// stack, LASTx, flag 30, flags, and what the trace prints.  Each row runs on a
// freshly started engine twice, once in each tracing print mode.  A row that
// fails must leave the whole engine state as it was: the state file written
// before and after the command must be the same bytes.
//
// Values are written as tokens: 5 or -2.5 a real, c2:3 a complex number,
// 5_m a unit value, 'AB' a string, M2x3 a real matrix (cells 1, 2, ...),
// C1x2 a complex matrix, L a list (empty).  A stack is its tokens from the
// bottom up: four tokens for the four levels (T Z Y X), or "N:" and any
// number of tokens for the dynamic stack.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/command_arg.h"
#include "core/command_table.h"
#include "core/exec.h"
#include "core/state.h"
#include "display/print_commands.h"
#include "host/host_double.h"
#include "host/key_driver.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "memory/stack_own.h"
#include "numbers/value.h"
#include "memory/variables.h"

namespace stack_table {

// What the command prints: 'X' the trace print (X as PRX prints it in TRACE
// mode, the stack as PRSTK in STRACE mode), 'S' the stack in STRACE mode
// only, '-' nothing.
struct Row {
    const char *name;      // shown when the row fails
    const char *stack;     // before
    const char *command;   // its name as the calculator spells it ("R\016N")
    const char *arg;       // "" none, "3", "ST X", "IND ST Y", "IND 5", "'V'", "IND 'V'"
    ErrorCode expect;
    const char *after;     // the stack after (ignored for failures)
    char trace;
    const char *setup = "";    // before: "lift" (flag 30 set), "+73", "-26", "L=7" (LASTx), "R5=1", "V='AB'"
    const char *check = "";    // after: "lift", "nolift", "+80", "-30", "L=3"
};

// drv_start, with every handler bound even when a test before this one
// reset the handler table (the engine binds them only on its first start).
inline void start_engine() {
    drv_start();
    command_bind_all_handlers();
}

inline CalcReal num(const std::string &t) { return real_from_string(t.c_str()); }

inline Value *make_value(const std::string &t) {
    if (t[0] == '\'') return val_new_string(t.c_str() + 1, static_cast<int>(t.size()) - 2);
    if (t[0] == 'c') {
        size_t colon = t.find(':');
        return val_new_complex(num(t.substr(1, colon - 1)), num(t.substr(colon + 1)));
    }
    if (t[0] == 'M' || t[0] == 'C') {
        int rows = 0, columns = 0;
        std::sscanf(t.c_str() + 1, "%dx%d", &rows, &columns);
        if (t[0] == 'C') {
            ComplexMatrixValue *c = val_new_complex_matrix(rows, columns);
            for (int i = 0; i < 2 * rows * columns; i++) c->body->cells[i] = real_from_int(i + 1);
            return c;
        }
        RealMatrixValue *m = val_new_real_matrix(rows, columns);
        for (int i = 0; i < rows * columns; i++) m->body->cells[i].number = real_from_int(i + 1);
        return m;
    }
    if (t == "L") return val_new_list(0);
    size_t unit = t.find('_');
    if (unit != std::string::npos)
        return val_new_unit(num(t.substr(0, unit)), t.c_str() + unit + 1, static_cast<int>(t.size() - unit - 1));
    return val_new_real(num(t));
}

inline std::string real_text(const CalcReal &x) {
    char b[40];
    std::snprintf(b, sizeof b, "%.15g", real_to_double(x));
    return b;
}

// The token a value is written as (matrices by size and first cell).
inline std::string describe(const Value *v) {
    Value *w = const_cast<Value *>(v);
    if (v == nullptr) return "null";
    switch (v->kind) {
    case VK_REAL: return real_text(val_as_real(w)->x);
    case VK_COMPLEX: return "c" + real_text(val_as_complex(w)->re) + ":" + real_text(val_as_complex(w)->im);
    case VK_STRING: {
        StringValue *s = val_string(w);
        return "'" + std::string(val_get_string_chars(s), static_cast<size_t>(s->length)) + "'";
    }
    case VK_REAL_MATRIX: {
        RealMatrixValue *m = val_as_real_matrix(w);
        return "M" + std::to_string(m->rows) + "x" + std::to_string(m->columns);
    }
    case VK_COMPLEX_MATRIX: {
        ComplexMatrixValue *m = val_as_complex_matrix(w);
        return "C" + std::to_string(m->rows) + "x" + std::to_string(m->columns);
    }
    case VK_LIST: return "L";
    case VK_UNIT: {
        UnitValue *u = val_as_unit(w);
        return real_text(u->x) + "_" + std::string(u->text, static_cast<size_t>(u->length));
    }
    default: return "kind" + std::to_string(v->kind);
    }
}

inline std::vector<std::string> tokens(const std::string &s) {
    std::vector<std::string> out;
    std::string t;
    bool quoted = false;
    for (char c : s) {
        if (c == '\'') quoted = !quoted;
        if (c == ' ' && !quoted) {
            if (!t.empty()) out.push_back(t);
            t.clear();
        } else {
            t += c;
        }
    }
    if (!t.empty()) out.push_back(t);
    return out;
}

inline std::string stack_text() {
    std::string s = flag_is_set(FLAG_DYNAMIC_STACK) ? "N:" : "";
    for (int i = 0; i <= stack_top_index(); i++) {
        if (i > 0) s += " ";
        s += describe(stack_item(i));
    }
    return s;
}

inline void set_stack(const std::string &text) {
    bool dynamic = text.rfind("N:", 0) == 0;
    flag_put(FLAG_DYNAMIC_STACK, dynamic ? 1 : 0);
    ASSERT_EQ(stack_init(), E_NONE);
    std::vector<std::string> t = tokens(dynamic ? text.substr(2) : text);
    if (!dynamic) {
        ASSERT_EQ(t.size(), 4u) << text;
        for (int i = 0; i < 4; i++) {
            val_free(stack_item(i));
            stack_own().items[i] = make_value(t[static_cast<size_t>(i)]);
        }
        return;
    }
    flag_clear(FLAG_LIFT_DISABLED);
    for (const std::string &v : t) ASSERT_EQ(stack_push_quiet(make_value(v)), E_NONE);
}

inline CommandArg make_arg(std::string text) {
    CommandArg a;
    bool ind = text.rfind("IND ", 0) == 0;
    if (ind) text = text.substr(4);
    if (text.empty()) return a;
    if (text.rfind("ST ", 0) == 0) {
        a.kind = ind ? AK_IND_STACK : AK_STACK;
        a.payload.letter = text[3];
    } else if (text[0] == '\'') {
        a.kind = ind ? AK_IND_NAME : AK_NAME;
        a.length = static_cast<uint16_t>(text.size() - 2);
        std::memcpy(a.payload.text, text.c_str() + 1, a.length);
    } else {
        a.kind = ind ? AK_IND_NUMBER : AK_NUMBER;
        a.payload.num = std::atoi(text.c_str());
    }
    return a;
}

// Register n of "REGS" (a real or a text cell) or a variable in HOME.
inline void store(const std::string &name, const std::string &token) {
    if (name[0] == 'R' && name.size() > 1 && std::isdigit(static_cast<unsigned char>(name[1]))) {
        RealMatrixValue *m = val_as_real_matrix(var_find("REGS", 4, nullptr));
        ASSERT_NE(m, nullptr);
        int n = std::atoi(name.c_str() + 1);
        if (token[0] == '\'') {
            ASSERT_GE(val_matrix_set_text(m, n, token.c_str() + 1, static_cast<int>(token.size()) - 2), 0);
        } else {
            m->body->cells[n].number = num(token);
        }
        return;
    }
    ASSERT_EQ(var_store(name.c_str(), static_cast<int>(name.size()), make_value(token), false, true), E_NONE);
}

inline void apply_setup(const std::string &setup) {
    for (const std::string &t : tokens(setup)) {
        if (t == "lift") {
            flag_set(FLAG_LIFT_DISABLED);
        } else if (t[0] == '+' || t[0] == '-') {
            flag_put(std::atoi(t.c_str() + 1), t[0] == '+');
        } else if (t.rfind("L=", 0) == 0) {
            stack_set_lastx(make_value(t.substr(2)));
        } else {
            size_t eq = t.find('=');
            store(t.substr(0, eq), t.substr(eq + 1));
        }
    }
}

// The whole engine as the state file holds it.
inline std::vector<uint8_t> snapshot() {
    std::FILE *f = std::tmpfile();
    state_set_stream(f);
    EXPECT_TRUE(state_save_file());
    std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    state_set_stream(nullptr);
    return bytes;
}

inline int command_named(const char *name) {
    int length = name[0] == 0 || name[0] == 1 ? 1 : static_cast<int>(std::strlen(name));
    return key_find_command_by_name(name, length);
}

// As the command loop runs a command: the lift request becomes flag 30 only
// on success.
inline ErrorCode run_command(int command, CommandArg *arg) {
    exec_pend_lift_disable(false);
    ErrorCode e = exec_invoke(command, arg);
    if (e == E_NONE || e == E_YES || e == E_NO || e == E_STOP)
        flag_put(FLAG_LIFT_DISABLED, exec_state().lift_disable_pending ? 1 : 0);
    return e;
}

inline void check_row(const Row &row, bool stack_trace_mode) {
    SCOPED_TRACE(std::string(row.name) + (stack_trace_mode ? " (STRACE)" : " (TRACE)"));
    start_engine();
    set_stack(row.stack);
    apply_setup(row.setup);
    flag_set(FLAG_PRINT_TRACE);
    flag_put(FLAG_PRINT_STACK, stack_trace_mode ? 1 : 0);
    flag_set(FLAG_PRINTER);
    host_double_printed.clear();
    int command = command_named(row.command);
    ASSERT_GE(command, 0) << row.command;
    CommandArg arg = make_arg(row.arg);
    bool fails = row.expect != E_NONE && row.expect != E_YES && row.expect != E_NO;
    std::vector<uint8_t> before = fails ? snapshot() : std::vector<uint8_t>();
    std::string lastx_before = describe(stack_lastx_value());

    EXPECT_EQ(run_command(command, &arg), row.expect);
    if (fails) {
        EXPECT_TRUE(snapshot() == before) << "a failing command changed the engine's state";
        EXPECT_TRUE(host_double_printed.empty()) << "a failing command printed";
    } else {
        EXPECT_EQ(stack_text(), row.after);
        bool lastx_checked = false;
        for (const std::string &t : tokens(row.check)) {
            if (t == "lift") EXPECT_TRUE(flag_is_set(FLAG_LIFT_DISABLED)) << "stack lift stays disabled";
            else if (t == "nolift") EXPECT_FALSE(flag_is_set(FLAG_LIFT_DISABLED)) << "stack lift enabled";
            else if (t.rfind("L=", 0) == 0) {
                EXPECT_EQ(describe(stack_lastx_value()), t.substr(2)) << "LASTx";
                lastx_checked = true;
            } else EXPECT_EQ(flag_byte(std::atoi(t.c_str() + 1)), t[0] == '+' ? 1 : 0) << "flag " << t;
        }
        if (!lastx_checked) {
            EXPECT_EQ(describe(stack_lastx_value()), lastx_before) << "LASTx untouched";
        }
        // The trace must print what PRX (TRACE) or PRSTK (STRACE) prints now.
        std::vector<std::string> traced = host_double_printed;
        host_double_printed.clear();
        bool expect_print = row.trace == 'X' || (row.trace == 'S' && stack_trace_mode);
        if (expect_print) {
            if (stack_trace_mode || stack_top_index() < 0) cmd_prstk(nullptr);
            else cmd_prx(nullptr);
            EXPECT_FALSE(traced.empty()) << "the trace printed nothing";
            // print_trace_stack leaves out the empty line PRSTK starts with
            if (row.trace == 'S' && !host_double_printed.empty() && host_double_printed[0].empty())
                host_double_printed.erase(host_double_printed.begin());
            EXPECT_EQ(traced, host_double_printed) << "what the trace printed";
        } else {
            EXPECT_TRUE(traced.empty()) << "printed " << traced.size() << " lines";
        }
    }
    drv_stop();
}

inline void PrintTo(const Row &row, std::ostream *os) { *os << row.name; }

// A test name from a row's name.
inline std::string row_name(const ::testing::TestParamInfo<Row> &info) {
    std::string n;
    for (const char *p = info.param.name; *p; p++) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
}

class StackTable : public ::testing::TestWithParam<Row> {};

}  // namespace stack_table
