#include "numbers/mem.h"

#include <cstdlib>

static long mem_calls = 0;    // allocations since the last mem_fail_at
static long mem_fail_n = 0;   // the call that fails, 0 = none
static long mem_live = 0;     // outstanding blocks, for leak checks in tests
static long mem_failed = 0;   // failed allocations since the start

static bool mem_should_fail() {
    ++mem_calls;
    if (mem_fail_n == 0 || mem_calls != mem_fail_n) return false;
    ++mem_failed;
    return true;
}

void *mem_alloc(size_t size) {
    if (mem_should_fail()) return nullptr;
    // size 0 still gets a block, so none always means failure
    void *p = std::malloc(size == 0 ? 1 : size);
    if (p) ++mem_live;
    else ++mem_failed;
    return p;
}

void *mem_realloc(void *block, size_t size) {
    if (block == nullptr) return mem_alloc(size);
    if (mem_should_fail()) return nullptr;
    void *p = std::realloc(block, size == 0 ? 1 : size);
    if (p == nullptr) ++mem_failed;
    return p;
}

void mem_free(void *block) {
    if (block == nullptr) return;
    --mem_live;
    std::free(block);
}

void mem_fail_at(long n) {
    mem_fail_n = n;
    mem_calls = 0;
}

long mem_alloc_calls() { return mem_calls; }
long mem_live_blocks() { return mem_live; }
long mem_failures() { return mem_failed; }
