// Engine-wide mode queries (the entry points join here).
#pragma once

#include "vornak_engine.h"

extern int input_active;      // INPUT waits for its value (above 0)
extern char input_prompt_text[22];  // INPUT's prompt while it waits
extern int input_prompt_len;
// The next repaint redraws the whole display instead of showing the bitmap.
extern bool redisplay_needed;
struct CommandArg;
extern CommandArg input_arg;  // the variable INPUT waits for (INPUT sets it)
bool eng_alpha_menu_active(); // the frontmost menu is an ALPHA menu (ids 0-20)

// Starts or stops the running program.  On a change the run annunciator
// follows; starting abandons a waiting INPUT.
void eng_set_running(bool running);

extern bool shift_state;          // SHIFT was pressed for the next key
void eng_set_shift(bool on);      // with the shift annunciator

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
