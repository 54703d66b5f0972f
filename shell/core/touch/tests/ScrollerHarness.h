// A kinetic scroller with a window stand-in around it for unit tests: the hooks record what the
// scroller reports, RunAnimation runs the real frame loop on a manual clock, and the finger is the
// real gesture recognizer fed with points and ticks.
#pragma once

#include "touch/FrameLoop.h"
#include "touch/GestureRecognizer.h"
#include "touch/KineticScroller.h"

#include "ManualClock.h"

#include <functional>
#include <vector>

namespace touch_testing {

class ScrollerHarness final : public shell::ScrollHooks, public shell::FrameGate {
  public:
    // A 240x320 view on content 2000 pixels high (the largest position 1680).
    explicit ScrollerHarness(DWORD startTick = 100000) : clock(startTick), scroller(*this, clock) {
        scroller.SetView({0, 0, 240, 320});
        scroller.SetDragLimits({0, 0, 240, 2000});
        scroller.SetMaximum(0, 1680);
    }

    // ---- The finger
    void Down(int x, int y) {
        shell::GestureEvent press = recognizer.Press({x, y}, clock.Now());
        recognizer.Want(OnGesture(press));
    }
    void MoveTo(int x, int y) {
        if (auto event = recognizer.Feed(WM_MOUSEMOVE, {x, y}, clock.Now())) OnGesture(*event);
    }
    void Up(int x, int y) {
        if (auto event = recognizer.Feed(WM_LBUTTONUP, {x, y}, clock.Now())) OnGesture(*event);
    }
    // A vertical swipe at x 120 from y0: a swipe start 20 pixels in the finger's direction 1000 ms
    // after the press, then `moves` moves of `step` pixels `interval` ms apart; the finger lifts
    // `restMs` after the last move where it stopped.
    void Swipe(int y0, int step, DWORD interval, int moves, DWORD restMs = 0) {
        Down(120, y0);
        clock.Advance(1000);
        int y = y0 + (step < 0 ? -20 : 20);
        MoveTo(120, y);
        for (int i = 0; i < moves; ++i) {
            clock.Advance(interval);
            y += step;
            MoveTo(120, y);
        }
        clock.Advance(restMs);
        Up(120, y);
    }

    // ---- The hooks
    void RunAnimation() override {
        ++animations;
        shell::RunFrameLoop(scroller, *this, clock);
    }
    bool ShouldAbort() override {
        flingFrameTicks.push_back(clock.Now());
        return false;
    }
    void BeginBounce() override { scroller.SetMode(shell::ScrollMode::Bounce); }
    bool PositionHook(POINT, shell::PositionKind kind) override {
        if (kind == shell::PositionKind::AboutToMove) return !refusePositions;
        notices.push_back(kind);
        return true;
    }
    uint32_t OnGesture(shell::GestureEvent& event) override { return scroller.OnGesture(event); }
    void ScrollAxis(int, int, bool) override {}
    int QueryMetric(int, RECT*) override { return 0; }
    bool SetPosition(POINT position, bool) override {
        if (!scroller.StorePosition(position)) return false;
        positions.push_back(position.y);
        positionsX.push_back(position.x);
        return true;
    }

    // ---- The window's side of the frame loop
    shell::FrameInput BeforeFrame() override { return beforeFrame; }
    shell::FrameInput AfterFrame() override {
        ++frames;
        return afterFrame ? afterFrame(frames) : shell::FrameInput::None;
    }

    ManualClock clock;
    shell::KineticScroller scroller;
    shell::GestureRecognizer recognizer{1};

    std::vector<int> positions;  // y of every accepted position
    std::vector<int> positionsX; // x of every accepted position
    std::vector<shell::PositionKind> notices; // ScrollingBegan and ScrollingEnded, in order
    std::vector<DWORD> flingFrameTicks;
    int animations = 0;
    int frames = 0;
    bool refusePositions = false;
    shell::FrameInput beforeFrame = shell::FrameInput::None;
    std::function<shell::FrameInput(int frame)> afterFrame;
};

} // namespace touch_testing
