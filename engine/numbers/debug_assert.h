// Checks that cost time, compiled only into the sanitizer build.
//
// VORNAK_DEBUG_ASSERT(cond) states something the code relies on and cannot
// report as a calculator error (a value of the kind its tag says, an index
// inside its table).  With VORNAK_DEBUG_CHECKS defined (the build system does
// so for the sanitizer build) a false condition prints the file, the line and
// the condition on stderr and aborts; otherwise the macro does nothing and the
// condition is not even evaluated, so it must have no side effects.
#pragma once

#if defined(VORNAK_DEBUG_CHECKS) && VORNAK_DEBUG_CHECKS

// Out of line so that the many checks in inline accessors stay small.
[[noreturn]] void debug_assert_failed(const char *file, int line, const char *condition);

#define VORNAK_DEBUG_ASSERT(cond) \
    ((cond) ? static_cast<void>(0) : debug_assert_failed(__FILE__, __LINE__, #cond))

#else

// sizeof keeps the names in the condition in use without evaluating it.
#define VORNAK_DEBUG_ASSERT(cond) static_cast<void>(sizeof(!(cond)))

#endif
