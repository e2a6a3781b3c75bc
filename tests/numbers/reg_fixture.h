// Storage tests with a stack, HOME and every handler bound: the stack is set
// from values, arguments are built as argument entry builds them, and a
// command runs as the command loop runs it (checked invocation, then the
// lift state taken over on success).
#pragma once

#include <initializer_list>

#include "arith_fixture.h"
#include "tree_fixture.h"
#include "core/command_table.h"
#include "core/exec.h"
#include "memory/reg_access.h"
#include "memory/variables.h"

inline CommandArg arg_reg(int n, bool ind = false) {
    CommandArg a;
    a.kind = ind ? AK_IND_NUMBER : AK_NUMBER;
    a.payload.num = n;
    return a;
}
inline CommandArg arg_st(char letter, bool ind = false) {
    CommandArg a;
    a.kind = ind ? AK_IND_STACK : AK_STACK;
    a.payload.letter = letter;
    return a;
}
inline CommandArg arg_var(const char *name, bool ind = false) {
    CommandArg a;
    a.kind = ind ? AK_IND_NAME : AK_NAME;
    a.length = static_cast<uint16_t>(std::strlen(name));
    std::memcpy(a.payload.text, name, a.length);
    return a;
}

class RegTest : public ArithTest {
protected:
    void SetUp() override {
        ArithTest::SetUp();
        ASSERT_TRUE(dir_make_roots());
        ASSERT_EQ(stack_init(), E_NONE);
        sto_arith_target_clear();
        command_reset_handlers();
        command_bind_all_handlers();
    }
    void TearDown() override {
        command_reset_handlers();
        ArithTest::TearDown();
    }

    // The stack from the bottom up; flag 80 chooses the mode.  Four levels
    // keep zeros below the values given.
    static void set_stack(std::initializer_list<Value *> values, bool dynamic = false) {
        flag_put(FLAG_DYNAMIC_STACK, dynamic ? 1 : 0);
        ASSERT_EQ(stack_init(), E_NONE);
        flag_clear(FLAG_LIFT_DISABLED);
        for (Value *v : values) ASSERT_EQ(stack_push_quiet(v), E_NONE);
    }
    static Value *level(int n) { return stack_top_index() - n >= 0 ? stack_item(stack_top_index() - n) : nullptr; }
    static int depth() { return stack_top_index() + 1; }

    // As the command loop: the lift request becomes flag 30 only on success.
    static ErrorCode run(int command, CommandArg arg = CommandArg{}) {
        exec_pend_lift_disable(false);
        ErrorCode e = exec_invoke(command, &arg);
        if (e == E_NONE || e == E_YES || e == E_NO || e == 14)
            flag_put(FLAG_LIFT_DISABLED, exec_state().lift_disable_pending ? 1 : 0);
        return e;
    }
    // Runs a sliced job to its end; its last answer.
    static ErrorCode finish(ErrorCode e) {
        while (e == E_INTERRUPTIBLE && continuation_job()) e = continuation_job()(false);
        return e;
    }

    static void put(const char *name, Value *v) {
        ASSERT_EQ(var_store(name, static_cast<int>(std::strlen(name)), v, false, true), E_NONE);
    }
    static Value *get(const char *name) {
        return var_find(name, static_cast<int>(std::strlen(name)), nullptr);
    }
    // "REGS" as a real matrix of n cells from integers; the rest zero.
    static RealMatrixValue *make_regs(int n, std::initializer_list<int> first = {}) {
        RealMatrixValue *m = val_new_real_matrix(n, 1);
        int i = 0;
        for (int c : first) m->body->cells[i++].number = R(c);
        put("REGS", m);
        return m;
    }
    // A new subdirectory of the current one becomes current.
    static void enter_subdir(const char *name) { dir_set_current(tree_add_subdir(dir_current(), name)); }
    static RealMatrixValue *regs() { return val_as_real_matrix(get("REGS")); }
    static CalcReal cell(int n) { return regs()->body->cells[n].number; }
};
