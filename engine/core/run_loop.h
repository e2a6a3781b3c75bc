// The program run loop and the key-down core around it.  The engine never
// blocks: the front end's runner sends the tick (key 0) about every 10 ms,
// each tick runs program steps until host_wants_cpu says the slice is over,
// and keys typed meanwhile wait in a queue.  A Continuation advances once
// per tick the same way.
#pragma once

#include <cstdint>

#include "core/continuation.h"
#include "vornak_keys.h"

// 16 slots hold at most 15 keys: one stays free to tell full from empty.
constexpr int KEY_QUEUE_SLOTS = 16;
// A slot holds a shifted key negated (state files keep the slots so).
constexpr int32_t key_queue_entry(int key, bool shifted) { return shifted ? -key : key; }
constexpr int key_queue_entry_key(int32_t entry) { return entry < 0 ? -entry : entry; }
constexpr bool key_queue_entry_shifted(int32_t entry) { return entry < 0; }
// A code a key event can carry: 1-37 the keypad, 1024 + a calculator
// character, 2048 + a command number.
bool key_code_is_valid(int key);
struct KeyQueue {
    int32_t keys[KEY_QUEUE_SLOTS];
    int32_t read;    // next key to take
    int32_t write;   // next free slot
};

// The run loop's record.  Written by run_loop*.cpp, through the functions
// below, and by the state file's reader (run_state_own.h).
struct RunState {
    KeyQueue key_queue = {{}, 0, 0};  // keys typed while a program runs
    bool getkey_waiting = false;      // GETKEY or GETKEY1 waits for a key
    bool pse_active = false;          // a PSE pause is in progress
    // Byte offset of the step being executed.  The run loop sets it before
    // each step, the keyboard's SST too; an error moves the program position
    // back to it, so that the failing line stays the current line.
    int32_t exec_step_offset = -1;
    bool powered_on_no_key = false;   // no key since the last power-on
    // Set at the start of every slice of the run loop: the first LBL of the
    // slice may move the run indicator.  Reading the clock once a slice
    // instead of at every label keeps tight loops fast; a slice is far
    // shorter than the indicator's 100 ms step.
    bool run_indicator_due = false;
    // The equation and text position traced last, -1 none: consecutive lines
    // from one place of the text print it once (key_trace_reset forgets it).
    int traced_equation = -1;
    int traced_position = -1;
};

namespace run_detail { extern RunState state; }   // written by the run loop only
inline const RunState &run_state() { return run_detail::state; }

void run_start_getkey();    // GETKEY, GETKEY1: the next key answers the program
void run_end_getkey();      // the waiting key came (or the wait is dropped)
void run_start_pause();     // PSE: the run pauses
void run_end_pause();
void run_note_power_on();   // no key since now
void run_indicator_taken(); // the slice's run indicator step is done

bool key_queue_empty();
// false when the queue is full (the key is dropped).
bool key_queue_push(int key, bool shifted);
// The oldest slot as stored (key_queue_entry_key and key_queue_entry_shifted
// read it); false when empty.
bool key_queue_pop(int *entry);
void key_queue_clear();

// Tracing an equation's program: prints the equation text around the place
// the line at offset came from, marked with character 6 (nothing for a
// program outside the equations, or the place printed last).
void key_trace_equation_line(int offset);
void key_trace_reset();   // forgets the place printed last

// Decides who gets a key: a long operation, a waiting GETKEY, the idle
// keyboard or the running program.  Returns keep-running: the runner goes on
// ticking while it is true.
bool key_process_keydown(int key, bool *enqueued, int *repeat);
// Runs steps of the current program until the run stops, a step returns 32,
// GETKEY waits, PSE pauses or the slice is over.  At least one step runs.
void exec_run_loop();
void exec_set_step_offset(int offset);
// The next queued key for GETKEYA: key_shifted(k) for a shifted key, the keypad key
// of a queued command; 0 when empty or when no key carries the command.
int key_next_queued();
// Aborts the Continuation (EXIT): it is called with interrupted set.
void eng_abort_interruptible();
