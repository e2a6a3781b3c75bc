/*
 * Plays key, release and timeout events into the engine, and whenever one of those calls asks for
 * the runner, delivers ticks until the engine reports that it is done. The fake clock in
 * host_double_clock_ms is the time all of this works on: ticks, holds and advances move it, and
 * presses and timeouts are measured against it. drv_start has to come first, since it resets the
 * host double and initialises the engine. Texts and scripts are broken down into single taps.
 */
#include "host/key_driver.h"

#include <cstdlib>
#include <sstream>

#include "core/run_loop.h"
#include "host/host_double.h"

int drv_ticks = 0;
static int64_t pressed_at = 0;
static bool timeout1_done = false, timeout2_done = false;

// A runaway loop must end the test, not hang it.
constexpr int MAX_TICKS = 200000;

// A tick is key 0. At 10 ms each, the limit stands for 2,000,000 ms of fake time.
void drv_run() {
    bool enqueued;
    int repeat;
    for (int n = 0; n < MAX_TICKS; n++) {
        drv_ticks++;
        host_double_clock_ms += 10;
        if (!eng_keydown(0, &enqueued, &repeat)) return;
    }
    std::abort();
}

static void fire_timeout3_if_due() {
    if (host_double_timeout3_due < 0 || host_double_clock_ms < host_double_timeout3_due) return;
    // Cleared before the call, so that a new due time set while eng_timeout3 runs is not wiped.
    host_double_timeout3_due = -1;
    host_double_timeout3_ms = -1;
    if (eng_timeout3(1)) drv_run();
}

void drv_start(int load_code, const char *path) {
    host_double_reset();
    drv_ticks = 0;
    int rows = 0, cols = 0;
    eng_init(&rows, &cols, load_code, path);
    eng_repaint(rows, cols, 0);
    if (eng_power_cycle()) drv_run();
}

void drv_stop() { eng_quit(); }

int drv_press(int key) {
    if (host_double_timeout3_due >= 0) {
        host_double_timeout3_due = -1;
        host_double_timeout3_ms = -1;
        eng_timeout3(0);
    }
    bool enqueued;
    int repeat;
    // Taken before the runner starts, so fake time spent in drv_run counts towards the hold: after
    // 30 ticks, drv_hold(0) already delivers timeout1.
    pressed_at = host_double_clock_ms;
    timeout1_done = timeout2_done = false;
    if (eng_keydown(key, &enqueued, &repeat)) drv_run();
    return repeat;
}

void drv_release() {
    if (eng_keyup()) drv_run();
}

void drv_tap(int key) {
    drv_press(key);
    drv_release();
}

void drv_hold(int ms) {
    // Holds add up over calls: drv_hold(200) and then drv_hold(100) reach 300 ms and deliver
    // timeout1 in the second. The clock moves last, so both timeouts still see the old time.
    int64_t end = host_double_clock_ms + ms;
    if (!timeout1_done && end - pressed_at >= 250) {
        timeout1_done = true;
        eng_timeout1();
    }
    if (!timeout2_done && end - pressed_at >= 2000) {
        timeout2_done = true;
        eng_timeout2();
    }
    host_double_clock_ms = end;
}

void drv_advance(int ms) {
    host_double_clock_ms += ms;
    fire_timeout3_if_due();
}

void drv_type(const std::string &utf8) {
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // The mask keeps the payload bits of the lead byte: C3 A9 gives 3, then 3 * 64 + 0x29 =
        // 233, so key 1257.
        uint32_t p = n == 1 ? c : c & (0x3F >> (n - 1));
        for (int k = 1; k < n && i + k < utf8.size(); k++) p = (p << 6) | (utf8[i + k] & 0x3F);
        i += n;
        drv_tap(1024 + static_cast<int>(p));
    }
}

void drv_macro(const char *name, bool is_character) {
    bool enqueued;
    int repeat;
    if (eng_keydown_macro(name, is_character, &enqueued, &repeat)) drv_run();
    drv_release();
}

void drv_command(int n) {
    bool enqueued;
    int repeat;
    if (eng_keydown(2048 + n, &enqueued, &repeat)) drv_run();
    drv_release();
}

int drv_key_code(const std::string &name) {
    static const struct { const char *name; int key; } names[] = {
        {"ENTER", 13}, {"CHS", 15}, {"E", 16}, {"BSP", 17}, {"UP", 18}, {"DOWN", 23}, {"SHIFT", 28},
        {"EXIT", 33}, {"R/S", 36}, {"+", 37}, {"-", 32}, {"*", 27}, {"/", 22}, {"SIN", 10},
        {"COS", 11}, {"TAN", 12}, {"F1", 1}, {"F2", 2}, {"F3", 3}, {"F4", 4}, {"F5", 5}, {"F6", 6},
        {".", 35}, {"0", 34}, {"1", 29}, {"2", 30}, {"3", 31}, {"4", 24}, {"5", 25}, {"6", 26},
        {"7", 19}, {"8", 20}, {"9", 21}};
    for (const auto &n : names)
        if (name == n.name) return n.key;
    // A lone "K" is no key number and falls through to -1.
    if (name.size() > 1 && name[0] == 'K') return std::atoi(name.c_str() + 1);
    return -1;
}

void drv_keys(const std::string &script) {
    std::istringstream in(script);
    std::string token;
    while (in >> token) {
        if (token.rfind("S:", 0) == 0) {
            drv_tap(28);
            token = token.substr(2);
        }
        int key = drv_key_code(token);
        if (key < 0) {
            bool digits = !token.empty();
            for (char c : token) digits = digits && ((c >= '0' && c <= '9') || c == '.');
            if (!digits) std::abort();   // a mistyped script must not pass silently
            // "377" is no name, so it becomes keys 31, 19, 19.
            for (char c : token) drv_tap(drv_key_code(std::string(1, c)));
            continue;
        }
        drv_tap(key);
    }
}
