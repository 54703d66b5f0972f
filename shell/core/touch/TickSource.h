// The scroller's sense of time: the tick count, and what to do while waiting for the next frame. The
// window uses the system's; tests use a clock that advances only when told (or when yielded to), so
// that gestures and flings are checked without real time passing.
#pragma once

#include <windows.h>

namespace shell {

class TickSource {
  public:
    // Milliseconds, wrapping at 2^32 as the system's tick count does: compare differences, never
    // values.
    virtual DWORD Now() = 0;
    // Called in a loop between frames until the frame interval has passed (the system's gives up
    // the rest of its time slice).
    virtual void GiveWay() = 0;

  protected:
    ~TickSource() = default;
};

// GetTickCount and Sleep(0).
TickSource& SystemTickSource();

} // namespace shell
