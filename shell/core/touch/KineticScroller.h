// The kinetic scroller of a touch window: a two-dimensional scroll position that a swipe drags within
// limits, a release flings with exponential decay, and a bounce returns to the content's edge.
//
// The scroller belongs to its window and runs on the window's thread. It reaches the window only
// through the eight ScrollHooks (it never stores a position itself but asks SetPosition, whose base
// behaviour is StorePosition) and reads time only from its TickSource.
//
// States: idle (no axes, mode None); dragging (axes set while the finger is down); flinging (mode
// Fling); bouncing (mode Bounce). A press while moving stops the movement where it is but keeps the
// axes remembered in their high half, so that a release without a new swipe still bounces an
// overscrolled position back.
#pragma once

#include "touch/GestureEvent.h"
#include "touch/ScrollHooks.h"
#include "touch/TickSource.h"
#include "touch/VelocitySamples.h"

#include <windows.h>

#include <stdint.h>

namespace shell {

enum class ScrollMode : uint8_t { None = 0, Fling = 1, Bounce = 2 };

// Option bit (the window's extended style): pan freely in two dimensions.
constexpr DWORD kScrollFreePanning = 0x02000000;

class KineticScroller {
  public:
    // Milliseconds of fling time that pass per frame.
    static constexpr DWORD kTickStep = 25;
    // Samples older than this before a release mean the finger had stopped: no fling.
    static constexpr DWORD kFlingGraceMilliseconds = 300;
    static constexpr double kMaxSpeed = 4000.0;  // px/s
    static constexpr double kMinFlingSpeed = 15.0; // px/s
    static constexpr double kDecayBase = 5.0;

    KineticScroller(ScrollHooks& owner, TickSource& clock);
    KineticScroller(const KineticScroller&) = delete;
    KineticScroller& operator=(const KineticScroller&) = delete;

    // ---- Layout, set by the window whenever it changes
    // The largest positions at which the content still fills the view; a negative value (content
    // shorter than the view) counts as 0.
    void SetMaximum(int maxX, int maxY);
    // The positions a drag may reach.
    void SetDragLimits(const RECT& limits) { m_dragLimits = limits; }
    void SetView(const RECT& view) { m_view = view; }
    // The window's extended style (kScrollFreePanning).
    void SetOptions(DWORD options) { m_options = options; }

    POINT Position() const { return {m_positionX, m_positionY}; }
    int MaxX() const { return m_maxX; }
    int MaxY() const { return m_maxY; }
    const RECT& DragLimits() const { return m_dragLimits; }
    const RECT& View() const { return m_view; }
    DWORD Options() const { return m_options; }

    ScrollMode Mode() const { return m_mode; }
    void SetMode(ScrollMode mode) { m_mode = mode; }
    // Active swipe directions in the low 16 bits, the same remembered in the high 16 bits.
    uint32_t Axes() const { return m_axes; }
    // Dragging, flinging or bouncing.
    bool IsMoving() const { return m_axes != 0 || m_mode != ScrollMode::None; }
    // The last press stopped a fling or bounce (a tap then only stops, it does not select).
    bool PressStoppedMovement() const { return m_pressStopped; }

    // ---- What the hooks' base behaviour does
    // SetPosition's base: false for an unchanged position or when PositionHook(AboutToMove) refuses;
    // otherwise stores it and notes the time.
    bool StorePosition(POINT position);
    // OnGesture's base: dragging, flinging and bouncing. For a press, answers the gestures wanted.
    uint32_t OnGesture(GestureEvent& event);

    // ---- Movement
    // One frame of the current mode (a fling or bounce step); true while the movement goes on.
    bool RunFrame();
    // Returns an overscrolled position to the edge: true when a bounce was begun (BeginBounce), false
    // when there is nothing to do (the movement is stopped then).
    bool CheckBounce();
    // Ends any movement where it is (PositionHook(ScrollingEnded) when something moved).
    void Stop();

    // ---- Read-outs of the last fling and drag
    double VelocityX() const { return m_velocityX; }
    double VelocityY() const { return m_velocityY; }
    DWORD FlingDuration() const { return m_flingDuration; }
    DWORD LastChangeTime() const { return m_lastChangeTime; }
    DWORD LastStopTime() const { return m_lastStopTime; }
    int LastStep() const { return m_lastStep; }

  private:
    void Press(const GestureEvent& event);
    void SwipeStart(GestureEvent& event);
    void Drag(const GestureEvent& event);
    void Release(const GestureEvent& event);
    void StartFling(const GestureEvent& event);
    void FlingFrame();
    void BounceFrame();
    bool FreePanning() const { return (m_options & kScrollFreePanning) != 0; }
    bool InBounds() const;
    void RunAnimationIfBouncing(bool bouncing);

    ScrollHooks& m_owner;
    TickSource& m_clock;

    VelocitySamples m_samples;
    int m_stepX = 0, m_stepY = 0; // drag: running sums of the deltas; bounce: the step per frame
    ScrollMode m_mode = ScrollMode::None;
    DWORD m_lastChangeTime = 0;
    DWORD m_lastStopTime = 0;
    DWORD m_options = 0;
    uint32_t m_axes = 0;
    int m_bounceTargetX = 0, m_bounceTargetY = 0;
    int m_lastStep = 0;
    double m_velocityX = 0, m_velocityY = 0;
    DWORD m_flingStart = 0, m_flingDuration = 0, m_flingElapsed = 0;
    int m_flingOriginX = 0, m_flingOriginY = 0;
    int m_positionX = 0, m_positionY = 0;
    int m_pressX = 0, m_pressY = 0;
    int m_lastDragX = 0, m_lastDragY = 0;
    int m_maxX = 0, m_maxY = 0;
    RECT m_dragLimits{};
    RECT m_view{};
    bool m_pressStopped = false;
};

} // namespace shell
