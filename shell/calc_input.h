// Mouse clicks and computer keys turned into calculator key presses, and
// the state the engine and the run loop share with the front end.  Plain
// functions over process-global state; the window layer forwards events
// here and supplies the timers and the runner through FrontendOps.
#pragma once

#include <cstdint>
#include <string>

// Modifier bits of input_key_down and friends.
constexpr unsigned INPUT_SHIFT = 1u << 17;
constexpr unsigned INPUT_CONTROL = 1u << 18;
constexpr unsigned INPUT_OPTION = 1u << 19;
constexpr unsigned INPUT_NUMPAD = 1u << 21;

// Function-key codes of the keymap's key field.
constexpr uint16_t INPUT_KEY_UP = 0xF700, INPUT_KEY_DOWN = 0xF701, INPUT_KEY_LEFT = 0xF702,
                   INPUT_KEY_RIGHT = 0xF703, INPUT_KEY_F1 = 0xF704, INPUT_KEY_INSERT = 0xF727,
                   INPUT_KEY_DELETE = 0xF728, INPUT_KEY_HOME = 0xF729, INPUT_KEY_END = 0xF72B,
                   INPUT_KEY_PAGE_UP = 0xF72C, INPUT_KEY_PAGE_DOWN = 0xF72D;

// What the life cycle provides to the key logic.
struct FrontendOps {
    void (*start_runner)();
    void (*set_timeout)(int kind);   // 1: the first key-hold timeout
    void (*cancel_timeout)();
    void (*set_repeater)(int ms);
    void (*cancel_repeater)();
    void (*cancel_timeout3)();
    void (*quit)();                  // terminate the application
};
void input_set_ops(const FrontendOps &ops);

// Shared with the run loop and the host functions.
extern bool host_yield_requested;
extern bool host_quit_requested;
extern bool engine_keep_running;
extern bool timeout3_pending;
extern int host_shift_state;         // the kept ANN_SHIFT state

// The runner's 10 ms slices, timed on a clock that tests can replace (null:
// the monotonic clock; microseconds).  A clock that went back ends the slice
// rather than stretching it.
using RunnerClock = int64_t (*)();
void runner_set_clock(RunnerClock clock);
void runner_start_slice(int ms);
bool runner_slice_over();

struct InputState {
    int current_key;        // 0 none, 1..37, 1024 + c, -10 a multi-key binding
    bool pressed_by_mouse;
    int held_key_code;      // -1 none
    bool shift_alone;
    bool shift_down;
    bool enqueued;
    bool has_macro;
    int macro_kind;         // MacroKind
    std::string macro;      // key list or text
};
extern InputState input_state;
void input_reset();

void input_mouse_down(int x, int y);
void input_mouse_up();
// chars: the event's characters (UTF-16 code units); key_code: the
// hardware code used to match the key-up.
void input_key_down(const char16_t *chars, int count, unsigned modifiers, int key_code);
// A binding of the keymap (the skin's or keymap.txt) takes this key: it
// goes to the calculator before any menu shortcut of the same key.
bool input_key_is_bound(const char16_t *chars, int count, unsigned modifiers);
void input_key_up(const char16_t *chars, int count, unsigned modifiers, int key_code);
void input_flags_changed(unsigned modifiers);
void input_press_key();
void input_release_key();
// The window lost the keyboard (focus out, deactivation): a held key is
// released, so it neither stays down nor repeats.
void input_release_held();
