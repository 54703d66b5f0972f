// Gesture recognition from the mouse messages of one touch. Tick differences are unsigned throughout,
// so that a touch across the wrap of the tick count measures the same as any other.
#include "touch/GestureRecognizer.h"

#include <stdlib.h>

namespace shell {

namespace {

// A direction is dropped when the other axis moved at least this many times as far.
constexpr int kDominance = 4;

} // namespace

// A zero or negative border width counts as 1, so the tolerance is at least 10 pixels; a border of
// 2 gives 20.
GestureRecognizer::GestureRecognizer(int borderWidth)
    : m_tolerance(kTapToleranceBorders * (borderWidth > 0 ? borderWidth : 1)) {}

// A press discards any earlier touch, including a pending wait for a second press; start, previous
// and current all begin at the press point.
GestureEvent GestureRecognizer::Press(POINT point, DWORD now) {
    m_state = State::Tracking;
    m_wanted = 0;
    m_directions = 0;
    m_swipeStarted = false;
    m_event = {point, point, point, now, kGesturePress};
    return m_event;
}

void GestureRecognizer::Want(uint32_t wanted) {
    // Only the answer to a press counts; after the touch has ended or moved on to waiting for a
    // second press, later calls change nothing.
    if (m_state != State::Tracking) return;
    // A raw drag cannot tell a tap from a drag: with a tap-like gesture wanted too, the drag is
    // decided by direction instead.
    if ((wanted & kGestureRawDrag) && (wanted & (kGestureTap | kGestureDoubleTap | kGestureLongPress)))
        wanted = (wanted & ~kGestureRawDrag) | kGestureSwipes;
    m_wanted = wanted;
    // An empty answer ends the touch without any end event.
    if (wanted == 0) m_state = State::Idle;
}

GestureEvent GestureRecognizer::TapAndHold() { return End(kGestureEnd | kGestureTapAndHold); }

std::optional<GestureEvent> GestureRecognizer::Feed(UINT message, POINT point, DWORD now) {
    if (m_state == State::AwaitingSecondPress) {
        if (message != WM_LBUTTONDOWN) return std::nullopt;
        // Released at 1000 and pressed again at 1150, the difference is 150, at most 200, so the
        // touch ends as a double tap; the new press itself is not tracked.
        return End(kGestureEnd | (now - m_releaseTime <= kDoubleTapWaitMilliseconds ? kGestureDoubleTap
                                                                                     : kGestureTap));
    }
    if (m_state != State::Tracking) return std::nullopt;
    switch (message) {
    case WM_MOUSEMOVE:
        return Move(point);
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_CAPTURECHANGED:
        return Release(message, point, now);
    default:
        return std::nullopt;
    }
}

std::optional<GestureEvent> GestureRecognizer::WaitEnded() {
    if (m_state != State::AwaitingSecondPress) return std::nullopt;
    return End(kGestureEnd | kGestureTap);
}

std::optional<GestureEvent> GestureRecognizer::Cancel() {
    if (m_state == State::Idle) return std::nullopt;
    return End(kGestureEnd);
}

// Released at 1000 and asked at 1150, 50 ms remain; at 1200 or later the answer is 0.
DWORD GestureRecognizer::WaitRemaining(DWORD now) const {
    if (m_state != State::AwaitingSecondPress) return 0;
    const DWORD waited = now - m_releaseTime;
    return waited >= kDoubleTapWaitMilliseconds ? 0 : kDoubleTapWaitMilliseconds - waited;
}

std::optional<GestureEvent> GestureRecognizer::Move(POINT point) {
    const bool raw = (m_wanted & kGestureRawDrag) != 0;
    // Moves nobody asked for leave previous and current untouched.
    if (!raw && !(m_wanted & kGestureSwipes)) return std::nullopt;
    m_event.previous = m_event.current;
    m_event.current = point;
    if (!raw && !m_swipeStarted) {
        const uint32_t found = DecideDirections();
        if (found) {
            m_directions = found;
            m_swipeStarted = true;
            // Once the direction is decided, later moves are measured from this point.
            m_event.start = point;
            return Event(kGestureSwipeStart | found);
        }
    }
    return Event(kGestureMove | m_directions);
}

uint32_t GestureRecognizer::DecideDirections() const {
    // Quick decide needs just one pixel; otherwise the tolerance must be passed.
    const int threshold = (m_wanted & kGestureQuickDecide) ? 1 : m_tolerance;
    const int dx = m_event.current.x - m_event.start.x;
    const int dy = m_event.current.y - m_event.start.y;
    uint32_t found = 0;
    if (m_wanted & kGestureHorizontal) {
        if (dx > threshold) found |= kGestureSwipeRight;
        if (-dx > threshold) found |= kGestureSwipeLeft;
    }
    if (m_wanted & kGestureVertical) {
        if (dy > threshold) found |= kGestureSwipeDown;
        if (-dy > threshold) found |= kGestureSwipeUp;
    }
    // Dominance is weighed only for a direction that was found: its axis moved beyond the threshold,
    // so the division is by at least one pixel.
    const int ax = abs(dx), ay = abs(dy);
    uint32_t kept = found;
    // With tolerance 10, dx = 12 and dy = 50 find both right and down; 50 / 12 = 4 drops the
    // horizontal, while dx = 20 and dy = 30 keep both, a diagonal swipe.
    if ((found & kGestureHorizontal) && ay / ax >= kDominance) kept &= ~kGestureHorizontal;
    if ((found & kGestureVertical) && ax / ay >= kDominance) kept &= ~kGestureVertical;
    return kept;
}

std::optional<GestureEvent> GestureRecognizer::Release(UINT message, POINT point, DWORD now) {
    m_event.previous = m_event.current;
    // A double click or lost capture puts the current point back at the start, so tolerance checks
    // see no movement.
    m_event.current = message == WM_LBUTTONUP ? point : m_event.start;
    // A raw drag or decided swipe ends with its directions and can never become a tap.
    if ((m_wanted & kGestureRawDrag) || m_directions) return End(kGestureEnd | m_directions);
    if (message == WM_LBUTTONDBLCLK) return End(kGestureEnd | kGestureDoubleTap);
    if (message == WM_CAPTURECHANGED) return End(kGestureEnd);

    const DWORD held = now - m_event.pressTime;
    if ((m_wanted & kGestureLongPress) && held > kLongPressMilliseconds)
        return End(kGestureEnd | kGestureLongPress);
    if (m_wanted & kGestureDoubleTap) {
        // Moved beyond the tolerance: a plain end, with no wait for a second press.
        if (!WithinTapTolerance()) return End(kGestureEnd);
        m_state = State::AwaitingSecondPress;
        m_releaseTime = now;
        // No event yet: Feed or WaitEnded reports the tap or double tap later.
        return std::nullopt;
    }
    if ((m_wanted & kGestureTap) && WithinTapTolerance())
        return End(kGestureEnd | (held <= kTapMilliseconds ? kGestureTap : 0));
    return End(kGestureEnd);
}

bool GestureRecognizer::WithinTapTolerance() const {
    return abs(m_event.current.x - m_event.start.x) <= m_tolerance &&
           abs(m_event.current.y - m_event.start.y) <= m_tolerance;
}

GestureEvent GestureRecognizer::Event(uint32_t flags) const {
    GestureEvent event = m_event;
    event.flags = flags;
    return event;
}

// Every ending path goes through here, so the state is Idle whenever an end event is answered.
GestureEvent GestureRecognizer::End(uint32_t flags) {
    m_state = State::Idle;
    return Event(flags);
}

} // namespace shell
