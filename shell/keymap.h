// The keymap: which computer keys press which calculator keys.  One line
// grammar serves the user's "keymap.txt" and the "mackey:" lines of a skin:
//
//     [ctrl] [alt] [numpad] [shift] [cshift] KEY : n n n ...
//
// KEY is one character or a 16-bit code written 0xNNNN (function keys use
// the 0xF700 codes); the numbers are calculator keys 1..37 or skin macros
// 38..255, at most 31 of them.
#pragma once

#include <cstdint>

constexpr int KEYMAP_MACRO_MAX = 31;    // numbers a binding can hold
constexpr int KEYMAP_LINE_MAX = 1023;   // characters read as one line

struct KeyBinding {
    bool ctrl;          // Control is required (false: forbidden)
    bool alt;           // Option (Alt) is required (false: forbidden)
    bool numpad;        // the key must come from the numeric keypad
    bool shift;         // Shift is required (false: forbidden)
    bool cshift;        // the calculator's shift annunciator must be on
    uint16_t key;       // character code, or a function-key code from 0xF700
    char macro[KEYMAP_MACRO_MAX + 1];  // key numbers 1..255 as bytes, ended by 0
};

// A key-down as the lookup sees it.
struct KeymapEvent {
    uint16_t key;       // the event's first character
    bool printable;     // no Control, one character, and it lies in 33..126
    bool ctrl;
    bool alt;
    bool numpad;
    bool shift;
    bool cshift;        // the kept shift annunciator
};

// Parses one line.  True with *out filled when the line gives a binding;
// false when it is ignored (no colon) or rejected (logged as
// "Keymap, line %d: ..." with line_number).
bool keymap_parse_line(const char *line, int line_number, KeyBinding *out);

// Logs only the first KEYMAP_REPORT_MAX rejected lines while it lives, and
// at its end one line with the number of the others.  For whole files.
constexpr int KEYMAP_REPORT_MAX = 10;
struct KeymapReportLimit {
    KeymapReportLimit();
    ~KeymapReportLimit();
    KeymapReportLimit(const KeymapReportLimit &) = delete;
    KeymapReportLimit &operator=(const KeymapReportLimit &) = delete;
};

// Loads the user's keymap file.  When it does not exist it is first created
// as a copy of default_path (the shipped keymap.txt).  A file that exists but
// cannot be read is left alone.  Returns the number of bindings loaded.
int keymap_load_file(const char *path, const char *default_path);

// Clears the loaded keymap.txt bindings.
void keymap_clear();

// The keymap.txt bindings, in file order.
void keymap_get_entries(const KeyBinding **array, int *count);

// The lookup over one list of bindings: the first exact candidate, marked
// exact; otherwise a fallback (the last one when last_fallback, else the
// first), marked not exact; otherwise null.
const KeyBinding *keymap_lookup_in(const KeyBinding *entries, int count, const KeymapEvent &event,
                                   bool last_fallback, bool *exact);

// The whole rule: the skin's exact binding, else keymap.txt's first exact,
// else the skin's last fallback, else keymap.txt's first fallback.
const KeyBinding *keymap_find_binding(const KeyBinding *skin_entries, int skin_count,
                                      const KeyBinding *file_entries, int file_count,
                                      const KeymapEvent &event);

// Over the loaded skin's "mackey:" bindings (skin_layout.h).
const KeyBinding *skin_keymap_lookup(const KeymapEvent &event, bool *exact);
// Over the loaded skin's bindings and the loaded keymap.txt.
const KeyBinding *keymap_find_event_binding(const KeymapEvent &event);
