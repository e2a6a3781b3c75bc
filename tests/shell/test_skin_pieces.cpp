// Pieces of the skin picture named by a layout (keys, annunciators,
// alternate backgrounds, the skin rectangle) are cut to the picture before
// they are drawn.
#include <climits>

#include <gtest/gtest.h>

#include "skin_view.h"

namespace {

struct PieceCase {
    SkinPiece in;
    bool drawn;
    SkinPiece want;
};

TEST(SkinPieces, SourceOutsideThePictureIsCut) {
    // A picture of 100 x 50.
    const PieceCase cases[] = {
        {{10, 20, 5, 5, 30, 10}, true, {10, 20, 5, 5, 30, 10}},         // inside: unchanged
        {{10, 20, 90, 45, 30, 10}, true, {10, 20, 90, 45, 10, 5}},      // past the right and bottom
        {{10, 20, -5, -3, 30, 10}, true, {15, 23, 0, 0, 25, 7}},        // before the left and top
        {{10, 20, -10, -10, 200, 200}, true, {20, 30, 0, 0, 100, 50}},  // around the whole picture
        {{10, 20, 100, 0, 5, 5}, false, {}},                            // just beyond the right edge
        {{10, 20, 0, 50, 5, 5}, false, {}},                             // just below
        {{10, 20, -5, 0, 5, 5}, false, {}},                             // just before the left
        {{10, 20, 0, 0, 0, 5}, false, {}},                              // empty
        {{10, 20, INT_MAX - 1, 0, INT_MAX, 5}, false, {}},              // corners past INT_MAX
        {{10, 20, INT_MIN, INT_MIN, INT_MAX, INT_MAX}, false, {}},
    };
    for (const PieceCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.src_x << "," << c.in.src_y << " " << c.in.width << "x" << c.in.height);
        SkinPiece piece = c.in;
        ASSERT_EQ(skin_clip_piece(&piece, 100, 50), c.drawn);
        if (!c.drawn) continue;
        EXPECT_EQ(piece.dest_x, c.want.dest_x);
        EXPECT_EQ(piece.dest_y, c.want.dest_y);
        EXPECT_EQ(piece.src_x, c.want.src_x);
        EXPECT_EQ(piece.src_y, c.want.src_y);
        EXPECT_EQ(piece.width, c.want.width);
        EXPECT_EQ(piece.height, c.want.height);
    }
    // No picture at all: nothing is drawn.
    SkinPiece piece = {0, 0, 0, 0, 10, 10};
    EXPECT_FALSE(skin_clip_piece(&piece, 0, 0));
}

}  // namespace
