// Memory clear without memory: whichever allocation fails, HOME keeps no
// program slot that has no code.
#include <gtest/gtest.h>

#include "core/state.h"
#include "host/key_driver.h"
#include "memory/directory.h"
#include "numbers/mem.h"

namespace {

TEST(MemoryClear, FailedAllocationsLeaveNoProgramWithoutCode) {
    drv_start();
    // Each round lets a different allocation of the clear fail, from the first to the fortieth.
    // Injection is switched off before the checks, so they run with memory available.
    for (long n = 1; n <= 40; n++) {
        mem_fail_at(n);
        state_memory_clear(0);
        mem_fail_at(0);
        // Having no HOME at all is an accepted outcome; a HOME that exists must have code in each
        // counted slot.
        if (dir_home_dir() == nullptr) continue;
        for (int i = 0; i < dir_home_dir()->program_count; i++) {
            const ProgramEntry &p = dir_home_dir()->programs[i];
            EXPECT_NE(p.code, nullptr) << "allocation " << n << " failed: program " << i;
            // Two bytes is the size of a lone END step.
            EXPECT_GE(p.code_length, 2) << "allocation " << n << " failed: program " << i;
        }
    }
    state_memory_clear(0);
    ASSERT_NE(dir_home_dir(), nullptr);
    EXPECT_EQ(dir_home_dir()->program_count, 1) << "with memory, HOME holds its one empty program";
    drv_stop();
}

}  // namespace
