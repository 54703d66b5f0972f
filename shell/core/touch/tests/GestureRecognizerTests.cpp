// The gesture recognizer fed with messages, points and ticks: taps and their time limits, long press,
// double tap, swipe directions with their threshold and axis dominance, raw drags, and touches across
// the wrap of the tick count.
#include "touch/GestureRecognizer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace shell;

namespace {

// Every Touch presses here, so the dx and dy of each case are the finger's distance from the
// press.
constexpr POINT kPress{100, 100};
constexpr uint32_t kTapSet = kGestureTap | kGestureLongPress | kGestureVertical; // the scroller's 0xC5

POINT Offset(int dx, int dy) { return {kPress.x + dx, kPress.y + dy}; }

// A touch with border width 1 (10-pixel threshold) that starts at kPress at tick `start`.
struct Touch {
    GestureRecognizer recognizer{1};
    DWORD start;

    // The press alone must report only kGesturePress; the wanted set is given afterwards, the same
    // order the scroller's answer to a press takes, and every test keeps Press before Want.
    Touch(uint32_t wanted, DWORD startTick = 1000) : start(startTick) {
        const GestureEvent press = recognizer.Press(kPress, start);
        EXPECT_EQ(press.flags, kGesturePress);
        recognizer.Want(wanted);
    }
    // A call that yields no event counts as flags 0, so "nothing reported" can be compared with
    // 0u.
    uint32_t Flags(std::optional<GestureEvent> event) const { return event ? event->flags : 0; }
    // `after` is milliseconds since the press; the default 10 ms is far inside the 199 ms that the
    // tap cases still accept.
    uint32_t Move(int dx, int dy, DWORD after = 10) {
        return Flags(recognizer.Feed(WM_MOUSEMOVE, Offset(dx, dy), start + after));
    }
    uint32_t Up(int dx, int dy, DWORD after) {
        return Flags(recognizer.Feed(WM_LBUTTONUP, Offset(dx, dy), start + after));
    }
};

// One lift with no move before it: `heldMs` runs from the press to the lift, and `expected` is the
// flags of the lift's event.
struct ReleaseCase {
    const char* name;
    uint32_t wanted;
    int dx, dy;
    DWORD heldMs;
    uint32_t expected;
};

// Limits traced by the cases: 199 ms is still a tap and 250 ms is not; 400 ms is a long press only
// when it is wanted; an offset of 10 on each axis is still a tap, 11 is not.
TEST(GestureRecognizer, ReleaseIsClassifiedByTimeDistanceAndWantedSet) {
    const ReleaseCase cases[] = {
        {"quick tap", kTapSet, 0, 0, 150, kGestureEnd | kGestureTap},
        {"tap at the time limit", kTapSet, 0, 0, 199, kGestureEnd | kGestureTap},
        {"too slow for a tap", kTapSet, 0, 0, 250, kGestureEnd},
        {"399 ms is not yet a long press", kTapSet, 0, 0, 399, kGestureEnd},
        {"long press", kTapSet, 0, 0, 400, kGestureEnd | kGestureLongPress},
        {"long hold without long press wanted", kGestureTap, 0, 0, 400, kGestureEnd},
        {"tap within 10 pixels", kGestureTap, 10, -10, 100, kGestureEnd | kGestureTap},
        {"tap moved 11 pixels", kGestureTap, 11, 0, 100, kGestureEnd},
        {"swipes only", kGestureSwipes, 0, 0, 100, kGestureEnd},
    };
    for (const ReleaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Touch for each case, so no state carries from one case to the next.
        Touch touch(c.wanted);
        EXPECT_EQ(touch.Up(c.dx, c.dy, c.heldMs), c.expected);
        // Without a double tap wanted, every lift leaves the recognizer Idle.
        EXPECT_EQ(touch.recognizer.CurrentState(), GestureRecognizer::State::Idle);
    }
}

struct DirectionCase {
    const char* name;
    uint32_t wanted;
    int dx, dy;
    uint32_t expected; // flags of the first move
};

// The threshold is strict: 10 pixels give a plain move, 11 start a swipe. An axis is dropped when
// the other is at least four times as long (48 against 12 drops it, 47 keeps both), and no ratio
// is taken when one axis stays at 0.
TEST(GestureRecognizer, FirstMoveDecidesTheSwipeDirection) {
    const DirectionCase cases[] = {
        {"exactly the threshold decides nothing", kGestureSwipes, 10, 0, kGestureMove},
        {"past the threshold", kGestureSwipes, 11, 0, kGestureSwipeStart | kGestureSwipeRight},
        {"up and left", kGestureSwipes, -11, -11, kGestureSwipeStart | kGestureSwipeLeft | kGestureSwipeUp},
        {"48/12 drops the horizontal", kGestureSwipes, 12, 48, kGestureSwipeStart | kGestureSwipeDown},
        {"47/12 keeps both", kGestureSwipes, 12, 47, kGestureSwipeStart | kGestureSwipeRight | kGestureSwipeDown},
        {"48/12 the other way drops the vertical", kGestureSwipes, -48, 12,
         kGestureSwipeStart | kGestureSwipeLeft},
        // One axis did not move at all: no ratio is taken against it.
        {"straight down", kGestureSwipes, 0, 30, kGestureSwipeStart | kGestureSwipeDown},
        {"straight right", kGestureSwipes, 30, 0, kGestureSwipeStart | kGestureSwipeRight},
        {"vertical only wanted", kGestureVertical, 0, -20, kGestureSwipeStart | kGestureSwipeUp},
        {"horizontal only wanted", kGestureHorizontal, -20, 0, kGestureSwipeStart | kGestureSwipeLeft},
        {"an axis not wanted is not found", kGestureVertical, 40, 0, kGestureMove},
        {"quick decision after 2 pixels", kGestureSwipes | kGestureQuickDecide, 0, 2,
         kGestureSwipeStart | kGestureSwipeDown},
        {"quick decision not after 1", kGestureSwipes | kGestureQuickDecide, 1, 1, kGestureMove},
        {"raw drag reports the move", kGestureRawDrag, 40, 0, kGestureMove},
        {"nothing wanted for moves", kGestureTap, 40, 0, 0},
    };
    for (const DirectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Touch touch(c.wanted);
        // Only the first move is fed; its flags carry the whole decision.
        EXPECT_EQ(touch.Move(c.dx, c.dy), c.expected);
    }
}

TEST(GestureRecognizer, SwipeRestartsFromItsStartAndEndsWithItsDirections) {
    Touch touch(kTapSet);
    // 3 and 5 pixels are within the threshold: a move with no direction.
    EXPECT_EQ(touch.Move(3, 5), kGestureMove);
    // Up by 15 passes the threshold, so the swipe is decided here.
    auto start = touch.recognizer.Feed(WM_MOUSEMOVE, Offset(2, -15), touch.start + 20);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->flags, kGestureSwipeStart | kGestureSwipeUp);
    // The swipe's start is the point where it was decided (y − 15), not the press, while
    // `previous` is the move before it (y + 5); distances are counted from this start.
    EXPECT_EQ(start->start.y, kPress.y - 15);
    EXPECT_EQ(start->previous.y, kPress.y + 5);

