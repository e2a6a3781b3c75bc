// The one allocation layer for values, their bodies, the stack array and the
// equation data: plain malloc underneath, with a test hook that makes the
// n-th allocation fail so every failure path can be walked in turn.
#pragma once

#include <cstddef>

void *mem_alloc(size_t size);                // none when memory runs out
void *mem_realloc(void *block, size_t size); // none on failure, block untouched
void mem_free(void *block);                  // accepts none

// ---- test hooks ----------------------------------------------------------------
// Counting restarts at each call: allocation number n from now fails (0: none
// fails).  Only that one call fails; later ones succeed again.
void mem_fail_at(long n);
long mem_alloc_calls();   // allocations (and reallocations) since mem_fail_at
long mem_live_blocks();   // blocks handed out and not yet freed
// Allocations that failed since the start, injected ones included (never
// reset: a caller compares two readings to learn whether memory ran out).
long mem_failures();
