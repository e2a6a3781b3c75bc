// Screens that take the keyboard over while they are shown (the equation
// list, the plot screen).  Each registers itself once, at the engine's
// registration step; the key path asks the registry instead of naming them.
//
// The walk is in registration order and the first active screen answers:
// key-down, the repeat and the third timeout go to the same screen.
#pragma once

#include "vornak_engine.h"

struct KeyScreen {
    bool (*active)();                                 // shown and taking keys
    // Takes the key.  *repeat gets the RepeatKind, *enqueued is as for
    // key_process_keydown; the result is whether the runner keeps calling.
    bool (*take_key)(int key, int *repeat, bool *enqueued);
    RepeatKind (*repeat)();                           // repeats the held key
    // The third timeout fired (fired) or was cancelled by a key; null when
    // the screen sets no timer.  The result is eng_timeout3's.
    bool (*timeout)(int fired);
};

constexpr int KEY_SCREEN_SLOTS = 4;

// Adds a screen at the end of the walk; the same record twice is kept once.
// False when every slot is taken.
bool key_screen_register(const KeyScreen *screen);
// The first active screen, or null: a short walk, nothing allocated.
const KeyScreen *key_screen_active();
int key_screen_count();
const KeyScreen *key_screen_at(int index);
// Forgets every screen (a test that checks the registration step).
void key_screen_clear();
