// The key-down core and the program run loop.
//
// Map of this file:
//   state and the key queue
//   the run loop (hot path)
//   key-down: long operation, idle keyboard, running program
//   GETKEYA and aborting a long operation
#include "core/run_loop.h"

#include "core/command_arg.h"
#include "core/command_table.h"
#include "core/eng.h"
#include "core/display_calls.h"
#include "core/exec.h"
#include "core/key_screens.h"
#include "core/keys.h"
#include "core/program.h"
#include "memory/directory.h"
#include "display/print_lines.h"
#include "display/print_listing.h"
#include "memory/flags.h"
#include "vornak_engine.h"

// ---- state and the key queue ----------------------------------------------------------
namespace run_detail { ContinuationState job; }

void continuation_begin(Continuation step) { run_detail::job.continuation = step; }
void continuation_end() { run_detail::job.continuation = nullptr; }
void continuation_set_rs_abort(bool aborts) { run_detail::job.continuation_rs_abort = aborts; }
namespace run_detail { RunState state; }

void run_start_getkey() { run_detail::state.getkey_waiting = true; }
void run_end_getkey() { run_detail::state.getkey_waiting = false; }
void run_start_pause() { run_detail::state.pse_active = true; }
void run_end_pause() { run_detail::state.pse_active = false; }
void run_note_power_on() { run_detail::state.powered_on_no_key = true; }
void run_indicator_taken() { run_detail::state.run_indicator_due = false; }

bool key_queue_empty() { return run_detail::state.key_queue.read == run_detail::state.key_queue.write; }

bool key_queue_push(int key, bool shifted) {
    int next = (run_detail::state.key_queue.write + 1) % KEY_QUEUE_SLOTS;
    if (next == run_detail::state.key_queue.read) return false;
    run_detail::state.key_queue.keys[run_detail::state.key_queue.write] = key_queue_entry(key, shifted);
    run_detail::state.key_queue.write = next;
    return true;
}

bool key_queue_pop(int *entry) {
    if (key_queue_empty()) return false;
    *entry = run_detail::state.key_queue.keys[run_detail::state.key_queue.read];
    run_detail::state.key_queue.read = (run_detail::state.key_queue.read + 1) % KEY_QUEUE_SLOTS;
    return true;
}

bool key_code_is_valid(int key) {
    return key_is_keypad(key) || (key >= KEY_CHAR_BASE && key < KEY_CHAR_BASE + 256) ||
           (key >= KEY_COMMAND_BASE && command_is_valid(key - KEY_COMMAND_BASE));
}

void key_queue_clear() { run_detail::state.key_queue.read = run_detail::state.key_queue.write = 0; }

void exec_set_step_offset(int offset) { run_detail::state.exec_step_offset = offset; }

// ---- the run loop ----------------------------------------------------------------------------
// The program ran past its last byte (only a corrupt program has no END to
// stop it): the position goes before the first line and the run stops.
static void run_past_end() {
    prog_set_offset(-1);
    eng_set_running(false);
}

void key_trace_reset() { run_detail::state.traced_equation = run_detail::state.traced_position = -1; }

void key_trace_equation_line(int offset) {
    if (prog_state().pos.dir != DIR_EQUATIONS_ID) return;
    const char *text = nullptr;
    int length = 0;
    const int p = exec_equation_text_pos(prog_state().pos.program, offset, &text, &length);
    if (p < 0 || (prog_state().pos.program == run_state().traced_equation && p == run_state().traced_position))
        return;
    run_detail::state.traced_equation = prog_state().pos.program;
    run_detail::state.traced_position = p;
    const bool wide = flag_is_set(FLAG_PRINT_WIDE);
    const int width = wide ? 12 : 24, before = wide ? 4 : 9;
    char line[24];
    for (int i = 0; i < width; i++) {
        const int t = i < before ? p - before + i : p + i - before - 1;
        line[i] = i == before ? CHAR_LINE_MARK : t >= 0 && t < length ? text[t] : ' ';
    }
    print_line(line, width, true);
}

// Flags 15 and 55: the program line is printed before it runs, a LBL after
// an empty line; an equation's line after the text it came from.
static void trace_step(int command) {
    const int offset = run_detail::state.exec_step_offset < 0 ? 0 : run_detail::state.exec_step_offset;
    if (command == CMD_LBL) print_line(nullptr, 0, true);
    key_trace_equation_line(offset);
    print_program_line(prog_state().pos.dir, prog_state().pos.program, offset);
}

void exec_run_loop() {
    run_detail::state.run_indicator_due = true;
    // Anything may have changed program memory since the loop last ran.
    prog_new_step_run();
    // Filled whole by each fetch: a kept step copies its record, the
    // decoding path starts from an empty one.
    CommandArg arg;
    do {
        int offset = prog_state().pos.offset;
        run_detail::state.exec_step_offset = offset;
        if (offset < 0) offset = 0;
        // Looked up once a step: the step just run may have moved the position or
        // changed program memory.
        ProgramEntry *program = prog_current();
        if (program == nullptr || offset >= program->code_length) return run_past_end();
        int command;
        prog_fetch_run_step(program, &offset, &command, &arg);
        prog_set_offset(offset);
        if (flag_is_set(FLAG_PRINT_TRACE) && flag_is_set(FLAG_PRINTER)) {
            trace_step(command);
            prog_new_step_run();
        }
        exec_pend_lift_disable(false);
        ErrorCode result = exec_invoke(command, &arg);
        if (run_detail::state.pse_active) {
            host_request_timeout3(1000);
            return;
        }
        if (result == E_INTERRUPTIBLE || !exec_handle_result(result)) return;
    } while (!run_detail::state.getkey_waiting && !host_wants_cpu());
}

