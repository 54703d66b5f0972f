// Turns the mouse messages of one touch (from the press until the finger lifts) into gesture events.
// Pure logic: the window's tracking loop feeds it each message with its point and tick and sends the
// events it answers to the window's gesture hook; no window or real time is involved here.
//
// One touch: Press, then Want with the window's answer, then Feed until the state is Idle again. A
// released tap that may become a double tap leaves the state AwaitingSecondPress: the loop then feeds
// a second press (WM_LBUTTONDOWN) if one comes within WaitRemaining, or calls WaitEnded.
#pragma once

#include "touch/GestureEvent.h"

#include <windows.h>

#include <optional>
#include <stdint.h>

namespace shell {

class GestureRecognizer {
  public:
    enum class State { Idle, Tracking, AwaitingSecondPress };

    // `borderWidth` is the system border width: taps and swipes are measured in 10 of them.
    explicit GestureRecognizer(int borderWidth);

    // A press at `point`: starts tracking and answers the press event to send.
    GestureEvent Press(POINT point, DWORD now);
    // The window's answer to the press. 0 ends the touch; raw drag together with tap, double tap or
    // long press becomes swipes in all four directions.
    void Want(uint32_t wanted);
    uint32_t Wanted() const { return m_wanted; }
    // The platform recognised tap-and-hold: the end event to send (the touch ends).
    GestureEvent TapAndHold();

    // A message of the tracking loop: WM_MOUSEMOVE, WM_LBUTTONUP, WM_LBUTTONDBLCLK or
    // WM_CAPTURECHANGED while tracking, WM_LBUTTONDOWN while awaiting a second press. Answers the
    // event to send, if any; other messages answer nothing.
    std::optional<GestureEvent> Feed(UINT message, POINT point, DWORD now);
    // No second press came: the tap.
    std::optional<GestureEvent> WaitEnded();
    // The touch ends without a gesture (the application is quitting): a plain end event, or nothing
    // when no touch runs.
    std::optional<GestureEvent> Cancel();
    // How long a second press may still come at `now` (0 when the wait is over or none runs).
    DWORD WaitRemaining(DWORD now) const;

    State CurrentState() const { return m_state; }
    // The swipe directions found so far.
    uint32_t Directions() const { return m_directions; }

  private:
    std::optional<GestureEvent> Move(POINT point);
    std::optional<GestureEvent> Release(UINT message, POINT point, DWORD now);
    uint32_t DecideDirections() const;
    bool WithinTapTolerance() const;
    GestureEvent Event(uint32_t flags) const;
    GestureEvent End(uint32_t flags);

    int m_tolerance;
    State m_state = State::Idle;
    uint32_t m_wanted = 0;
    uint32_t m_directions = 0;
    bool m_swipeStarted = false;
    GestureEvent m_event{};
    DWORD m_releaseTime = 0;
};

} // namespace shell
