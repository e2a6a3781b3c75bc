// State of the engine core that the redisplay reads,
// held here until its owners define it (each then replaces its line here).
#pragma once

// confirm_clear_all and alpha_entry_active are the key handling's (core/keys.h).
// The ALPHA text being typed into a program line (key handling).
extern char prgm_alpha_text[15];
extern int prgm_alpha_length;
extern char input_prompt_text[22];  // INPUT's prompt while it waits (run loop)
extern int input_prompt_len;