// ---- key-down ----------------------------------------------------------------------------------
static bool running_unpaused() {
    return exec_program_running() && !run_detail::state.getkey_waiting && !run_detail::state.pse_active;
}

// A key while a long operation runs, then one chunk of it.
static bool keydown_with_continuation(int key, bool *enqueued) {
    if (key != KEY_TICK) {
        *enqueued = true;
        if (key == KEY_EXIT || (key == KEY_RUN_STOP && !key_flags().shift && continuation_rs_aborts())) {
            key_queue_clear();
            eng_abort_interruptible();
            return false;
        }
        key_queue_push(key, key_flags().shift);
        eng_set_shift(false);
    }
    ErrorCode result = continuation_job()(false);
    if (result == E_INTERRUPTIBLE) return true;
    continuation_end();
    int go_on = exec_handle_result(result);
    if (!exec_program_running()) {
        eng_update_annunciators({.run = 0});
        keys_cancel_pending(PENDING_NONE);
    } else if (go_on == 0) {
        eng_set_running(false);
    }
    if (exec_program_running() || !key_queue_empty()) return true;
    run_redraw();
    return false;
}

// No program runs, or GETKEY waits: queued keys go first, one per call.
static bool keydown_idle(int key, int *repeat) {
    int queued;
    if (key_queue_pop(&queued)) {
        if (run_detail::state.getkey_waiting && exec_program_running()) eng_update_annunciators({.run = 1});
        int ignored;
        key_dispatch_keydown(key_queue_entry_key(queued), key_queue_entry_shifted(queued), &ignored);
        eng_keyup();
        if (key != KEY_TICK) {
            key_queue_push(key, key_flags().shift);
            eng_set_shift(false);
        }
        if (exec_program_running() && !run_detail::state.getkey_waiting) return true;
        return !key_queue_empty();
    }
    if (key == KEY_TICK) return false;
    bool shift = key_flags().shift;
    eng_set_shift(false);
    if (run_detail::state.getkey_waiting && exec_program_running()) eng_update_annunciators({.run = 1});
    key_dispatch_keydown(key, shift, repeat);
    return exec_program_running() && !run_detail::state.getkey_waiting;
}

// A program runs: EXIT and R/S stop it, other keys wait, then a slice runs.
static bool keydown_running(int key, bool *enqueued) {
    if (key != KEY_TICK) {
        if (key == KEY_EXIT) {
            key_queue_clear();
            eng_set_shift(false);
            eng_set_running(false);
            keys_cancel_pending(PENDING_CANCELLED);
            return false;
        }
        *enqueued = true;
        if (key == KEY_RUN_STOP && !key_flags().shift) {
            key_queue_clear();
            eng_set_running(false);
            run_redraw();
            return false;
        }
        key_queue_push(key, key_flags().shift);   // dropped when full
        eng_set_shift(false);
    }
    exec_run_loop();
    if (running_unpaused() || !key_queue_empty()) return true;
    if (run_detail::state.getkey_waiting) eng_update_annunciators({.run = 0});
    else if (!run_detail::state.pse_active) run_redraw();
    return false;
}

// A key during a PSE pause ends it and stops the program; the tick waits.
// True when the key is done with (R/S and EXIT only redraw).
static bool pause_takes_key(int key) {
    run_detail::state.pse_active = false;
    eng_set_running(false);
    if ((key == KEY_RUN_STOP && !key_flags().shift) || key == KEY_EXIT) {
        run_redraw();
        return true;
    }
    return false;
}

bool key_process_keydown(int key, bool *enqueued, int *repeat) {
    *enqueued = false;
    *repeat = REPEAT_NONE;
    if (key != KEY_TICK) run_detail::state.powered_on_no_key = false;
    if (const KeyScreen *screen = key_screen_active()) return screen->take_key(key, repeat, enqueued);
    if (key == KEY_SHIFT) {
        eng_set_shift(!key_flags().shift);
        return running_unpaused() || !key_queue_empty();
    }
    if (run_detail::state.pse_active) {
        if (key == KEY_TICK || pause_takes_key(key)) return false;
    }
    if (continuation_job() != nullptr) return keydown_with_continuation(key, enqueued);
    if (!exec_program_running() || run_detail::state.getkey_waiting) return keydown_idle(key, repeat);
    return keydown_running(key, enqueued);
}

// ---- GETKEYA and aborting a long operation -------------------------------------------------------
int key_next_queued() {
    int entry;
    if (!key_queue_pop(&entry)) return 0;
    const int k = key_queue_entry_key(entry);
    if (k < KEY_COMMAND_BASE) return key_shifted_if(k, key_queue_entry_shifted(entry));
    int key = key_command_to_key(k - KEY_COMMAND_BASE);
    if (key == 0) run_beep();
    return key;
}

void eng_abort_interruptible() {
    Continuation c = continuation_job();
    continuation_end();
    if (c != nullptr) exec_handle_result(c(true));
    if (exec_program_running()) eng_set_running(false);
    else eng_update_annunciators({.run = 0});
    keys_cancel_pending(PENDING_NONE);
    run_redraw();
}
