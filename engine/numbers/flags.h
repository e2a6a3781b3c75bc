// The 100 flags: one byte each in flag_bytes; a few are computed from engine
// state and never read from their byte (see flags.cpp).
#pragma once

#include <cstdint>

extern uint8_t flag_bytes[100];

// Stored flags the number code reads directly.
enum FlagNumber : int {
    FLAG_RANGE_IGNORE = 24,   // overflow clamps to the largest finite value
    FLAG_ERROR_IGNORE = 25,
    FLAG_SOUND = 26,
    FLAG_DECIMAL_POINT = 28,  // set: '.' is the radix mark, clear: ','
    FLAG_GROUPING = 29,
    FLAG_LIFT_DISABLED = 30,
    FLAG_GRAD = 42,
    FLAG_RAD = 43,
    FLAG_SIGNED = 78,
    FLAG_WRAP = 79,
    FLAG_DYNAMIC_STACK = 80,
};

inline bool flag_is_set(int n) { return flag_bytes[n] != 0; }
