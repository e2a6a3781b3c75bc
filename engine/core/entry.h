// The command line: the text of a number being typed, one key at a time.
// While it is typed its value stands in X (in program mode in entry_value).
// The key handling edits it; the redisplay shows it.
#pragma once

#include <cstdint>

#include "numbers/real.h"

constexpr int ENTRY_BUFFER_SIZE = 100;

struct NumberEntry {
    // 0 no entry; 1 an entry in progress; 2 one that began outside program
    // mode with the dynamic stack on and flag 22 clear.
    uint8_t mode = 0;
    char buffer[ENTRY_BUFFER_SIZE] = {};  // calculator characters, no NUL while edited
    int length = 0;                       // characters in buffer
    int unit_pos = -1;                    // the '_' that starts the unit part, -1 none
    CalcReal value = real_from_int(0);    // the value typed in program mode
};
// Written by the keys module only (key_entry.cpp types it; the paste and
// the power-on paths end it through the keys module's functions).
namespace entry_detail { extern NumberEntry number; }
inline const NumberEntry &number_entry() { return entry_detail::number; }

// The front end's auto-repeat preference, a plain setting the door's
// eng_set_auto_repeat sets; read by the key handlers and the equation editor.
struct EntryPrefs {
    bool auto_repeat_enabled = true;   // a held typing or deleting key repeats
};
namespace entry_detail { extern EntryPrefs prefs; }   // written by entry.cpp only
inline const EntryPrefs &entry_prefs() { return entry_detail::prefs; }
void entry_set_auto_repeat(bool on);
