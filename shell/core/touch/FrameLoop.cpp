// The frame loop. Frames are paced by yielding rather than by timers: a timer message would queue
// behind the input the loop watches for, and the frames keep their rhythm under load.
#include "touch/FrameLoop.h"

#include "touch/KineticScroller.h"

namespace shell {

void RunFrameLoop(KineticScroller& scroller, FrameGate& gate, TickSource& clock) {
    for (;;) {
        const DWORD frameStart = clock.Now();
        const FrameInput before = gate.BeforeFrame();
        if (before == FrameInput::Gone) return;
        if (before != FrameInput::None) {
            scroller.Stop();
            return;
        }
        scroller.RunFrame();
        switch (gate.AfterFrame()) {
        case FrameInput::Gone:
            return;
        case FrameInput::Pause:
            // The press that follows stops the movement and sees where it stood.
            scroller.SetMode(ScrollMode::None);
            break;
        case FrameInput::Stop:
            scroller.Stop();
            break;
        case FrameInput::None:
            break;
        }
        if (scroller.Mode() == ScrollMode::None) return;
        // Unsigned difference: the tick count may wrap during a fling.
        while (clock.Now() - frameStart < kFrameIntervalMilliseconds) clock.GiveWay();
    }
}

} // namespace shell
