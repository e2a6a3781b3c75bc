// The 100 flags: one byte each in the flag register; a few are computed from
// engine state and never read from their byte (see flags.cpp).
#pragma once

#include <cstdint>

#include "numbers/errors.h"

constexpr int FLAG_COUNT = 100;

// The flag register, owned by the flag module.  Flags are a plain setting:
// anyone writes a flag through flag_set, flag_clear and flag_put below; the
// state file's reader restores the bytes in place.
struct FlagRegister {
    // Flag n's byte: 0 clear, anything else set.  SF and the modes store 1;
    // a caller that saves a byte and puts it back keeps it as it was (the
    // program-mode flag holds 2 while the run key's step is shown).  The bytes
    // of the computed flags are kept but never read as the flag.
    uint8_t bytes[FLAG_COUNT] = {};
    bool continuous_on = false;  // the state behind flag 44: set by ON, cleared at power off
};
namespace flags_detail { extern FlagRegister reg; }  // written through the functions below only
inline const FlagRegister &flag_register() { return flags_detail::reg; }

// Stored flags the number code reads directly.
enum FlagNumber : int {
    FLAG_AUTO_EXEC = 11,      // the program runs at power on
    FLAG_PRINT_WIDE = 12,     // double-wide print: 12 characters a line
    FLAG_PRINT_LOWER = 13,    // letters print in lower case
    FLAG_PRINT_TRACE = 15,    // TRACE print mode
    FLAG_PRINT_STACK = 16,    // NORM alone; with 15 (STRACE) the trace prints the whole stack
    FLAG_PRINT_RUNNING = 21,  // printing allowed while a program runs
    FLAG_DATA_INPUT = 22,     // a number was keyed in since the last clear
    FLAG_ALPHA_INPUT = 23,    // ALPHA data was entered
    FLAG_RANGE_IGNORE = 24,   // overflow clamps to the largest finite value
    FLAG_ERROR_IGNORE = 25,
    FLAG_SOUND = 26,
    FLAG_CUSTOM_MENU = 27,    // computed
    FLAG_DECIMAL_POINT = 28,  // set: '.' is the radix mark, clear: ','
    FLAG_GROUPING = 29,
    FLAG_LIFT_DISABLED = 30,
    FLAG_DATE_DMY = 31,       // 31 and 67 both clear: month-day-year
    FLAG_DIRECT_SOLVE = 32,   // SOLVE isolates the variable when it can
    FLAG_AGRAPH_INVERT = 34,  // AGRAPH: inverts the pixels drawn
    FLAG_AGRAPH_REPLACE = 35, // AGRAPH: replaces instead of or-ing
    FLAG_DIGITS_8 = 36,       // 36-39: the display digit count, 36 the highest bit
    FLAG_DIGITS_1 = 39,
    FLAG_FIX_OR_ALL = 40,     // 40 alone FIX, 41 alone ENG, both ALL, neither SCI
    FLAG_ENG_OR_ALL = 41,
    FLAG_GRAD = 42,
    FLAG_RAD = 43,
    FLAG_CONTINUOUS_ON = 44,  // computed
    FLAG_OLD_MESSAGE_1 = 50,  // files before version 13: one message row
    FLAG_OLD_MESSAGE_2 = 51,  // files before version 13: two message rows
    FLAG_PROGRAM_MODE = 52,
    FLAG_EQN_COMPAT = 54,     // new equations are parsed in compatibility mode
    FLAG_PRINTER = 55,
    FLAG_ALL_SIGMA = 60,      // the statistics use 13 registers, not 6
    FLAG_NO_LOG_FIT = 61,     // 61-63: the data rule out the LOG, EXP, PWR models
    FLAG_NO_EXP_FIT = 62,
    FLAG_NO_PWR_FIT = 63,
    FLAG_SHIFTED_KEY = 64,    // the key being dispatched was shifted
    FLAG_GROW = 66,           // a matrix grows when an element move runs past its end, else it wraps
    FLAG_DATE_YMD = 67,
    FLAG_BASE_BIT0 = 68,      // 68-71: the base code, 68 the lowest bit
    FLAG_LOCAL_LABELS = 72,   // the custom menu shows local labels, not assignments
    FLAG_POLAR = 73,          // complex numbers shown and joined in polar form
    FLAG_REAL_RESULTS = 74,   // real results only: no complex result from a real
    FLAG_SIGNED = 78,
    FLAG_WRAP = 79,
    FLAG_DYNAMIC_STACK = 80,
};

inline bool flag_is_set(int n) { return flags_detail::reg.bytes[n] != 0; }
// The byte itself, for a caller that saves a flag and puts it back.
inline uint8_t flag_byte(int n) { return flags_detail::reg.bytes[n]; }
inline void flag_set(int n) { flags_detail::reg.bytes[n] = 1; }
inline void flag_clear(int n) { flags_detail::reg.bytes[n] = 0; }
// Stores the byte as given: 0 clears, anything else sets.
inline void flag_put(int n, uint8_t byte) { flags_detail::reg.bytes[n] = byte; }

// The display digit count 0..15: flags 36-39 read as one number, 36 the
// highest bit.
inline int flag_display_digits() {
    return 8 * flag_is_set(FLAG_DIGITS_8) + 4 * flag_is_set(FLAG_DIGITS_8 + 1) + 2 * flag_is_set(FLAG_DIGITS_8 + 2) +
           flag_is_set(FLAG_DIGITS_1);
}
inline void flag_set_display_digits(int digits) {
    for (int bit = 0; bit < 4; bit++) flag_put(FLAG_DIGITS_8 + bit, (digits >> (3 - bit)) & 1);
}

// The six flag operations, in the order the flag commands number them.
enum FlagOp : int { FLAG_OP_SF, FLAG_OP_CF, FLAG_OP_FS, FLAG_OP_FC, FLAG_OP_FS_C, FLAG_OP_FC_C };

bool flag_is_computed(int n);   // 27, 44-51, 53, 65, 75
// Answers a computed flag: 12 Yes or 13 No for tests, 0 for SF and CF, 36
// for an operation the flag does not support.
ErrorCode flag_apply_computed(int op, int n);
// The continuous-on state behind flag 44: -1 only reads, 1 sets, anything
// else clears; returns the previous state.
bool flag_access_44(int new_state);
// The body of SF, CF, FS?, FC?, FS?C and FC?C for flag n (a stack-register
// argument is the caller's 6): 6 for 100 and up, 11 for the system flags
// 36-80 except under FS? and FC?; computed flags answer from engine state.
ErrorCode flag_command(int op, int n);
// The stored defaults of memory clear.  comma_radix: the copy-and-paste
// decimal point is a comma; date_order: 1 day-month-year, 2 year-month-day.
void flag_set_defaults(bool comma_radix, int date_order);
