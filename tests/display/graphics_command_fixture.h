// The display fixture plus a fresh four-level stack, ALPHA and flags, for
// calling the graphics commands the way a program step would.
#pragma once

#include <initializer_list>

#include "display/display_fixture.h"
#include "display/graphics_commands.h"
#include "memory/alpha.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "numbers/value_fixture.h"

class GraphicsCommandTest : public DisplayTest {
protected:
    long live_at_start = 0;
    void SetUp() override {
        real_init_constants();
        storage_reset();
        DisplayTest::SetUp();
        alpha_clear();
        live_at_start = mem_live_blocks();
        ASSERT_EQ(stack_init(), E_NONE);
    }
    void TearDown() override {
        stack_free_all();
        val_drain_pools();
        EXPECT_EQ(mem_live_blocks(), live_at_start) << "blocks leaked";
        storage_reset();
        DisplayTest::TearDown();
    }
    // Pushes values deepest first, so the last one is X.
    static void push(std::initializer_list<Value *> values) {
        for (Value *v : values) ASSERT_EQ(stack_push(v), E_NONE);
    }
    static Value *re(double v) { return val_new_real(real_from_double(v)); }
    static Value *cx(double a, double b) {
        return val_new_complex(real_from_double(a), real_from_double(b));
    }
    static void dynamic_stack() {
        flag_set(FLAG_DYNAMIC_STACK);
        ASSERT_EQ(stack_init(), E_NONE);
    }
    static CommandArg none() { return CommandArg{}; }
    // A refused command draws nothing and leaves the display to the redisplay.
    static void expect_refused(CommandHandler handler, ErrorCode expected) {
        CommandArg arg{};
        EXPECT_EQ(handler(&arg), expected);
        EXPECT_EQ(lit_pixels(), 0);
        EXPECT_EQ(disp_screen().message_rows, 0);
    }
};
