// Message pump with a nesting limit.
#include "MessagePump.h"

namespace common {
namespace {
// Each thread pumps its own queue: the limit is per thread.
thread_local int g_depth = 0;
}

bool PumpMessages() {
    if (g_depth >= kMaxPumpDepth) return false;
    ++g_depth;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    --g_depth;
    return true;
}

int PumpDepth() { return g_depth; }

void FlushWindowMessages(HWND window, UINT message) {
    MSG pending;
    while (PeekMessageW(&pending, window, message, message, PM_REMOVE)) {}
}

} // namespace common
