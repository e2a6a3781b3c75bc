// Screens that take the keyboard over while they are shown (the equation
// list, the plot screen).  Each registers itself once, at the engine's
// registration step; the key path asks the registry instead of naming them.
//
// The walk is in registration order and the first active screen answers:
// key-down, the repeat and the third timeout go to the same screen.
#pragma once

#include "numbers/errors.h"
#include "vornak_engine.h"

struct KeyScreen {
    bool (*active)();                                 // shown and taking keys
    // Takes the key.  *repeat gets the RepeatKind, *enqueued is as for
    // key_process_keydown; the result is whether the runner keeps calling.
    bool (*take_key)(int key, int *repeat, bool *enqueued);
    RepeatKind (*repeat)();                           // repeats the held key
    // The third timeout fired (fired) or was cancelled by a key; null when
    // the screen sets no timer.  The result is eng_timeout3's.
    bool (*timeout)(int fired) = nullptr;
    // The rest are null for a screen without them.
    bool (*draw)() = nullptr;                   // draws the whole display; false: the normal display is drawn
    char *(*copy)() = nullptr;                  // the text Copy takes while the screen is shown (malloc'd)
    void (*paste)(const char *utf8) = nullptr;  // Paste goes into the screen
    bool (*typing)() = nullptr;                 // waits for typed text: the front end sends characters
    void (*restart_blink)() = nullptr;          // starts its cursor blinking again after a redisplay
};

constexpr int KEY_SCREEN_SLOTS = 4;

// Adds a screen at the end of the walk; the same record twice is kept once.
// False when every slot is taken.
bool key_screen_register(const KeyScreen *screen);
// The first active screen, or null: a short walk, nothing allocated.
const KeyScreen *key_screen_active();
int key_screen_count();
const KeyScreen *key_screen_at(int index);
// Forgets every screen and the equation list's door (a test that checks the
// registration step).
void key_screen_clear();

// The equation list as the keys below it open it: the EQN key of the SOLVE
// and integrator menus and the catalog's equation rows.  The equation layer
// installs it; until then those keys do nothing.
struct EquationListDoor {
    ErrorCode (*open)(int context);  // opens the list in a catalogue context
    void (*select)(int index);       // the entry it opens at
};
void key_set_equation_list(const EquationListDoor *door);
const EquationListDoor *key_equation_list();
