// The kinetic scroller driven by a finger through the real recognizer and the real frame loop on a
// manual clock: dragging within limits, fling durations and decay, the speed cap, the rest before a
// release, bounces back to the edge, presses during a movement, and short content.
#include "touch/KineticScroller.h"

#include "ScrollerHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace shell;
using touch_testing::ScrollerHarness;

namespace {

using Kinds = std::vector<PositionKind>;
// Kinds of position notice that the harness records in `notices`.
constexpr PositionKind kBegan = PositionKind::ScrollingBegan;
constexpr PositionKind kEnded = PositionKind::ScrollingEnded;

TEST(KineticScroller, DragMovesTheContentByTheFingersDistanceSinceTheSwipeStarted) {
    ScrollerHarness harness;
    harness.Down(120, 300);
    // 5 pixels are within the recognizer's threshold.
    harness.MoveTo(120, 295); // within the threshold: no swipe yet, nothing moves
    EXPECT_TRUE(harness.positions.empty());
    // 20 pixels up decide a swipe up, and the scroller reports that scrolling began.
    harness.MoveTo(120, 280);
    EXPECT_EQ(harness.notices, Kinds{kBegan});
    // Axes carries kGestureSwipeUp both in its low 16 bits and shifted above them.
    EXPECT_EQ(harness.scroller.Axes(), kGestureSwipeUp | (kGestureSwipeUp << 16));
    harness.MoveTo(110, 250); // the horizontal part is ignored without free panning
    harness.MoveTo(110, 200);
    // Positions are the finger's distance from where the swipe was decided at y = 280: 280 − 250 =
    // 30 and 280 − 200 = 80.
    EXPECT_EQ(harness.positions, (std::vector<int>{30, 80}));
    EXPECT_EQ(harness.scroller.Position().x, 0);

    // A 500 ms rest leaves no sample within the velocity window, so the lift leaves the content
    // where it is.
    harness.clock.Advance(500); // rested: no fling
    harness.Up(110, 200);
    EXPECT_EQ(harness.scroller.Position().y, 80);
    EXPECT_EQ(harness.notices, (Kinds{kBegan, kEnded}));
    EXPECT_EQ(harness.animations, 0);
    EXPECT_FALSE(harness.scroller.IsMoving());
}

TEST(KineticScroller, DragPastTheLimitFollowsAtHalfSpeedAndStopsAtTheLimit) {
    ScrollerHarness harness;
    // The top limit of −100 allows dragging at most 100 pixels before the content's start.
    harness.scroller.SetDragLimits({0, -100, 240, 2100});
    harness.Down(120, 100);
    // The swipe starts 20 pixels down; from here on, positions are negative as the finger moves
    // down.
    harness.MoveTo(120, 120);  // swipe down starts here
    harness.MoveTo(120, 160);  // -40: within the limit, full distance
    // A full 80 would reach −120, past −100, so only half of it counts: −40 − 40 = −80.
    harness.MoveTo(120, 240);  // -120 would pass -100: half of 80
    // Half of 80 again would give −120, so the position is held at −100.
    harness.MoveTo(120, 320);  // half of 80 again, held at the limit
    // The position does not change, so no new one is recorded.
    harness.MoveTo(120, 400);  // at the limit already: nothing changes
    EXPECT_EQ(harness.positions, (std::vector<int>{-40, -80, -100}));

    // Lifted beyond the content's start: the bounce takes it back exactly to 0.
    harness.Up(120, 400);
    EXPECT_EQ(harness.scroller.Position().y, 0);
    EXPECT_EQ(harness.notices, (Kinds{kBegan, kEnded}));
}

struct FlingCase {
    const char* name;
    int step;        // pixels per move (negative: the finger moves up)
    DWORD interval;  // ms between moves
    int moves;
    DWORD duration;  // ms of fling time, 0 for no fling
};

TEST(KineticScroller, FlingDurationFollowsTheMeasuredSpeed) {
    const FlingCase cases[] = {
        {"120 px/s: round(1000 log5 4)", -12, 100, 4, 861},
        {"4500 px/s is capped to 4000", -45, 10, 8, 3040},
        {"20 px/s still flings briefly", -2, 100, 4, 252},
        {"10 px/s is too slow to fling", -1, 100, 4, 0},
        {"downwards as upwards", 12, 100, 4, 861},
    };
    for (const FlingCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollerHarness harness;
        // Starting at 800 leaves room on both sides, so a fling in either direction begins in
        // bounds.
        harness.scroller.StorePosition({0, 800}); // room both ways: a fling starts in bounds
        harness.positions.clear();
        harness.Swipe(600, c.step, c.interval, c.moves);
        EXPECT_EQ(harness.scroller.FlingDuration(), c.duration);
        // A fling runs exactly one animation; a release too slow to fling runs none.
        EXPECT_EQ(harness.animations, c.duration ? 1 : 0);
        EXPECT_FALSE(harness.scroller.IsMoving());
    }
}

TEST(KineticScroller, CappedVelocityKeepsItsDirection) {
    ScrollerHarness harness;
    harness.Swipe(600, -45, 10, 8);
    // The cap of 4000 scaled by 1.6 / ln 5; the sign stays positive for a finger moving up, since
    // the content moves against the finger.
    EXPECT_NEAR(harness.scroller.VelocityY(), 4000 * 1.6 / std::log(5.0), 1e-6);
    EXPECT_EQ(harness.scroller.VelocityX(), 0);
}

TEST(KineticScroller, FlingDeceleratesAndStopsWhereTheDecayEnds) {
    // The same fling on either side of the wrap of the tick count.
    for (DWORD start : {100000u, 0xFFFFFE00u}) {
        SCOPED_TRACE(start);
        ScrollerHarness harness(start);
        harness.Swipe(600, -12, 100, 4);
        // 4 drag positions, then the 35 positions stored by the fling's frames.
        ASSERT_EQ(harness.positions.size(), 4u + 35u); // the drag, then one position per frame
        // 861 ms at 25 ms a frame: 35 frames, each starting 30 ms after the one before.
        ASSERT_EQ(harness.flingFrameTicks.size(), 35u);
        for (size_t i = 1; i < harness.flingFrameTicks.size(); ++i)
            EXPECT_GE(harness.flingFrameTicks[i] - harness.flingFrameTicks[i - 1], 30u);

        std::vector<int> steps;
        for (size_t i = 4; i < harness.positions.size(); ++i)
            steps.push_back(harness.positions[i] - harness.positions[i - 1]);
        // Each step may be at most one pixel larger than the step before it (the positions are
        // truncated), so the fling never speeds up.
        for (size_t i = 1; i < steps.size(); ++i) EXPECT_LE(steps[i], steps[i - 1] + 1) << i;
        // The first step of the fling is more than three times its last.
        EXPECT_GT(steps.front(), 3 * steps.back());
        // From 48 by 119.3 px/s × (1 − 5^−0.861), truncated.
        EXPECT_EQ(harness.scroller.Position().y, 48 + 89);
        EXPECT_EQ(harness.notices, (Kinds{kBegan, kEnded}));
    }
}

TEST(KineticScroller, ReleaseMoreThan300MsAfterTheLastMoveDoesNotFling) {
    // `rest` is the time from the last move to the lift: 300 ms still flings, 301 ms does not.
    for (DWORD rest : {300u, 301u}) {
        SCOPED_TRACE(rest);
        ScrollerHarness harness;
        harness.Swipe(600, -12, 100, 4, rest);
        EXPECT_EQ(harness.animations, rest <= 300 ? 1 : 0);
        // Without a fling, the content stays where the drag left it: 4 moves of 12 pixels.
        EXPECT_EQ(harness.scroller.Position().y == 48, rest > 300);
        EXPECT_EQ(harness.notices, (Kinds{kBegan, kEnded}));
    }
}

TEST(KineticScroller, FlingPastTheEndBouncesBackToIt) {
    ScrollerHarness harness;
    harness.scroller.SetMaximum(0, 500);
    harness.Swipe(600, -45, 10, 8);
    // The fling passes the end of 500, and then the bounce returns the content exactly to 500, all
    // within one began/ended pair.
    EXPECT_GT(*std::max_element(harness.positions.begin(), harness.positions.end()), 500);
    EXPECT_EQ(harness.scroller.Position().y, 500);
    EXPECT_EQ(harness.notices, (Kinds{kBegan, kEnded}));
}

struct BounceCase {
    const char* name;
    int from;
    std::vector<int> frames;
};

TEST(KineticScroller, BounceStepsShrinkButStayAtLeastTwoPixelsUntilTheEdge) {
    // Each step shrinks and is at least 2 pixels, except the last one, which stops on the edge
    // (1681 → 1680, −1 → 0).
    const BounceCase cases[] = {
        {"100 past the end", 1680 + 100, {1757, 1736, 1717, 1699, 1682, 1680}},
        {"5 past the end", 1680 + 5, {1683, 1681, 1680}},
        {"40 before the start", -40, {-31, -23, -16, -10, -5, -1, 0}},
    };
    for (const BounceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollerHarness harness;
        // The start is stored and the list cleared, so only the bounce's frames are compared.
        ASSERT_TRUE(harness.SetPosition({0, c.from}, true));
        harness.positions.clear();
        // CheckBounce is true only for a position outside the content, and it sets the mode to
        // Bounce.
        ASSERT_TRUE(harness.scroller.CheckBounce());
        EXPECT_EQ(harness.scroller.Mode(), ScrollMode::Bounce);
        harness.RunAnimation();
        EXPECT_EQ(harness.positions, c.frames);
        // A bounce on its own reports only the end, with no began notice.
        EXPECT_EQ(harness.notices, Kinds{kEnded});
        EXPECT_FALSE(harness.scroller.IsMoving());
    }
}

TEST(KineticScroller, NothingToBounceWithinTheContent) {
    ScrollerHarness harness;
    harness.SetPosition({0, 700}, true);
    // 700 lies inside the content: nothing to bounce, no notice, and the position is kept.
    EXPECT_FALSE(harness.scroller.CheckBounce());
    EXPECT_TRUE(harness.notices.empty());
    EXPECT_EQ(harness.scroller.Position().y, 700);
}

TEST(KineticScroller, ContentShorterThanTheViewNeitherScrollsNorBouncesAboveItsStart) {
    ScrollerHarness harness;
    harness.scroller.SetDragLimits({0, 0, 240, 120});
    // A negative maximum (content shorter than the view) is held at 0.
    harness.scroller.SetMaximum(0, 120 - 320);
    EXPECT_EQ(harness.scroller.MaxY(), 0);

    harness.Down(120, 200);
    harness.MoveTo(120, 150);
    harness.MoveTo(120, 100);
    // With no axis that can scroll, no swipe direction is kept, and the drag moves nothing.
    EXPECT_EQ(harness.scroller.Axes(), 0u);
    EXPECT_TRUE(harness.positions.empty());
    harness.Up(120, 100);

    harness.SetPosition({0, 30}, true);
    harness.positions.clear();
    ASSERT_TRUE(harness.scroller.CheckBounce());
    harness.RunAnimation();
    EXPECT_EQ(harness.scroller.Position().y, 0);
    // The bounce from 30 reaches 0 without any frame going below it.
    EXPECT_GE(*std::min_element(harness.positions.begin(), harness.positions.end()), 0);
}

TEST(KineticScroller, PressDuringAFlingStopsItAndTheTapMovesNothing) {
    ScrollerHarness harness;
    // A press waits in the queue from the third frame on: the loop ends and leaves the rest to it.
    harness.afterFrame = [](int frame) { return frame >= 3 ? FrameInput::Pause : FrameInput::None; };
    harness.Swipe(600, -12, 100, 4);
    EXPECT_EQ(harness.frames, 3);
    EXPECT_EQ(harness.scroller.Mode(), ScrollMode::None);
    // The mode is cleared, but the movement still counts as unfinished for the press that follows.
    EXPECT_TRUE(harness.scroller.IsMoving());
    const POINT stoppedAt = harness.scroller.Position();
    const size_t moved = harness.positions.size();

    harness.afterFrame = nullptr;
    harness.Down(50, 50);
    // The press reports that it stopped a movement; only the high bits of Axes keep the swipe's
    // direction for the release.
    EXPECT_TRUE(harness.scroller.PressStoppedMovement());
    EXPECT_EQ(harness.scroller.Axes(), kGestureSwipeUp << 16); // remembered for the release
    EXPECT_EQ(harness.notices, (Kinds{kBegan, kEnded}));
    harness.clock.Advance(50);
    harness.Up(50, 50);
    // The tap that follows stores no position.
    EXPECT_EQ(harness.positions.size(), moved);
    EXPECT_EQ(harness.scroller.Position().y, stoppedAt.y);
    EXPECT_FALSE(harness.scroller.IsMoving());

    // The next press finds nothing to stop.
    harness.Down(50, 50);
    EXPECT_FALSE(harness.scroller.PressStoppedMovement());
}

TEST(KineticScroller, ReleasingAPressThatStoppedABounceStillReturnsToTheEdge) {
    ScrollerHarness harness;
    harness.SetPosition({0, 1680 + 100}, true);
    // The bounce pauses after its second frame, at 1736 (see the 100-pixel bounce case).
    harness.afterFrame = [](int frame) { return frame >= 2 ? FrameInput::Pause : FrameInput::None; };
    ASSERT_TRUE(harness.scroller.CheckBounce());
    harness.RunAnimation();
    EXPECT_EQ(harness.scroller.Position().y, 1736);

    harness.afterFrame = nullptr;
    harness.Down(50, 50);
    EXPECT_EQ(harness.scroller.Position().y, 1736);
    harness.Up(50, 50);
    // Lifting the press finishes the stopped bounce at the edge, and this second end adds a second
    // ended notice.
    EXPECT_EQ(harness.scroller.Position().y, 1680);
    EXPECT_EQ(harness.notices, (Kinds{kEnded, kEnded}));
}

TEST(KineticScroller, FrameLoopStopsOnLostFocusOrInput) {
    struct Case {
        const char* name;
        FrameInput before;
        FrameInput after; // answered from the second frame on
        int frames;
    };
    const Case cases[] = {
        {"focus lost", FrameInput::Stop, FrameInput::None, 0},
        {"a key", FrameInput::None, FrameInput::Stop, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollerHarness harness;
        harness.beforeFrame = c.before;
        const FrameInput after = c.after;
        harness.afterFrame = [after](int frame) { return frame >= 2 ? after : FrameInput::None; };
        harness.Swipe(600, -12, 100, 4);
        EXPECT_EQ(harness.frames, c.frames);
        EXPECT_FALSE(harness.scroller.IsMoving());
        EXPECT_EQ(harness.notices, (Kinds{kBegan, kEnded}));
    }
}

TEST(KineticScroller, FreePanningAsksForAllSwipesAndMovesBothAxes) {
    for (bool free : {false, true}) {
        SCOPED_TRACE(free);
        ScrollerHarness harness;
        harness.scroller.SetOptions(free ? kScrollFreePanning : 0);
        harness.scroller.SetDragLimits({-100, -100, 2000, 2000});
        harness.scroller.SetMaximum(1000, 1000);
        GestureEvent press = harness.recognizer.Press({100, 100}, harness.clock.Now());
        const uint32_t wanted = harness.OnGesture(press);
        // The press's answer depends only on free panning; the recognizer is given that answer
        // before the moves.
        EXPECT_EQ(wanted, free ? 0xF5u : 0xC5u);
        harness.recognizer.Want(wanted);
        harness.MoveTo(100, 80); // a vertical swipe
        harness.MoveTo(70, 40);
        // Counted from the swipe's start at (100, 80): y moves 80 − 40 = 40, and x moves 100 − 70
        // = 30 only with free panning.
        EXPECT_EQ(harness.scroller.Position().x, free ? 30 : 0);
        EXPECT_EQ(harness.scroller.Position().y, 40);
    }
}

TEST(KineticScroller, StorePositionRefusesUnchangedAndRefusedPositions) {
    ScrollerHarness harness;
    harness.clock.Set(5000);
    // A stored change records the clock's tick as LastChangeTime.
    EXPECT_TRUE(harness.scroller.StorePosition({0, 10}));
    EXPECT_EQ(harness.scroller.LastChangeTime(), 5000u);
    harness.clock.Set(6000);
    // An unchanged position is refused, and the time of the last change stays 5000; a position
    // refused by the hook changes nothing either.
    EXPECT_FALSE(harness.scroller.StorePosition({0, 10}));
    harness.refusePositions = true;
    EXPECT_FALSE(harness.scroller.StorePosition({0, 20}));
    EXPECT_EQ(harness.scroller.Position().y, 10);
    EXPECT_EQ(harness.scroller.LastChangeTime(), 5000u);
}

TEST(KineticScroller, ABounceTheWindowRefusesEnds) {
    ScrollerHarness harness;
    harness.SetPosition({0, -60}, true);
    harness.refusePositions = true;
    ASSERT_TRUE(harness.scroller.CheckBounce());
    harness.RunAnimation();
    // The first frame's position is refused, so the bounce ends after one frame and the content
    // stays at −60.
    EXPECT_EQ(harness.frames, 1);
    EXPECT_FALSE(harness.scroller.IsMoving());
    EXPECT_EQ(harness.scroller.Position().y, -60);
}

} // namespace
