// The key codes the engine takes, each under one name: 0 the runner's tick,
// 1-37 the keypad (1-6 the menu keys), 1024 + c a typed character, 2048 + n
// command n from a skin macro.
#pragma once

// KEY_CHAR_BASE and KEY_COMMAND_BASE: the front end sends them too.
#include "vornak_engine.h"

constexpr int KEY_TICK = 0;
constexpr int KEY_MENU1 = 1;          // the six menu keys are 1-6
constexpr int KEY_ENTER = 13;
constexpr int KEY_SIGN = 15;          // +/-
constexpr int KEY_EXPONENT = 16;      // E
constexpr int KEY_BACKSPACE = 17;
constexpr int KEY_UP = 18;
constexpr int KEY_7 = 19;
constexpr int KEY_8 = 20;
constexpr int KEY_9 = 21;
constexpr int KEY_DIV = 22;
constexpr int KEY_DOWN = 23;
constexpr int KEY_4 = 24;
constexpr int KEY_5 = 25;
constexpr int KEY_6 = 26;
constexpr int KEY_MUL = 27;
constexpr int KEY_SHIFT = 28;
constexpr int KEY_1 = 29;
constexpr int KEY_2 = 30;
constexpr int KEY_3 = 31;
constexpr int KEY_SUB = 32;
constexpr int KEY_EXIT = 33;
constexpr int KEY_0 = 34;
constexpr int KEY_RADIX = 35;
constexpr int KEY_RUN_STOP = 36;
constexpr int KEY_ADD = 37;
constexpr int KEY_CHAR_LF = KEY_CHAR_BASE + 10;   // calculator character 10 itself
