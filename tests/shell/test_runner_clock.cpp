// The runner's slices: 10 ms of program steps, then back to the events,
// whatever the clock does meanwhile.
#include <cstdint>

#include <gtest/gtest.h>

#include "calc_input.h"

namespace {

int64_t fake_now_us = 0;
int64_t fake_clock() { return fake_now_us; }

struct ClockGuard {
    ClockGuard() { runner_set_clock(fake_clock); }
    ~ClockGuard() { runner_set_clock(nullptr); }
};

struct SliceCase {
    int64_t now;      // microseconds after the slice started
    bool over;
};

TEST(RunnerSlice, EndsAfterItsTimeOrWhenTheClockStepsBack) {
    ClockGuard guard;
    const int64_t start = 5000000000;
    const SliceCase cases[] = {
        {0, false},
        {9999, false},
        {10000, true},
        {250000, true},
        {-1, true},               // stepped back: a slice never stretches
        {-3600000000LL, true},    // an hour back
    };
    for (const SliceCase &c : cases) {
        SCOPED_TRACE(c.now);
        fake_now_us = start;
        runner_start_slice(10);
        fake_now_us = start + c.now;
        EXPECT_EQ(runner_slice_over(), c.over);
    }
    // A new slice after the step starts from the new time.
    fake_now_us = 1000;
    runner_start_slice(10);
    EXPECT_FALSE(runner_slice_over());
}

TEST(RunnerSlice, TheRealClockGivesAFreshSlice) {
    runner_set_clock(nullptr);
    runner_start_slice(10000);
    EXPECT_FALSE(runner_slice_over());
    runner_start_slice(0);
    EXPECT_TRUE(runner_slice_over());
}

}  // namespace
