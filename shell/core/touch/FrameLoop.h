// Paces the frames of a fling or bounce: one frame, then yield until 30 ms have passed since it began,
// until the movement ends. What the window knows (its focus, the messages waiting in its queue) is
// asked through FrameGate, so that the loop runs in tests without a window or real time.
#pragma once

#include "touch/TickSource.h"

namespace shell {

class KineticScroller;

// What the window answers around a frame.
enum class FrameInput {
    None,  // go on
    Pause, // a press on the window is coming: end the loop but keep the movement for it to stop
    Stop,  // lost focus, input elsewhere, a key, or the end of the application: stop the movement
    Gone,  // the window (and maybe the scroller with it) no longer exists: touch nothing, return
};

class FrameGate {
  public:
    // Before each frame: None to run it, Stop when the window has lost the focus, or Gone.
    virtual FrameInput BeforeFrame() = 0;
    // After each frame: what waits in the thread's queue.
    virtual FrameInput AfterFrame() = 0;

  protected:
    ~FrameGate() = default;
};

// Milliseconds between the starts of two frames.
constexpr DWORD kFrameIntervalMilliseconds = 30;

// Runs frames of `scroller` until its mode is none.
void RunFrameLoop(KineticScroller& scroller, FrameGate& gate, TickSource& clock);

} // namespace shell
