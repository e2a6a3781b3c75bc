// Programs run through the key-down core with the test host: HOME's program
// 0 is filled step by step, the program-control commands are bound, and
// three test commands stand in for real work (SIN counts, COS counts and
// stops at a limit, TAN starts a long operation or a PSE pause).
#pragma once

#include "commands/program_control.h"
#include "core/rtn.h"
#include "core/run_loop.h"
#include "core/keys.h"
#include "display/disp_bitmap.h"
#include "host/host_double.h"
#include "program_fixture.h"
#include "display/disp_own.h"

constexpr int CMD_COUNT_STEP = 12;   // SIN: counts
constexpr int CMD_COUNT_STOP = 13;   // COS: counts, 14 once count_limit is reached
constexpr int CMD_LONG_OP = 14;      // TAN: starts long_op, or pauses when pause_step

// The keys the run loop hands to the keyboard, negated when shifted: the
// keyboard itself is kept out of these tests.
constexpr int RUN_STUB_LOG = 64;
inline int run_stub_dispatched[RUN_STUB_LOG];
inline int run_stub_dispatch_count = 0;
inline void run_stub_record(int key, bool shift) {
    if (run_stub_dispatch_count < RUN_STUB_LOG) run_stub_dispatched[run_stub_dispatch_count++] = shift ? -key : key;
}
inline void run_stub_reset() {
    run_stub_dispatch_count = 0;
    keys_set_pending(-1);
    key_dispatch_test_hook = run_stub_record;
}

inline int step_count = 0;
inline int count_limit = 0;
inline int chunks_left = 0;           // chunks long_op still needs
inline int long_op_calls = 0;
inline bool long_op_interrupted = false;
inline bool pause_step = false;

inline ErrorCode long_op(bool interrupted) {
    long_op_calls++;
    if (interrupted) {
        long_op_interrupted = true;
        return E_NONE;
    }
    return --chunks_left > 0 ? E_INTERRUPTIBLE : E_NONE;
}

inline ErrorCode count_step(CommandArg *) {
    step_count++;
    return E_NONE;
}
inline ErrorCode count_stop(CommandArg *) { return ++step_count >= count_limit ? E_STOP : E_NONE; }
inline ErrorCode start_long_op(CommandArg *) {
    if (pause_step) {
        run_start_pause();
        return E_NONE;
    }
    continuation_begin(long_op);
    return E_INTERRUPTIBLE;
}

class RunTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // The four levels exist, as after memory clear: invocation checks them.
        ASSERT_EQ(stack_init(), E_NONE);
        command_reset_handlers();
        ASSERT_TRUE(command_bind_handlers(program_control_bindings, program_control_binding_count));
        const CommandBinding doubles[] = {
            {CMD_COUNT_STEP, count_step}, {CMD_COUNT_STOP, count_stop}, {CMD_LONG_OP, start_long_op}};
        ASSERT_TRUE(command_bind_handlers(doubles, 3));
        reset_run_state();
    }
    void TearDown() override {
        reset_run_state();
        key_dispatch_test_hook = nullptr;
        command_reset_handlers();
        ProgramTest::TearDown();
    }
    static void reset_run_state() {
        key_queue_clear();
        run_stub_reset();
        continuation_end();
        continuation_set_rs_abort(false);
        run_end_getkey();
        run_end_pause();
        pause_step = long_op_interrupted = false;
        eng_set_shift(false);
        host_double_slice_steps = 0;
        host_double_cpu_polls = 0;
        host_double_timeout3_ms = -1;
        step_count = count_limit = chunks_left = long_op_calls = 0;
        // A display, so that redraws reach the host: each one is one blit.
        disp_set_size(DISP_DEFAULT_ROWS, DISP_DEFAULT_COLS);
        disp_clear();
        disp_screen_own().dirty.valid = false;
        host_double_blits = 0;
        host_double_tones.clear();
    }
    // Redraws of the display since the fixture was set up.
    static int redraws() { return host_double_blits; }
    // Error beeps since the fixture was set up.
    static int beeps() {
        int n = 0;
        for (int t : host_double_tones) n += t == 10;
        return n;
    }

    // Program 0 from its first line, running.
    static void start() {
        prog_set_position(ProgramPosition{2, 0, -1});
        eng_set_running(true);
    }
    // One key down (0: the runner's tick); returns keep-running.
    static bool key(int k) {
        bool enqueued;
        int repeat;
        return key_process_keydown(k, &enqueued, &repeat);
    }
    static bool tick() { return key(KEY_TICK); }

    bool plain(int command) { return append(command, arg_none()); }
    bool local_label(int command, char letter) { return append(command, arg_letter(letter, AK_LOCAL_LABEL)); }
    // The byte offset of line n of program 0.
    static int line(int n) { return prog_line_to_offset_in(2, 0, n); }
};
