// The solver's and integrator's section of the state file: a field that
// would index out of its array or name an impossible state makes the file
// corrupt, whole files with such a field load as cleared memory.
#include <gtest/gtest.h>

#include "core/state_fixture.h"

namespace {

// A field out of range fails the whole load, which clears memory.
TEST_F(StateTest, CorruptSolveFieldFailsTheWholeLoad) {
    integ_state.estimates = 40;
    std::vector<uint8_t> bytes = save();
    ASSERT_FALSE(bytes.empty());
    LoadResult r = load(bytes);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(integ_state.estimates, 0);

    integ_state.estimates = 3;
    solver_state.which = 2;
    bytes = save();
    r = load(bytes);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(integ_state.estimates, 3);
    EXPECT_EQ(solver_state.which, 2);
}

}  // namespace
