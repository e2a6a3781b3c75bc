// Catches a decimal library archive of the wrong variant: it links, then
// returns garbage or crashes on the first call.
#include <gtest/gtest.h>

#include "numbers/real.h"

TEST(RealSmoke, OnePlusOneIsTwoBitForBit) {
    real_init_constants();
    CalcReal two = real_add(real_from_int(1), real_from_int(1));
    EXPECT_TRUE(real_same_bits(two, real_from_int(2)));
    EXPECT_TRUE(real_eq(real_mul(real_from_int(6), real_from_int(7)), real_from_int(42)));
    EXPECT_EQ(real_to_int(real_div(real_from_int(84), real_from_int(2))), 42);
}
