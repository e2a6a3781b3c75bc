/*
 * Measures from the caller's frame down to the thread's lowest stack address, cached per thread,
 * and holds part back.
 */
#include "core/stack_room.h"

#include <pthread.h>

namespace {

// The lowest address of the calling thread's stack, found once per thread;
// none when the system does not say.
const char *stack_low_end() {
    thread_local bool known = false;
    thread_local const char *low = nullptr;
    if (known) return low;
    // Set before the lookup, so a failed one is not retried.
    known = true;
#if defined(__APPLE__)
    pthread_t self = pthread_self();
    // Darwin reports the stack's high end, hence the subtraction.
    low = static_cast<const char *>(pthread_get_stackaddr_np(self)) - pthread_get_stacksize_np(self);
#elif defined(__GLIBC__)
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void *addr = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attr, &addr, &size) == 0 && size > 0) low = static_cast<const char *>(addr);
        pthread_attr_destroy(&attr);
    }
#endif
    return low;
}

}  // namespace

size_t stack_budget_from(const char *here) {
    const char *low = stack_low_end();
    // Below low, the unsigned difference would wrap to a huge budget.
    if (low == nullptr || here <= low) return STACK_ROOM_UNKNOWN;
    const size_t room = static_cast<size_t>(here - low);
    // 1024 KB of room gives 896, 200 gives 100; the branches meet at 256.
    return room > 2 * STACK_ROOM_RESERVE ? room - STACK_ROOM_RESERVE : room / 2;
}
