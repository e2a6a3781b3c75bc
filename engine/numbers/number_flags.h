// The flags by number, and the numbers' view of the flag register: the
// modes they obey (angle mode, flag 24's range rule, the display format and
// digits, radix mark and grouping, the word rules and the base code) and the
// few they write.  The register itself is calculator memory (memory/flags.h);
// the numbers reach its bytes through one pointer, which its owner binds.
#pragma once

#include <cstdint>

constexpr int FLAG_COUNT = 100;

// The stored flags read or written by name.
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

// The register's bytes, FLAG_COUNT of them.  Defined beside the register
// (memory/flags.cpp) and constant-initialised to its bytes, so that it
// holds them from the first instruction, before any code runs: a test or a
// tool that never starts the engine reads and writes the one register too.
// The engine's registration step binds it again (number_flags_bind).
namespace number_flags_detail { extern uint8_t *bytes; }
inline void number_flags_bind(uint8_t *register_bytes) { number_flags_detail::bytes = register_bytes; }

// Inline and one load more than the register's own readers: the run loop
// reads flags on every arithmetic step.
inline bool number_flag_is_set(int n) { return number_flags_detail::bytes[n] != 0; }
// The byte itself, for a caller that saves a flag and puts it back.
inline uint8_t number_flag_byte(int n) { return number_flags_detail::bytes[n]; }
// Stores the byte as given: 0 clears, anything else sets.
inline void number_flag_put(int n, uint8_t byte) { number_flags_detail::bytes[n] = byte; }
inline void number_flag_clear(int n) { number_flag_put(n, 0); }

// The display digit count 0..15: flags 36-39 read as one number, 36 the
// highest bit.
inline int flag_display_digits() {
    return 8 * number_flag_is_set(FLAG_DIGITS_8) + 4 * number_flag_is_set(FLAG_DIGITS_8 + 1) +
           2 * number_flag_is_set(FLAG_DIGITS_8 + 2) + number_flag_is_set(FLAG_DIGITS_1);
}
inline void flag_set_display_digits(int digits) {
    for (int bit = 0; bit < 4; bit++) number_flag_put(FLAG_DIGITS_8 + bit, (digits >> (3 - bit)) & 1);
}
