// The arithmetic behind the controls and the layout: progress fill and group layout.
#include "Controls.h"
#include "GroupLayout.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// One row of the fill table: position, range and bar width go in, and the expected fill in pixels
// and percentage come out.
struct FillCase {
    int position, minimum, maximum, width, fill, percent;
};

class ProgressFill : public testing::TestWithParam<FillCase> {};

TEST_P(ProgressFill, IsComputedIn64BitsAndClamped) {
    const FillCase c = GetParam();
    EXPECT_EQ(common::ProgressFillWidth(c.position, c.minimum, c.maximum, c.width), c.fill);
    EXPECT_EQ(common::ProgressPercent(c.position, c.minimum, c.maximum), c.percent);
}

// Worked rows: 1500000000 x 236 is 354000000000, far past 32 bits, and that divided by 2000000000
// gives 177. The last row spans INT_MIN..INT_MAX, which is 4294967295 values and fits in no int,
// and 2147483648 x 1000 divided by that span rounds down to 500.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgressFill,
    testing::Values(FillCase{50, 0, 100, 200, 100, 50}, FillCase{0, 0, 100, 200, 0, 0},
                    FillCase{100, 0, 100, 236, 236, 100},
                    FillCase{1500000000, 0, 2000000000, 236, 177, 75},    // bytes: pos x width overflows 32 bits
                    FillCase{150, 100, 200, 100, 50, 50},                  // the minimum counts
                    FillCase{5, 5, 5, 100, 0, 0},                          // an empty range divides nothing
                    FillCase{300, 0, 100, 100, 100, 100}, FillCase{-5, 0, 100, 100, 0, 0},
                    FillCase{0, INT_MIN, INT_MAX, 1000, 500, 50}));

// One placement case: the mode passed to GroupOffset, the move, and the top-left corner the box is
// expected to reach.
struct MoveCase {
    UINT mode;
    int dx, dy;
    LONG expectedLeft, expectedTop;
};

class GroupMoves : public testing::TestWithParam<MoveCase> {};

// The group's box is 20..60 x 100..130 inside a dialog of 0..240 x 26..294.
TEST_P(GroupMoves, PlaceTheBoundingBox) {
    const MoveCase c = GetParam();
    const RECT box{20, 100, 60, 130}, dialog{0, 26, 240, 294}, anchor{100, 200, 150, 220};
    // The same rectangle is passed for both anchor arguments. Mode 0 expects the box to stay at
    // 20,100. The 0x33 row expects (240 - 40) / 2 = 100 and 26 + (268 - 30) / 2 = 145. The 0x44
    // row expects the anchor's 100,200, and the 0x55 row expects 150 - 40 = 110 and 220 - 30 =
    // 190.
    const POINT offset = common::GroupOffset(box, dialog, c.mode, c.dx, c.dy, &anchor, &anchor);
    EXPECT_EQ(box.left + offset.x, c.expectedLeft);
    EXPECT_EQ(box.top + offset.y, c.expectedTop);
}

INSTANTIATE_TEST_SUITE_P(Table, GroupMoves,
                         testing::Values(MoveCase{0, 5, 5, 20, 100}, MoveCase{0x11, 5, 6, 5, 32},
                                         MoveCase{0x22, 5, 6, 195, 258}, MoveCase{0x33, 0, 0, 100, 145},
                                         MoveCase{0x44, 0, 0, 100, 200}, MoveCase{0x55, 0, 0, 110, 190}));

TEST(GroupStretch, MovesOneEdgeAndShiftsWithTopOrLeftEdges) {
    const std::vector<RECT> rects{{10, 100, 50, 120}, {60, 110, 90, 130}};
    const RECT dialog{0, 26, 240, 294};
    // The group's rightmost edge is 90, so a margin of 4 puts it at 240 - 4 = 236, and each
    // rectangle grows by 236 - 90 = 146.
    auto right = common::StretchedRects(rects, dialog, common::kRightAtDialogRight, 4, 0);
    EXPECT_EQ(right[1].right, 236);
    EXPECT_EQ(right[0].right, 50 + 146) << "every control grows by the same amount";
    EXPECT_EQ(right[0].left, 10);
    // The lowest bottom goes to 294 - 10 = 284, a growth of 154, while the tops stay.
    auto bottom = common::StretchedRects(rects, dialog, common::kBottomAtDialogBottom, 0, 10);
    EXPECT_EQ(bottom[1].bottom, 284);
    EXPECT_EQ(bottom[0].top, 100);
    // The highest top goes to 26 + 4 = 30, a move of -70, so the second top follows to 110 - 70 =
    // 40 while the bottoms stay.
    auto top = common::StretchedRects(rects, dialog, common::kTopAtDialogTop, 0, 4);
    EXPECT_EQ(top[0].top, 30);
    EXPECT_EQ(top[0].bottom, 120) << "a moved top edge shrinks or grows the control in place";
    EXPECT_EQ(top[1].top, 40);
    // With kCentreVertically and no margins, StretchedRects is expected to leave the tops where
    // they were.
    auto unchanged = common::StretchedRects(rects, dialog, common::kCentreVertically, 0, 0);
    EXPECT_EQ(unchanged[0].top, rects[0].top);
}

} // namespace
