// Engine-wide mode queries (the entry points join here).
#pragma once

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

// Annunciators: up/down, shift, print, run, grad, rad; 1 on, 0 off, -1
// unchanged.  Only changes reach the front end.
void eng_update_annunciators(int updown, int shift, int print, int run, int grad, int rad);
void eng_reset_annunciators();
// Sends all six states at once (the first display).
void eng_send_all_annunciators(int updown, int shift, int print, int run, int grad, int rad);  // forget what the front end shows (all off)
