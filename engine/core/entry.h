// The command line: the text of a number being typed, one key at a time.
// While it is typed its value stands in X (in program mode in entry_value).
// The key handling edits it; the redisplay shows it.
#pragma once

#include <cstdint>

#include "numbers/real.h"

constexpr int ENTRY_BUFFER_SIZE = 100;

// 0 no entry; 1 an entry in progress; 2 one that began outside program mode
// with the dynamic stack on and flag 22 clear.
extern uint8_t number_entry;
extern char entry_buffer[ENTRY_BUFFER_SIZE];  // calculator characters, no NUL while edited
extern int entry_length;
extern int entry_unit_pos;      // the '_' that starts the unit part, -1 none
extern CalcReal entry_value;    // the value typed in program mode
extern bool auto_repeat_enabled;  // the front end's auto-repeat preference
