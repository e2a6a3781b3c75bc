// The key codes the engine takes, each under one name, for the engine and
// the front end alike: 0 the runner's tick, 1-37 the keypad (1-6 the menu
// keys), 1024 + c a typed calculator character, 2048 + n command n from a
// skin macro.
#pragma once

constexpr int KEY_TICK = 0;

// ---- the keypad, row by row ---------------------------------------------------------------
// The top row doubles as the six menu keys: Sigma+, 1/x, square root, LOG,
// LN, XEQ when no menu is shown.
constexpr int KEY_MENU1 = 1;
constexpr int KEY_MENU2 = 2;
constexpr int KEY_MENU3 = 3;
constexpr int KEY_MENU4 = 4;
constexpr int KEY_MENU5 = 5;
constexpr int KEY_MENU6 = 6;
constexpr int KEY_STO = 7;
constexpr int KEY_RCL = 8;
constexpr int KEY_ROLL_DOWN = 9;
constexpr int KEY_SIN = 10;
constexpr int KEY_COS = 11;
constexpr int KEY_TAN = 12;
constexpr int KEY_ENTER = 13;
constexpr int KEY_SWAP = 14;          // x<>y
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
constexpr int KEY_LAST = KEY_ADD;     // the highest keypad key

constexpr bool key_is_keypad(int key) { return key >= KEY_MENU1 && key <= KEY_LAST; }
constexpr bool key_is_menu(int key) { return key >= KEY_MENU1 && key <= KEY_MENU6; }
constexpr int key_menu_index(int key) { return key_is_menu(key) ? key - KEY_MENU1 : -1; }   // 0-5, else -1

// ---- shifted keys ----------------------------------------------------------------------------
// A shifted keypad key as one number is KEY_LAST + k: what GETKEY returns,
// the keypad's command table, skin files and skin macros hold.
constexpr int key_shifted(int key) { return key + KEY_LAST; }
constexpr bool key_is_shifted_code(int code) { return code > KEY_LAST && code <= 2 * KEY_LAST; }
constexpr int key_unshifted(int code) { return key_is_shifted_code(code) ? code - KEY_LAST : code; }
constexpr int key_shifted_if(int key, bool shifted) { return shifted ? key_shifted(key) : key; }

// ---- the other kinds of key event --------------------------------------------------------------
constexpr int KEY_CHAR_BASE = 1024;      // 1024 + c: calculator character c typed
constexpr int KEY_COMMAND_BASE = 2048;   // 2048 + n: command n from a skin macro
constexpr int KEY_CHAR_LF = KEY_CHAR_BASE + 10;   // calculator character 10 itself

// ---- menu-key roles ----------------------------------------------------------------------------
// What a menu key stands for, recorded from its label as last drawn: the
// front end asks eng_menu_key_for_role for the key that a computer
// keyboard's arrow or Delete key presses.
enum MenuKeyKind : int {
    MENU_KEY_PLAIN = 0,
    MENU_KEY_LEFT = 1,         // the left arrow
    MENU_KEY_SHIFT_LEFT = 2,   // "<" and the left arrow, or "^"
    MENU_KEY_RIGHT = 3,        // the right arrow
    MENU_KEY_SHIFT_RIGHT = 4,  // the right arrow and ">", or the down arrow
    MENU_KEY_DELETE = 5,       // "DEL"
};
