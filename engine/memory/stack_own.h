// The stack record, writable: for the stack module (stack.cpp and the stack
// commands), the state file's reader and the memory clear only.  Everyone
// else reads it through stack_x(), stack_item() and the like.
#pragma once

#include "memory/stack.h"

inline StackState &stack_own() { return stack_detail::state; }
