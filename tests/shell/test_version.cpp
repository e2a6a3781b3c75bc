// The version text of About and IDENT, reshaped from the short version.
#include <gtest/gtest.h>

#include "shell_version.h"

TEST(ShellVersion, ShortVersionsReshaped) {
    struct { const char *in, *out; } cases[] = {
        {"137.0.2", "1.37b"},
        {"41.1", "4.1.1"},      // no third number: no letter
        {"137.0", "1.37"},
        {"137.0.1", "1.37a"},
        {"137.5.26", "1.37.5z"},
        {"137.0.0", "1.37"},     // 0 names no letter
        {"137.0.27", "1.37"},    // nor does anything past z
        {"01.0", "0.1"},         // this project's 0.1.0
        {"12", "1.2"},
        {"1.0", "1."},
        {"7", "7."},
        {"", ""},
        {"1.x.3", "1..x.3"},     // not three numbers: only the dot goes in
    };
    for (const auto &c : cases) EXPECT_EQ(shell_version_reshape(c.in), c.out) << c.in;
}
