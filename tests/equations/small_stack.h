// Runs a function on a thread of its own with a small native stack (1 MB,
// what many systems give a worker thread), to show that a deep input fails
// cleanly instead of overflowing it.
#pragma once

#include <pthread.h>

#include <gtest/gtest.h>

constexpr size_t SMALL_STACK_BYTES = 1 << 20;

template <class F>
void run_on_small_stack(F f) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, SMALL_STACK_BYTES), 0);
    pthread_t thread;
    auto body = [](void *fn) -> void * {
        (*static_cast<F *>(fn))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, body, &f), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}
