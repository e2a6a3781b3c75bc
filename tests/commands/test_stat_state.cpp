// The summation block's start as a state file brings it back: a start no
// ΣREG could set (below 0) refuses the file; any start an int holds, the
// block check answers without reading outside "REGS".
#include <cstring>

#include "commands/stat_commands.h"
#include "core/state_fixture.h"
#include "memory/reg_access.h"

namespace {

using StatState = StateTest;

TEST_F(StatState, TheBlockStartIsCheckedOnLoad) {
    sigma_block_set_start(0x2345671);   // a value to find in the file
    const std::vector<uint8_t> good = save();
    release_all();
    const uint8_t marker[4] = {0x71, 0x56, 0x34, 0x02};
    size_t at = std::string::npos;
    for (size_t i = 0; i + 4 <= good.size(); i++)
        if (std::memcmp(&good[i], marker, 4) == 0) at = i;
    ASSERT_NE(at, std::string::npos);
    struct Case {
        int32_t start;
        bool ok;
    };
    for (const Case &c : {Case{0, true}, Case{11, true}, Case{2147483647, true}, Case{-1, false},
                          Case{INT32_MIN, false}}) {
        std::vector<uint8_t> b = good;
        std::memcpy(&b[at], &c.start, 4);
        EXPECT_EQ(load(b).ok, c.ok) << c.start;
        if (c.ok) {
            EXPECT_EQ(sigma_block().start, c.start);
            if (c.start > 11) {
                EXPECT_EQ(stat_load_sums(), E_SIZE_ERROR) << c.start;
            }
        }
        release_all();
    }
    sigma_block_set_start(11);
}

}  // namespace