    // Later moves carry the direction found, whichever way they go; no second decision is made.
    auto move = touch.recognizer.Feed(WM_MOUSEMOVE, Offset(40, 30), touch.start + 30);
    ASSERT_TRUE(move);
    // The move goes right and down, yet the flags keep the up direction decided earlier.
    EXPECT_EQ(move->flags, kGestureMove | kGestureSwipeUp);
    EXPECT_EQ(move->start.y, kPress.y - 15);
    // Back where it started, and quickly: still a swipe's end, not a tap.
    EXPECT_EQ(touch.Up(0, 0, 40), kGestureEnd | kGestureSwipeUp);
}

TEST(GestureRecognizer, RawDragWithATapBecomesSwipesInAllDirections) {
    Touch touch(kGestureRawDrag | kGestureTap);
    // RawDrag together with a tap is widened to all swipes plus the tap, so a 5-pixel move stays
    // undecided and the lift 50 ms later is still a tap.
    EXPECT_EQ(touch.recognizer.Wanted(), kGestureSwipes | kGestureTap);
    EXPECT_EQ(touch.Move(0, 5), kGestureMove);
    EXPECT_EQ(touch.Up(0, 5, 50), kGestureEnd | kGestureTap);

    Touch raw(kGestureRawDrag);
    // RawDrag alone reports even a 1-pixel move, and its lift is only an end.
    EXPECT_EQ(raw.Move(1, 0), kGestureMove);
    EXPECT_EQ(raw.Up(1, 0, 50), kGestureEnd);
}

TEST(GestureRecognizer, NothingWantedEndsTheTouchAtOnce) {
    Touch touch(0);
    // A wanted set of 0 returns the recognizer to Idle as soon as Want is called, and the lift
    // then reports nothing.
    EXPECT_EQ(touch.recognizer.CurrentState(), GestureRecognizer::State::Idle);
    EXPECT_EQ(touch.Up(0, 0, 50), 0u);
}

