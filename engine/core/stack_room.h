// How much native stack a deep recursion may still use.  A recursive reader
// of outside text (the equation parser) takes a budget at its start and
// stops, as on a syntax error, once it has used it, whatever the thread's
// stack size (a worker thread may have 1 MB or less; sanitizers make every
// frame larger).
#pragma once

#include <cstddef>

// A point of the stack to measure from: the caller's frame.
#define STACK_HERE() static_cast<const char *>(__builtin_frame_address(0))

// Bytes a recursion starting at `here` may use: the stack left below it in
// the current thread less STACK_ROOM_RESERVE (for its last frames and what
// they call: the allocator, a sanitizer's report), or half of it when that
// is less; STACK_ROOM_UNKNOWN when the thread's stack cannot be found out.
size_t stack_budget_from(const char *here);
constexpr size_t STACK_ROOM_RESERVE = 128 * 1024;
constexpr size_t STACK_ROOM_UNKNOWN = 256 * 1024;

// Bytes between two points of one stack, whichever way it grows.
inline size_t stack_distance(const char *a, const char *b) {
    return a > b ? static_cast<size_t>(a - b) : static_cast<size_t>(b - a);
}
