// The skinned bars' track, thumb and plain touches, without a window.
#include "scrollbar/BarTouch.h"
#include "scrollbar/ThumbGeometry.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

// The vertical bar, 16 wide with B=1, keeps its 4-wide track against the right edge: right is
// 16-1=15 and left is 11, with top and bottom inset by 1. The 12-high horizontal bar with B=2 gets
// an 8-high track. Without the third argument it is centred at (12-8)/2=2; with it, the bottom is
// 12-2=10.
TEST(TouchListBar, TracksRunAlongTheEdgeInsetByTheBorder) {
    const RECT vertical = TrackRect({0, 0, 16, 300}, true, true, 1);
    EXPECT_EQ(vertical.left, 11);
    EXPECT_EQ(vertical.right, 15);
    EXPECT_EQ(vertical.top, 1);
    EXPECT_EQ(vertical.bottom, 299);
    const RECT plain = TrackRect({0, 0, 200, 12}, false, false, 2);
    EXPECT_EQ(plain.left, 2);
    EXPECT_EQ(plain.right, 198);
    EXPECT_EQ(plain.top, 2) << "centred in the bar";
    EXPECT_EQ(plain.bottom - plain.top, 8);
    const RECT withStrip = TrackRect({0, 0, 200, 12}, false, true, 2);
    EXPECT_EQ(withStrip.bottom, 10) << "at the bottom, inset B";
}

TEST(TouchListBar, ThumbFollowsPageAndPosition) {
    // Each case uses a track starting at 10 with B=1. A page of 25 in 100 on a 200 track gives a
    // thumb 200*25/100=50 long. At position 50 it starts at 10+100=110. At 90 it would run past
    // 210, so it starts at 210-50=160. A page of 1 in 1000 grows to 6 around 10+100=110, so it
    // starts at 107.
    struct Case {
        const char* name;
        BarScrollInfo info;
        int trackLength;
        int start, length;
    } cases[] = {
        {"a quarter at the top", {0, 100, 25, 0, 0}, 200, 10, 50},
        {"halfway", {0, 100, 25, 50, 0}, 200, 110, 50},
        {"ends at the track end", {0, 100, 25, 90, 0}, 200, 160, 50},
        {"a page too small to show grows to 6B around its place", {0, 1000, 1, 500, 0}, 200, 107, 6},
        {"grows but never starts before the track", {0, 1000, 1, 0, 0}, 200, 10, 6},
        {"pulled past the top it shrinks", {0, 100, 50, -100, 0}, 200, 10, 50},
        {"no page, no thumb", {0, 100, 0, 10, 0}, 200, 30, 0},
        {"a maximum of 0 divides nothing", {0, 0, 10, 0, 0}, 200, 10, 200},
        {"a track shorter than 4B", {0, 100, 10, 50, 0}, 3, 9, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ThumbSpan thumb = ComputeThumb(10, c.trackLength, c.info, 1);
        EXPECT_EQ(thumb.start, c.start);
        EXPECT_EQ(thumb.length, c.length);
    }
}

// The track starts at 10 and is 200 long. Touches at 0 and 5, before the track start, still give
// region percent with 0%. A touch at 11 is 1/200 = 0.5%, which rounds to 1; 209 is 99.5%, which
// rounds to 100; 210 is past the end.
TEST(TouchListBar, PlainTouchesGiveRegionsAndRoundedPercentages) {
    struct Case {
        int along;
        uint32_t region;
        int percent;
    } cases[] = {
        {-1, kRegionBefore, 0}, {0, kRegionPercent, 0},    {5, kRegionPercent, 0},
        {10, kRegionPercent, 0}, {11, kRegionPercent, 1}, // 0.5 rounds away from zero
        {110, kRegionPercent, 50}, {209, kRegionPercent, 100}, {210, kRegionAfter, 0}, {500, kRegionAfter, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.along);
        const BarTouchCommand command = PlainBarTouch(c.along, 10, 200);
        EXPECT_EQ(command.region, c.region);
        EXPECT_EQ(command.record.second, c.percent);
        EXPECT_EQ(command.record.first, 0);
    }
    // A zero-length track at 0 leaves no percent region, so a touch at 3 falls after it.
    EXPECT_EQ(PlainBarTouch(3, 0, 0).region, kRegionAfter) << "a bar without a track";
}

} // namespace
} // namespace shell
