// The eight hooks through which a touch window adjusts its kinetic scroller. The scroller calls them on
// the window's thread; TouchScrollWindow supplies the defaults and a window built on it (the touch
// list) overrides what it needs. Declared in slot order.
#pragma once

#include "touch/GestureEvent.h"

#include <windows.h>

namespace shell {

// What PositionHook is told about a position.
enum class PositionKind : int {
    ScrollingBegan = 1, // a swipe started: the position is where it starts from
    AboutToMove = 2,    // SetPosition is about to store the position; refusing keeps the old one
    ScrollingEnded = 3, // a drag, fling or bounce ended here
};

// QueryMetric kinds.
constexpr int kMetricScrollRect = 5; // the rectangle whose bits move when the position changes

class ScrollHooks {
  public:
    // Slot 0: runs frames until the scroller's fling or bounce ends (the window's frame loop).
    virtual void RunAnimation() = 0;
    // Slot 1: true stops a running fling before its next frame.
    virtual bool ShouldAbort() = 0;
    // Slot 2: a bounce back to the content's edge is due: set the scroller's mode to bounce (the
    // window may refuse, for example when it is being destroyed).
    virtual void BeginBounce() = 0;
    // Slot 3: true accepts. Only AboutToMove can refuse a position; the other kinds are notices.
    virtual bool PositionHook(POINT position, PositionKind kind) = 0;
    // Slot 4: a recognised gesture. For a press the answer is the set of gesture bits wanted (0 ends
    // the recognition); for other events it is ignored. The handler may rewrite the event: the
    // recognizer keeps its own record.
    virtual uint32_t OnGesture(GestureEvent& event) = 0;
    // Slot 5: a scroll bar moved one axis from `oldValue` to `value`.
    virtual void ScrollAxis(int value, int oldValue, bool vertical) = 0;
    // Slot 6: a metric of the window (kMetricScrollRect: the scrolling rectangle); non-zero when
    // `out` was filled.
    virtual int QueryMetric(int kind, RECT* out) = 0;
    // Slot 7: moves the content to `position`; `redrawNow` repaints at once. True when accepted
    // (false for an unchanged position or one PositionHook refused).
    virtual bool SetPosition(POINT position, bool redrawNow) = 0;

  protected:
    ~ScrollHooks() = default;
};

} // namespace shell
