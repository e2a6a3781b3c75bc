// The front end's protocol, played against the engine with the host double:
// start-up, key presses and releases, holding a key past the two hold
// timeouts, the runner's ticks and timeout3 on the fake clock.  Tests then
// read like key scripts: drv_keys("1 . 5 E 3 ENTER").
#pragma once

#include <string>

// Resets the host double, then eng_init (load code and path as given),
// eng_repaint at the requested size and eng_power_cycle.
void drv_start(int load_code = 0, const char *path = nullptr);
void drv_stop();   // eng_quit

// The front end cancels a waiting timeout3 before it delivers a key, then
// runs the runner while the engine asks for it.  Returns the repeat kind.
int drv_press(int key);
void drv_release();
void drv_tap(int key);
// Holds the key pressed last for ms more: timeout1 at 250 ms after the
// press, timeout2 at 2000 ms.
void drv_hold(int ms);
// Ticks the runner (10 ms of fake time a tick) until the engine is done.
void drv_run();
// Advances the fake clock, firing timeout3 when it is due.
void drv_advance(int ms);
// Each Unicode character as key 1024 + its code point.
void drv_type(const std::string &utf8);
void drv_macro(const char *name, bool is_character = false);
// Command n as a skin macro sends it (key 2048 + n), pressed and released.
void drv_command(int n);

// A key script: tokens separated by blanks.  Digits and "." run together
// ("377", "1.5") are typed one by one; names: ENTER, CHS, E, BSP, SHIFT,
// EXIT, R/S, UP, DOWN, + - * /, SIN, COS, TAN, F1-F6 (the menu keys) and
// K<n> for key n.  "S:" before a name presses SHIFT first.
void drv_keys(const std::string &script);
int drv_key_code(const std::string &name);   // -1 for an unknown name

extern int drv_ticks;   // runner ticks delivered since drv_start
