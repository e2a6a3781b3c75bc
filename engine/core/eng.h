// Engine-wide mode queries (the entry points join here).
#pragma once

#include <string>

#include "vornak_engine.h"

#include "core/command_arg.h"

// The INPUT prompt while it waits for its value.
constexpr int INPUT_PROMPT_CAPACITY = 22;
struct InputPrompt {
    int active = 0;                            // INPUT waits for its value (above 0)
    char text[INPUT_PROMPT_CAPACITY] = {};     // its prompt, no NUL
    int length = 0;                            // characters of text
    CommandArg arg;                            // the variable INPUT waits for
};
// Written here only: INPUT opens it, starting a program or Clear All ends it.
namespace eng_detail { extern InputPrompt input; }
inline const InputPrompt &input_prompt() { return eng_detail::input; }
// INPUT waits for arg with this prompt (length at most INPUT_PROMPT_CAPACITY).
void eng_input_begin(const CommandArg &arg, const char *prompt, int length);
void eng_input_clear();   // Clear All Memory

// The engine's life as the front end drives it (eng_lifecycle.cpp).  Written
// by the lifecycle only (through eng_own.h); others ask for a full redraw
// with eng_request_redisplay().
struct EngineLifecycle {
    // 0 before eng_init() and after eng_quit(); 1 started; 2 the first
    // repaint has sent every annunciator.
    int init_state = 0;
    // The next repaint redraws the whole display instead of showing the
    // bitmap; eng_repaint() clears it.
    bool redisplay_needed = false;
    // A sound state that start-up could not load for want of memory, left at
    // its path; empty: none.  Set by eng_init(), cleared once a save has
    // kept it under unloaded_aside.
    std::string unloaded_path;
    // The name that state is kept under when its path is next saved; valid
    // while unloaded_path is not empty.
    std::string unloaded_aside;
};
namespace eng_detail { extern EngineLifecycle life; }   // written by the lifecycle only
inline const EngineLifecycle &eng_lifecycle() { return eng_detail::life; }
// The next repaint redraws the whole display (the bitmap no longer matches).
void eng_request_redisplay();
bool eng_alpha_menu_active(); // the frontmost menu is an ALPHA menu (ids 0-20)

// Starts or stops the running program.  On a change the run annunciator
// follows; starting abandons a waiting INPUT.
void eng_set_running(bool running);

// Sets SHIFT for the next key (key_flags().shift) with the shift annunciator.
void eng_set_shift(bool on);

// A change of the annunciators: each 1 on, 0 off, or left unchanged.  A
// caller names the ones it changes: eng_update_annunciators({.run = 1}).
struct AnnunciatorUpdate {
    int updown = ANNUNCIATOR_UNCHANGED;
    int shift = ANNUNCIATOR_UNCHANGED;
    int print = ANNUNCIATOR_UNCHANGED;
    int run = ANNUNCIATOR_UNCHANGED;
    int grad = ANNUNCIATOR_UNCHANGED;
    int rad = ANNUNCIATOR_UNCHANGED;
};
// Only changes reach the front end.
void eng_update_annunciators(const AnnunciatorUpdate &update);
void eng_reset_annunciators();
// Sends all six states at once (the first display).
void eng_send_all_annunciators(int updown, int shift, int print, int run, int grad, int rad);  // forget what the front end shows (all off)
