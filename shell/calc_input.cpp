/*
 * Turns mouse clicks, typed keys and a lone tap of Shift into one calculator key press at a time,
 * held in input_state from press to release. The down handlers choose a key or macro and call
 * input_press_key, which feeds the engine and then starts the runner or arms a timer through ops.
 * The up handlers call input_release_key, which stops those timers and sends the engine its
 * key-up. Both record in engine_keep_running whether a program still wants to run.
 */
#include "calc_input.h"

#include <ctime>

#include "keymap.h"
#include "skin_layout.h"
#include "skin_view.h"
#include "vornak_engine.h"

bool host_yield_requested = false;
bool host_quit_requested = false;
bool engine_keep_running = false;
bool timeout3_pending = false;
int host_shift_state = 0;
InputState input_state;

static void nothing() {}
static void nothing_int(int) {}
// Do-nothing functions fill the table until input_set_ops, so a key handled before then meets no
// null pointer.
static FrontendOps ops = {nothing, nothing_int, nothing, nothing_int, nothing, nothing, nothing};

void input_set_ops(const FrontendOps &o) { ops = o; }

static int64_t monotonic_us() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

static RunnerClock runner_clock = monotonic_us;
// With both at zero, runner_slice_over answers true until the first runner_start_slice.
static int64_t slice_start_us = 0, slice_end_us = 0;

void runner_set_clock(RunnerClock clock) { runner_clock = clock != nullptr ? clock : monotonic_us; }

void runner_start_slice(int ms) {
    slice_start_us = runner_clock();
    slice_end_us = slice_start_us + static_cast<int64_t>(ms) * 1000;
}

bool runner_slice_over() {
    const int64_t now = runner_clock();
    // The end is exclusive: a 10 ms slice started at 5000 us is still open at 14999 and over at
    // 15000.
    return now < slice_start_us || now >= slice_end_us;
}

void input_reset() {
    input_state = InputState{};
    // Value-initialising leaves 0 here, which is not the "none" mark.
    input_state.held_key_code = -1;
}

// Every key-down call runs with the yield flag up, so that a running
// program gives control back at once; a quit request keeps it up for good.
static bool key_down(int key, bool *enqueued, int *repeat) {
    host_yield_requested = true;
    bool keep = eng_keydown(key, enqueued, repeat);
    host_yield_requested = host_quit_requested;
    return keep;
}

void input_mouse_down(int x, int y) {
    // The key already down wins; a click during it is ignored.
    if (input_state.current_key != 0) return;
    int skin_key, key;
    skin_hit_test(x, y, host_shift_state != 0, eng_menu_keys_active(), &skin_key, &key);
    if (key == 0) return;
    input_state.current_key = key;
    skin_set_active_key(skin_key);
    int kind = MACRO_KEYS;
    const char *macro = skin_macro_for_key(key, eng_keyboard_mode(), &kind);
    input_state.has_macro = macro != nullptr;
    input_state.macro = macro != nullptr ? macro : "";
    input_state.macro_kind = kind;
    input_press_key();
    // Marks who owns the press: input_mouse_up releases it, and input_key_up leaves it alone.
    input_state.pressed_by_mouse = true;
}

// Presses one key without a macro. Clearing the active skin key makes input_press_key look it up
// from the key number. macro_kind keeps its old value, which is read only while has_macro is set.
static void press_simple(int key, int key_code) {
    input_state.current_key = key;
    skin_set_active_key(-1);
    input_state.has_macro = false;
    input_state.macro.clear();
    input_press_key();
    input_state.pressed_by_mouse = false;
    input_state.held_key_code = key_code;
}

// A key-down as the keymap sees it (count > 0).
static KeymapEvent keymap_event(const char16_t *chars, int count, unsigned modifiers) {
    const bool ctrl = modifiers & INPUT_CONTROL, alt = modifiers & INPUT_OPTION;
    const bool shift = modifiers & INPUT_SHIFT;
    uint16_t key = chars[0];
    bool printable = !ctrl && count == 1 && key >= 33 && key <= 126;
    if (ctrl && shift) {
        // With Control and Shift, the characters @, ^ and _ arrive as control codes 0, 30 and 31;
        // they are turned back into the unshifted key so that a binding can name it.
        if (key == 0) key = '2';
        else if (key == 30) key = '6';
        else if (key == 31) key = '-';
    }
    return {key, printable, ctrl, alt, (modifiers & INPUT_NUMPAD) != 0, shift, host_shift_state != 0};
}

bool input_key_is_bound(const char16_t *chars, int count, unsigned modifiers) {
    // The count is tested first because keymap_event reads chars[0].
    return count > 0 && keymap_find_event_binding(keymap_event(chars, count, modifiers)) != nullptr;
}

