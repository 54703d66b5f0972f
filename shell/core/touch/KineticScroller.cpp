// Dragging, flinging and bouncing. The fling decays exponentially to base 5: after t ms it has covered
// 1 − 5^(−t/1000) of its reach, and it ends where the speed would fall to 30 px/s.
#include "touch/KineticScroller.h"

#include <algorithm>
#include <cmath>
#include <stdlib.h>

namespace shell {

namespace {

constexpr uint32_t kLowAxes = 0xFFFF;
constexpr double kEndSpeed = 30.0; // px/s where a fling ends
constexpr double kFlingGain = 1.6;
constexpr int kBounceDivisor = 4;  // a bounce starts with a quarter of the overshoot per frame
constexpr int kMinBounceStep = 2;
constexpr DWORD kStopTimeBefore = 1000;

int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

// One axis of a drag: the position moves against the finger; past the drag limit the content follows
// at half the finger's speed, and never beyond the limit.
int DragAxis(int position, int delta, int low, int high) {
    const int next = position - delta;
    if ((delta < 0 && next > high) || (delta > 0 && next < low)) delta /= 2;
    return Clamp(position - delta, low, high);
}

// One axis of a bounce frame: the step shrinks by a twentieth (at least 1) but stays at least 2, and
// the position never passes the target. Answers the decrement.
int BounceAxis(int& step, int& position, int target) {
    step = abs(step);
    const int decrement = step / 20 + 1;
    step = std::max(step - decrement, kMinBounceStep);
    position = position < target ? std::min(position + step, target) : std::max(position - step, target);
    return decrement;
}

// The start of a bounce on one axis: the target and the first step.
void BounceTarget(int position, int maximum, int& target, int& step) {
    target = Clamp(position, 0, maximum);
    if (target != position) step = (position - target) / kBounceDivisor;
}

} // namespace

KineticScroller::KineticScroller(ScrollHooks& owner, TickSource& clock)
    : m_owner(owner), m_clock(clock), m_lastStopTime(clock.Now() - kStopTimeBefore) {}

void KineticScroller::SetMaximum(int maxX, int maxY) {
    // Content shorter than the view has nothing to scroll to: a negative maximum would make a bounce
    // aim above the content's start.
    m_maxX = std::max(maxX, 0);
    m_maxY = std::max(maxY, 0);
}

bool KineticScroller::StorePosition(POINT position) {
    if (position.x == m_positionX && position.y == m_positionY) return false;
    if (!m_owner.PositionHook(position, PositionKind::AboutToMove)) return false;
    m_positionX = position.x;
    m_positionY = position.y;
    m_lastChangeTime = m_clock.Now();
    return true;
}

uint32_t KineticScroller::OnGesture(GestureEvent& event) {
    switch (GesturePhase(event.flags)) {
    case kGesturePress:
        Press(event);
        return kGestureTap | kGestureLongPress | kGestureVertical | (FreePanning() ? kGestureHorizontal : 0);
    case kGestureSwipeStart:
        SwipeStart(event);
        return 0;
    case kGestureMove:
        if (m_axes == 0) return 0;
        m_samples.Add(event.current.x, event.current.y, m_clock.Now());
        Drag(event);
        return 0;
    case kGestureEnd:
        if (m_axes == 0) return 0;
        Drag(event);
        Release(event);
        return 0;
    default:
        return 0;
    }
}

void KineticScroller::Press(const GestureEvent& event) {
    m_pressX = event.current.x;
    m_pressY = event.current.y;
    // The drag reference starts at the press too: with free panning a release without a swipe moves
    // by its distance from here, not from where an earlier drag left off.
    m_lastDragX = m_pressX;
    m_lastDragY = m_pressY;
    m_samples.Clear();
    m_samples.Add(m_pressX, m_pressY, m_clock.Now());
    m_pressStopped = m_axes != 0;
    if (m_axes == 0) return;
    const uint32_t remembered = m_axes & ~kLowAxes;
    Stop();
    m_axes = remembered;
}

void KineticScroller::SwipeStart(GestureEvent& event) {
    event.start = event.current;
    m_pressX = m_lastDragX = event.current.x;
    m_pressY = m_lastDragY = event.current.y;
    const DWORD now = m_clock.Now();
    m_lastChangeTime = now;
    m_flingStart = now;
    m_samples.Add(event.current.x, event.current.y, now);
    if (!FreePanning()) {
        // Content that fits its view does not scroll along that axis.
        if (m_view.bottom - m_view.top >= m_dragLimits.bottom - m_dragLimits.top)
            event.flags &= ~kGestureVertical;
        if (m_view.right - m_view.left >= m_dragLimits.right - m_dragLimits.left)
            event.flags &= ~kGestureHorizontal;
    }
    const uint32_t directions = event.flags & kGestureSwipes;
    if (directions) m_axes = directions | (directions << 16);
    m_owner.PositionHook(Position(), PositionKind::ScrollingBegan);
}

void KineticScroller::Drag(const GestureEvent& event) {
    if (event.current.x == m_lastDragX && event.current.y == m_lastDragY) return;
    int dx = event.current.x - m_lastDragX;
    int dy = event.current.y - m_lastDragY;
    const bool horizontal = (m_axes & kGestureHorizontal) != 0;
    const bool vertical = (m_axes & kGestureVertical) != 0;
    if (!FreePanning()) {
        if (!horizontal) dx = 0;
        if (!vertical) dy = 0;
    }
    int x = m_positionX, y = m_positionY;
    if (horizontal)
        x = DragAxis(m_positionX, dx, m_dragLimits.left, m_dragLimits.right);
    else if (FreePanning())
        x = m_positionX - dx;
    if (vertical)
        y = DragAxis(m_positionY, dy, m_dragLimits.top, m_dragLimits.bottom);
    else if (FreePanning())
        y = m_positionY - dy;
    if (x == m_positionX && y == m_positionY) return;
    m_lastStep = dy;
    m_stepX += dx;
    m_stepY += dy;
    m_lastDragX = event.current.x;
    m_lastDragY = event.current.y;
    m_owner.SetPosition({x, y}, true);
}

void KineticScroller::Release(const GestureEvent& event) {
    if ((m_axes & kLowAxes) == 0) m_axes |= m_axes >> 16;
    if (!InBounds()) {
        RunAnimationIfBouncing(CheckBounce());
        return;
    }
    m_stepX = m_stepY = 0;
    const DWORD now = m_clock.Now();
    // A finger that rested before lifting flings nothing.
    if (m_samples.Count() == 0 || now - m_samples.NewestTick() > kFlingGraceMilliseconds) {
        CheckBounce();
        return;
    }
    StartFling(event);
}

void KineticScroller::StartFling(const GestureEvent& event) {
    m_flingStart = m_clock.Now();
    m_flingOriginX = m_positionX;
    m_flingOriginY = m_positionY;
    double vx = (event.flags & kGestureHorizontal) ? m_samples.VelocityX() : 0;
    double vy = (event.flags & kGestureVertical) ? m_samples.VelocityY() : 0;
    const double larger = std::max(std::fabs(vx), std::fabs(vy));
    if (larger >= kMaxSpeed) {
        vx *= kMaxSpeed / larger;
        vy *= kMaxSpeed / larger;
    }
    const double speed = std::sqrt(vx * vx + vy * vy);
    m_velocityX = vx;
    m_velocityY = vy;
    if (speed < kMinFlingSpeed) {
        m_flingDuration = 0;
        RunAnimationIfBouncing(CheckBounce());
        return;
    }
    const double lnBase = std::log(kDecayBase);
    m_velocityX = vx * kFlingGain / lnBase;
    m_velocityY = vy * kFlingGain / lnBase;
    m_flingDuration = static_cast<DWORD>(std::labs(std::lround(1000.0 * std::log(speed / kEndSpeed) / lnBase)));
    m_flingElapsed = 0;
    m_mode = ScrollMode::Fling;
    m_owner.RunAnimation();
}

bool KineticScroller::RunFrame() {
    if (m_mode == ScrollMode::Fling)
        FlingFrame();
    else if (m_mode == ScrollMode::Bounce)
        BounceFrame();
    return m_mode != ScrollMode::None;
}

void KineticScroller::FlingFrame() {
    if (m_owner.ShouldAbort()) {
        Stop();
        return;
    }
    m_mode = ScrollMode::None;
    if (InBounds()) {
        // The fling keeps its own time, 25 ms a frame, as an elapsed count: no tick is compared
        // across the wrap of the tick count.
        m_flingElapsed += kTickStep;
        DWORD t = m_flingDuration;
        if (m_flingElapsed < m_flingDuration) {
            m_mode = ScrollMode::Fling;
            t = m_flingElapsed;
        }
        const double reached = 1.0 - std::pow(kDecayBase, -static_cast<double>(t) / 1000.0);
        const int x = std::fabs(m_velocityX) > 0.001
                          ? m_flingOriginX + static_cast<int>(m_velocityX * reached)
                          : m_positionX;
        const int y = m_flingOriginY + static_cast<int>(m_velocityY * reached);
        m_owner.SetPosition({x, y}, true);
    }
    if (m_mode == ScrollMode::None) CheckBounce();
}

bool KineticScroller::CheckBounce() {
    m_mode = ScrollMode::None;
    if (m_axes == 0) {
        if (m_positionY >= 0 && m_positionY <= m_maxY) return false;
        m_axes = kGestureVertical | (kGestureVertical << 16);
        m_stepX = m_stepY = kBounceDivisor;
    }
    BounceTarget(m_positionX, m_maxX, m_bounceTargetX, m_stepX);
    BounceTarget(m_positionY, m_maxY, m_bounceTargetY, m_stepY);
    if (m_positionX == m_bounceTargetX && m_positionY == m_bounceTargetY) {
        Stop();
        return false;
    }
    m_owner.BeginBounce();
    return true;
}

void KineticScroller::BounceFrame() {
    m_mode = ScrollMode::None;
    if (m_axes == 0) return;
    int x = m_positionX, y = m_positionY;
    const int decrementX = BounceAxis(m_stepX, x, m_bounceTargetX);
    const int decrementY = BounceAxis(m_stepY, y, m_bounceTargetY);
    m_lastStep = std::max(decrementX, decrementY);
    // A window that refuses the way back would otherwise keep the bounce running for ever.
    if (!m_owner.SetPosition({x, y}, true)) {
        Stop();
        return;
    }
    if (m_positionX != m_bounceTargetX || m_positionY != m_bounceTargetY)
        m_mode = ScrollMode::Bounce;
    else
        Stop();
}

void KineticScroller::Stop() {
    if (m_axes != 0) {
        m_owner.PositionHook(Position(), PositionKind::ScrollingEnded);
        m_axes = 0;
        m_lastStopTime = m_clock.Now();
    }
    m_mode = ScrollMode::None;
    m_stepX = m_stepY = 0;
}

bool KineticScroller::InBounds() const {
    return m_positionX >= 0 && m_positionX <= m_maxX && m_positionY >= 0 && m_positionY <= m_maxY;
}

void KineticScroller::RunAnimationIfBouncing(bool bouncing) {
    // Last: the window's frame loop may end with the window (and this scroller) gone.
    if (bouncing) m_owner.RunAnimation();
}

} // namespace shell
