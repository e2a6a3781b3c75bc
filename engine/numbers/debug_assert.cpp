/*
 * Prints the failed check and flushes it before aborting, since abort need not flush open streams.
 */
#include "numbers/debug_assert.h"

#if defined(VORNAK_DEBUG_CHECKS) && VORNAK_DEBUG_CHECKS

#include <cstdio>
#include <cstdlib>

void debug_assert_failed(const char *file, int line, const char *condition) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

#endif
