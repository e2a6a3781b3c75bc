// The calculator window's size: from the record, and after the user's drag.
#include <gtest/gtest.h>

#include "window_size.h"

namespace {

struct RecordCase {
    int width, height;     // stored
    int want_w, want_h;
};

// A skin of 330 x 544, the shipped one's proportions.
TEST(WindowSize, StoredSizeIsBoundedAndKeepsTheSkinsProportions) {
    const RecordCase cases[] = {
        {0, 0, 330, 544},                    // none stored: the skin's own
        {0, 900, 330, 544},
        {-5, 700, 330, 544},
        {660, 1088, 660, 1088},              // twice the skin
        {660, 544, 660, 1088},               // stretched: the width leads
        {2147483647, 2147483647, 4969, 8192},  // past the bound: the height is the bound
        {2147483647, 20, 4969, 8192},
        {10, 10, 160, 264},                  // below the least width
        {100, 100000, 160, 264},
    };
    for (const RecordCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        WindowSize got = window_size_from_record(c.width, c.height, 330, 544);
        EXPECT_EQ(got.width, c.want_w);
        EXPECT_EQ(got.height, c.want_h);
    }
    // A very wide skin: the upper bound wins over the least height.
    WindowSize wide = window_size_from_record(9000, 10, 8000, 100);
    EXPECT_EQ(wide.width, 8192);
    EXPECT_EQ(wide.height, 160);
}

struct DragCase {
    WindowSize before, after, want;
};

TEST(WindowSize, ADragFollowsTheSideThatMovedMore) {
    const DragCase cases[] = {
        {{330, 544}, {660, 544}, {660, 1088}},   // the right edge dragged out
        {{330, 544}, {330, 1088}, {660, 1088}},  // the bottom edge
        {{330, 544}, {400, 560}, {400, 659}},    // the corner, mostly sideways
        {{330, 544}, {340, 700}, {425, 700}},    // the corner, mostly down
        {{330, 544}, {330, 544}, {330, 544}},
        {{330, 544}, {50, 544}, {160, 264}},     // not below the least size
        {{330, 544}, {20000, 544}, {4969, 8192}},
    };
    for (const DragCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.after.width << " x " << c.after.height);
        WindowSize got = window_size_keep_proportions(c.before, c.after, 330, 544);
        EXPECT_EQ(got.width, c.want.width);
        EXPECT_EQ(got.height, c.want.height);
    }
}

}  // namespace