// Candidates are tried in order: a typed character in keyboard mode, a hex menu letter, a menu key
// standing for an arrow or Delete, then the keymap binding. Control or Option goes straight to the
// binding.
void input_key_down(const char16_t *chars, int count, unsigned modifiers, int key_code) {
    if ((input_state.current_key != 0 && input_state.pressed_by_mouse) || count <= 0) return;
    input_state.shift_alone = false;
    // When typing rolls from one key to the next, the first is released here. Its own key-up comes
    // later, no longer matches held_key_code and is ignored.
    if (input_state.current_key != 0) {
        input_release_key();
        input_state.held_key_code = -1;
    }
    // After the release, which may change the calculator's shift.
    const KeymapEvent event = keymap_event(chars, count, modifiers);
    const bool ctrl = event.ctrl, alt = event.alt, shift = event.shift, printable = event.printable;
    const uint16_t key = event.key;
    const KeyBinding *binding = keymap_find_event_binding(event);
    std::string list = binding != nullptr ? binding->macro : "";
    // These two bindings win over typed characters, hex letters and menu roles.
    bool exempt = list == "\x24" || list == "\x1c\x24";
    if (!exempt && !ctrl && !alt) {
        if ((printable || key == ' ') && eng_keyboard_mode() != 0) {
            // Letters swap case: an unshifted 'a' (97) is sent as KEY_CHAR_BASE + 65, and 'A' as
            // KEY_CHAR_BASE + 97.
            int c = key;
            if (c >= 'a' && c <= 'z') c -= 32;
            else if (c >= 'A' && c <= 'Z') c += 32;
            return press_simple(KEY_CHAR_BASE + c, key_code);
        }
        if (eng_hex_menu_active()) {
            if (key >= 'a' && key <= 'f') return press_simple(KEY_MENU1 + (key - 'a'), key_code);
            if (key >= 'A' && key <= 'F') return press_simple(KEY_MENU1 + (key - 'A'), key_code);
        }
        // The arrows and forward Delete press the menu key whose label
        // stands for them; without one they fall through to their bindings.
        int role = key == INPUT_KEY_LEFT    ? (shift ? MENU_KEY_SHIFT_LEFT : MENU_KEY_LEFT)
                 : key == INPUT_KEY_RIGHT ? (shift ? MENU_KEY_SHIFT_RIGHT : MENU_KEY_RIGHT)
                 : key == INPUT_KEY_DELETE ? MENU_KEY_DELETE
                                           : MENU_KEY_PLAIN;
        if (role != MENU_KEY_PLAIN) {
            int menu_key = eng_menu_key_for_role(role);
            if (menu_key != 0) return press_simple(menu_key, key_code);
        }
    }
    if (binding == nullptr) return;
    // Non-zero, so a multi-key binding counts as a key held down. A single key, or KEY_SHIFT and a
    // key, replaces it with the real number, which lets the skin key be found.
    input_state.current_key = -10;
    // Read as unsigned: where char is signed, bytes above 127 would be negative and pass the
    // KEY_LAST tests.
    const unsigned char *b = reinterpret_cast<const unsigned char *>(list.c_str());
    if (list.size() == 1 && b[0] <= KEY_LAST) input_state.current_key = b[0];
    else if (list.size() == 2 && b[0] == KEY_SHIFT && b[1] <= KEY_LAST) input_state.current_key = b[1];
    skin_set_active_key(-1);
    bool needs_expansion = false;
    for (unsigned char c : list)
        if (c > KEY_LAST) needs_expansion = true;
    input_state.has_macro = true;
    input_state.macro_kind = MACRO_KEYS;
    if (needs_expansion) {
        int kind = MACRO_KEYS;
        // A binding mixing a text macro with keys cannot be sent: its text
        // bytes would reach the engine as key numbers.
        if (!skin_expand_binding(list.c_str(), eng_keyboard_mode(), &input_state.macro, &kind)) {
            // Nothing was pressed, so the key must not count as held; otherwise later clicks would
            // be refused.
            input_state.current_key = 0;
            input_state.has_macro = false;
            eng_beep_error();
            return;
        }
        input_state.macro_kind = kind;
    } else {
        input_state.macro = list;
    }
    input_press_key();
    input_state.pressed_by_mouse = false;
    input_state.held_key_code = key_code;
}

void input_key_up(const char16_t *, int, unsigned, int key_code) {
    if (input_state.current_key != 0 && !input_state.pressed_by_mouse && key_code == input_state.held_key_code) {
        input_release_key();
        input_state.held_key_code = -1;
    }
}