TEST(GestureRecognizer, DoubleTapWaitsForASecondPress) {
    const uint32_t wanted = kGestureTap | kGestureDoubleTap;
    {
        SCOPED_TRACE("second press in time");
        Touch touch(wanted);
        // A tap that could become a double tap reports nothing when lifted; the recognizer waits.
        EXPECT_EQ(touch.Up(2, 2, 80), 0u);
        EXPECT_EQ(touch.recognizer.CurrentState(), GestureRecognizer::State::AwaitingSecondPress);
        // Released at 80 ms and asked at 130 ms: 150 ms remain, so the wait ends at 280 ms.
        EXPECT_EQ(touch.recognizer.WaitRemaining(touch.start + 130), 150u);
        // Moves and lifts are not a second press.
        EXPECT_EQ(touch.Flags(touch.recognizer.Feed(WM_MOUSEMOVE, kPress, touch.start + 150)), 0u);
        // A press at exactly 280 ms still counts as the second press.
        EXPECT_EQ(touch.Flags(touch.recognizer.Feed(WM_LBUTTONDOWN, kPress, touch.start + 280)),
                  kGestureEnd | kGestureDoubleTap);
    }
    {
        SCOPED_TRACE("wait ends");
        Touch touch(wanted);
        EXPECT_EQ(touch.Up(0, 0, 80), 0u);
        EXPECT_EQ(touch.recognizer.WaitRemaining(touch.start + 280), 0u);
        // When the wait runs out, WaitEnded reports the first touch as a plain tap.
        EXPECT_EQ(touch.Flags(touch.recognizer.WaitEnded()), kGestureEnd | kGestureTap);
    }
    {
        SCOPED_TRACE("second press too late");
        Touch touch(wanted);
        EXPECT_EQ(touch.Up(0, 0, 80), 0u);
        // One millisecond late, the press ends the first touch as a tap instead.
        EXPECT_EQ(touch.Flags(touch.recognizer.Feed(WM_LBUTTONDOWN, kPress, touch.start + 281)),
                  kGestureEnd | kGestureTap);
    }
    {
        SCOPED_TRACE("moved too far for a tap");
        Touch touch(wanted);
        // Moved too far for a tap, so there is no double tap to wait for and the lift ends the
        // touch at once.
        EXPECT_EQ(touch.Up(20, 0, 80), kGestureEnd);
    }
}

TEST(GestureRecognizer, DoubleClickAndLostCaptureEndAtTheStartPoint) {
    Touch click(kTapSet);
    click.Move(3, 3);
    // The double click's own point (50, 50) is ignored: `current` becomes the press point and
    // `previous` the last move.
    auto doubled = click.recognizer.Feed(WM_LBUTTONDBLCLK, Offset(50, 50), click.start + 30);
    ASSERT_TRUE(doubled);
    EXPECT_EQ(doubled->flags, kGestureEnd | kGestureDoubleTap);
    EXPECT_EQ(doubled->current.x, kPress.x);
    EXPECT_EQ(doubled->previous.x, kPress.x + 3);

    Touch lost(kTapSet);
    // A lost capture carries no usable point; the end is reported at the press point.
    auto end = lost.recognizer.Feed(WM_CAPTURECHANGED, {}, lost.start + 30);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->flags, kGestureEnd);
    EXPECT_EQ(end->current.y, kPress.y);
}

TEST(GestureRecognizer, TimesAcrossTheWrapOfTheTickCount) {
    // 16 ticks before the tick count wraps.
    const DWORD beforeWrap = 0xFFFFFFF0;
    {
        SCOPED_TRACE("tap 112 ms across the wrap");
        Touch touch(kTapSet, beforeWrap);
        // Lifted 0x70 ticks later, after the wrap: the unsigned difference is 112 ms, a tap.
        EXPECT_EQ(touch.Up(0, 0, 0x70), kGestureEnd | kGestureTap);
    }
    {
        SCOPED_TRACE("long press 400 ms across the wrap");
        Touch touch(kTapSet, beforeWrap);
        EXPECT_EQ(touch.Up(0, 0, 400), kGestureEnd | kGestureLongPress);
    }
    {
        SCOPED_TRACE("double tap wait across the wrap");
        Touch touch(kGestureTap | kGestureDoubleTap, beforeWrap - 50);
        EXPECT_EQ(touch.Up(0, 0, 40), 0u);
        const DWORD released = touch.start + 40;
        // The query tick has wrapped to a small value, so the remaining time must come from
        // unsigned differences: released at beforeWrap − 10, and 50 ms later 150 ms remain.
        EXPECT_LT(released + 50, beforeWrap);
        EXPECT_EQ(touch.recognizer.WaitRemaining(released + 50), 150u);
    }
}

TEST(GestureRecognizer, TapAndHoldAndCancelEndTheTouch) {
    Touch held(kTapSet | kGestureTapAndHold);
    // TapAndHold returns its event directly and ends the touch, leaving the recognizer Idle.
    EXPECT_EQ(held.recognizer.TapAndHold().flags, kGestureEnd | kGestureTapAndHold);
    EXPECT_EQ(held.recognizer.CurrentState(), GestureRecognizer::State::Idle);

    Touch cancelled(kTapSet);
    cancelled.Move(0, -30);
    EXPECT_EQ(cancelled.Flags(cancelled.recognizer.Cancel()), kGestureEnd);
    // The first Cancel ends the swipe; a second one finds no touch and returns nothing.
    EXPECT_FALSE(cancelled.recognizer.Cancel());
}

} // namespace
