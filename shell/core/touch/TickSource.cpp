// The system's tick source: the tick count, and Sleep(0) to give up the time slice between frames
// (frames are paced by busy-waiting, not timers, so that they keep their rhythm under load).
#include "touch/TickSource.h"

namespace shell {

namespace {

class SystemTicks final : public TickSource {
  public:
    DWORD Now() override { return GetTickCount(); }
    void GiveWay() override { Sleep(0); }
};

} // namespace

TickSource& SystemTickSource() {
    static SystemTicks ticks;
    return ticks;
}

} // namespace shell