void input_release_held() {
    // Shift may come up while the window cannot see it. With both flags cleared, a late release is
    // not taken for a tap.
    input_state.shift_down = false;
    input_state.shift_alone = false;
    if (input_state.current_key == 0) return;
    input_release_key();
    input_state.held_key_code = -1;
}

void input_mouse_up() {
    if (input_state.current_key != 0 && input_state.pressed_by_mouse) input_release_key();
}

// Shift going down arms shift_alone and a typed key disarms it. If it is still armed when Shift
// comes up and nothing is held, a press and release of KEY_SHIFT are sent together.
void input_flags_changed(unsigned modifiers) {
    bool down = (modifiers & INPUT_SHIFT) != 0;
    if (down == input_state.shift_down) return;
    input_state.shift_down = down;
    if (down) {
        input_state.shift_alone = true;
    } else if (input_state.current_key == 0 && input_state.shift_alone) {
        input_state.shift_alone = false;
        press_simple(KEY_SHIFT, -1);
        input_release_key();
    }
}

// The caller fills in current_key and the macro fields first. The engine's answers then decide
// what follows: quit, run the program, or time the held key.
void input_press_key() {
    InputState &s = input_state;
    if (skin_active_key == -1) skin_set_active_key(skin_find_key_index(s.current_key));
    // A pending timeout3 is cancelled and passed to the engine before the new key goes in; a plain
    // KEY_SHIFT leaves it pending.
    if (timeout3_pending && (s.has_macro || s.current_key != KEY_SHIFT)) {
        ops.cancel_timeout3();
        timeout3_pending = false;
        eng_timeout3(0);
    }
    bool enqueued = false;
    int repeat = REPEAT_NONE;
    if (s.has_macro && s.macro_kind != MACRO_KEYS) {
        host_yield_requested = true;
        engine_keep_running = eng_keydown_macro(s.macro.c_str(), s.macro_kind == MACRO_TEXT_SINGLE, &enqueued, &repeat);
        host_yield_requested = host_quit_requested;
    } else if (s.has_macro) {
        // A copy, so that changes to input_state during the engine calls cannot disturb the loop.
        const std::string keys = s.macro;
        size_t n = keys.size();
        if (n == 0) {
            eng_beep_error();
            return;
        }
        // One key, or KEY_SHIFT and one key, acts like an ordinary press and may repeat. Longer
        // macros run each key's program to its end and never repeat.
        bool simple = n == 1 || (n == 2 && static_cast<unsigned char>(keys[0]) == KEY_SHIFT);
        // Read before the first key: if a program was already running, the loop must not wait for
        // that one to finish.
        bool was_running = eng_program_running();
        for (size_t i = 0; i < n && !host_quit_requested; i++) {
            engine_keep_running = key_down(static_cast<unsigned char>(keys[i]), &enqueued, &repeat);
            // Only the keys before the last get their key-up here; for three keys that is after
            // the first and second. The last one's waits for input_release_key.
            if (i + 1 < n && !enqueued) {
                bool keep = eng_keyup();
                if (!simple) engine_keep_running = keep;
            }
            // Each key's program runs to its end before the next key.
            if (!simple && !was_running)
                while (engine_keep_running && !host_quit_requested)
                    engine_keep_running = key_down(KEY_TICK, &enqueued, &repeat);
        }
        if (!simple) repeat = REPEAT_NONE;
    } else {
        engine_keep_running = key_down(s.current_key, &enqueued, &repeat);
    }
    // Kept for input_release_key, which sends no key-up for an enqueued press.
    s.enqueued = enqueued;
    if (host_quit_requested) {
        ops.quit();
    } else if (engine_keep_running) {
        ops.start_runner();
    } else {
        // Timers of an earlier press go first, then at most one is armed: a repeater for a
        // repeating key, or the hold timeout for a key that still awaits its key-up.
        ops.cancel_timeout();
        ops.cancel_repeater();
        if (repeat == REPEAT_MOVE) ops.set_repeater(1000);
        else if (repeat != REPEAT_NONE) ops.set_repeater(500);
        else if (!enqueued) ops.set_timeout(1);
    }
}

void input_release_key() {
    InputState &s = input_state;
    skin_set_active_key(-1);
    s.current_key = 0;
    ops.cancel_timeout();
    ops.cancel_repeater();
    if (s.enqueued) {
        if (engine_keep_running) ops.start_runner();
        return;
    }
    engine_keep_running = eng_keyup();
    if (host_quit_requested) ops.quit();
    else if (engine_keep_running) ops.start_runner();
}
